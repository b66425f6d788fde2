#pragma once
// The whole of one game window's game as plain data: the board, the game state, the opponent's
// state and the places of the 26 piece and obstacle pictures. The game's rules (game.h) and the
// computer opponent (opponent/opponent.h) both work on it; it knows neither.

#include "game/board.h"
#include "game/game_state.h"
#include "game/opponent/opponent_state.h"

#include <array>

namespace kel {

struct TGame {
  TGameBoard Board;
  TGameState State;
  TOpponentState Opponent;
  // Indexed by picture number, Image2..Image27; 0 and 1 unused.
  std::array<TPictureData, kPictureCount> Pictures{};

  // The values of a freshly created game window: no game yet, pieces on their start squares,
  // obstacle pictures hidden at their design places.
  TGame();
};

// Where the picture of a piece or obstacle on square (x, y) stands: 40 apart per square.
constexpr int PictureLeft(int x) { return 28 + 40 * (x - 2); }
constexpr int PictureTop(int y) { return 54 + 40 * (y - 2); }

} // namespace kel
