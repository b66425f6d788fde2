#include "game/board.h"

namespace kel {

std::optional<TLocatedSquare> FindSquare(const TGameBoard &board, int px, int py) {
  for (int y = kFirstSquare; y <= kLastSquare; ++y) {
    for (int x = kFirstSquare; x <= kLastSquare; ++x) {
      const int left = board.SquareLeft[x][y];
      const int top = board.SquareTop[x][y];
      if (left < px && px < left + 39 && top < py && py < top + 39)
        return TLocatedSquare{board.SquareNo[x][y], board.Owner[x][y], x, y};
    }
  }
  return std::nullopt;
}

} // namespace kel
