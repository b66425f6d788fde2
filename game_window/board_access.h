#pragma once
// The board for the keyboard and for screen readers: square names in the board's letters and
// numbers (columns a..j from the left, rows 1..10 from the bottom), what stands on a square as
// a reader says it, the focus square the keyboard moves, and the board's accessible table.

#include "game/game.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace kel {

// "a10" for (2,2), "j1" for (11,11).
QString SquareName(TSquare square);
// What a reader says of a square: "c3, your knight", "h8, computer's knight", "e5, empty",
// "f6, obstacle" (a blocked square looks empty, as it does on screen).
QString SquareDescription(const TGame &game, TSquare square);

// The computer's move between two positions of the Owner grid: "Computer: c7 to d5.", or
// "Computer: no move.".
QString ComputerMoveText(const TGrid &before, const TGrid &after);

// The frame of the keyboard's square and its contrast with the board's square colours.
QColor FocusSquareColour();
// The contrast ratio of two colours (1 to 21), as the accessibility guidelines reckon it.
double ContrastRatio(const QColor &a, const QColor &b);

// The keyboard's square: a frame over the pictures that takes no mouse clicks.
class TFocusSquare : public QWidget {
public:
  explicit TFocusSquare(QWidget *parent);
  // Lays the frame over square (the board picture standing at boardTopLeft).
  void Cover(TSquare square, QPoint boardTopLeft);

protected:
  void paintEvent(QPaintEvent *event) override;
};

// The accessible table of the board picture: ten rows (the board's row 10 first) of ten
// squares. window answers for the squares, the keyboard's square and the presses.
class TForm1;
void DescribeBoard(QWidget *board);

} // namespace kel
