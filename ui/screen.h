#pragma once

class QWidget;

namespace kel {
// Moves a top-level window to the centre of its screen.
void CenterOnScreen(QWidget *window);
// The windows name the font "MS Sans Serif"; where it is missing, use fonts of like width.
void InstallFontSubstitutes();
} // namespace kel
