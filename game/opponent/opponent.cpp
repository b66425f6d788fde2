#include "game/opponent/opponent.h"

#include "game/game.h"

namespace kel {

void ResetOpponent(TGame &game) { game.Opponent = TOpponentState{}; }

void PlayOpponentStages(TGame &game) { (void)game; }

void AdvanceGreenPiece(TGame &game, int n) {
  (void)n;
  game.Opponent.GreenShiftX = 0;
  game.Opponent.GreenShiftY = 0;
}

} // namespace kel
