#pragma once

class QWidget;

namespace kel {
// Moves a top-level window to the centre of its screen.
void CenterOnScreen(QWidget *window);
} // namespace kel
