#pragma once
// The game's board: five 14 x 14 grids of 32-bit integers indexed [x][y]. The ten-by-ten board
// is x, y = 2..11; the ring two cells deep around it (indices 0, 1, 12, 13) lets a knight step
// from any board square land inside the grids. And the one mapping from a point to a square,
// which the window asks of a click and the game of a picture's place.

#include <array>
#include <cstdint>
#include <optional>

namespace kel {

// Who stands on a cell.
enum TCellOwner : int32_t {
  coEmpty = 0,    // a free square
  coOffBoard = 1, // a cell of the ring outside the board
  coGreen = 2,    // a computer piece
  coRed = 3,      // a player piece
  coBlocked = 4,  // (5,8) and (8,5), closed to every piece
};

inline constexpr int kGridSize = 14;
inline constexpr int kFirstSquare = 2; // first board index, both ways
inline constexpr int kLastSquare = 11; // last board index, both ways

// PieceId of a square an obstacle stands on.
inline constexpr int32_t ObstacleMark = 34;

using TGrid = std::array<std::array<int32_t, kGridSize>, kGridSize>;

struct TGameBoard {
  TGrid Owner{};      // TCellOwner codes
  TGrid PieceId{};    // green picture number 2..13, red index 1..12, ObstacleMark, 1 on the ring
  TGrid SquareNo{};   // 1..100 in reading order, 0 on the ring
  TGrid SquareLeft{}; // left edge of the square's hit box in board-picture pixels
  TGrid SquareTop{};  // top edge of the square's hit box in board-picture pixels

  friend bool operator==(const TGameBoard &, const TGameBoard &) = default;
};

// A square in grid indices: X the column (2..11), Y the row (2..11).
struct TSquare {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TSquare &, const TSquare &) = default;
};

// Whether the square lies on the ten-by-ten board (not on the ring, not outside the grids).
constexpr bool OnBoard(TSquare square) {
  return square.X >= kFirstSquare && square.X <= kLastSquare && square.Y >= kFirstSquare &&
         square.Y <= kLastSquare;
}

// A square as a point was found on: its number, its owner code at that moment, and where it is.
struct TLocatedSquare {
  int32_t SquareNo = 0;
  int32_t Owner = 0;
  int X = 0;
  int Y = 0;
  friend bool operator==(const TLocatedSquare &, const TLocatedSquare &) = default;
};

// The one mapping from a point to a square: the square whose hit box holds (px, py),
// SquareLeft < px < SquareLeft + 39 and SquareTop < py < SquareTop + 39, both strict. The hit
// boxes do not overlap; a point on the margin, a grid line or a seam between squares lies on
// none, and the answer is empty. The window maps a click on the board picture through it; the
// game maps a piece picture's Left and Top, which fall in the box of the square the piece
// stands on (Left = 28 + 40*(x-2), Top = 54 + 40*(y-2)). Acting on the square found is the
// other LocateSquare (game.h).
std::optional<TSquare> LocateSquare(const TGameBoard &board, int px, int py);

// A board square as it is recorded once located: its number, its owner code now, its place.
TLocatedSquare LocatedSquareOn(const TGameBoard &board, TSquare square);

} // namespace kel
