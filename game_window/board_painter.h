#pragma once
// Painting of the board picture: scheme colour, black grid lines, aqua light squares and the
// maroon margin.

#include <QColor>
#include <QImage>

namespace kel {

inline constexpr int kBoardWidth = 435;
inline constexpr int kBoardHeight = 441;

// Dark-square colour of colour scheme 1 (Green), 2 (Gray) or 3 (Blue).
QColor SchemeColour(int scheme);

// The board picture painted in the given colour scheme.
QImage PaintBoard(int scheme);

} // namespace kel
