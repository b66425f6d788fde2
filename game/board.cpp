/*
 * Turns a pixel into a board square through the hit boxes that SetUpPieces stores, and packs a
 * square's number, owner and place into one record.
 */
#include "game/board.h"

namespace kel {

std::optional<TSquare> LocateSquare(const TGameBoard &board, int px, int py) {
  for (int y = kFirstSquare; y <= kLastSquare; ++y) {
    for (int x = kFirstSquare; x <= kLastSquare; ++x) {
      const int left = board.SquareLeft[x][y];
      const int top = board.SquareTop[x][y];
      // With left = 20, px 21..58 matches.
      if (left < px && px < left + 39 && top < py && py < top + 39)
        return TSquare{x, y};
    }
  }
  return std::nullopt;
}

TLocatedSquare LocatedSquareOn(const TGameBoard &board, TSquare square) {
  return {board.SquareNo[square.X][square.Y], board.Owner[square.X][square.Y], square.X, square.Y};
}

} // namespace kel
