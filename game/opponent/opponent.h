#pragma once
// The computer opponent's side of the game: its state and the stages of its turn.

#include <array>

namespace kel {

struct TGame;

struct TOpponentState {
  bool GreenMoveMade = false; // a stage of the current turn has moved a green piece
  int PieceCounter = 2;       // the advance stage tries piece 15 - PieceCounter next
  int TryCount = 0;           // advance tries made in the current turn
  int GreenShiftX = 0;        // picture offset of the green move just made
  int GreenShiftY = 0;
  std::array<int, 17> ContinuationState{}; // route r (1..17) at [r - 1]: 0 idle, 1 or 2 its due step

  friend bool operator==(const TOpponentState &, const TOpponentState &) = default;
};

// The opponent's start state; the first step of every ResetBoard.
void ResetOpponent(TGame &game);

// The stages of the computer's turn between its start (GreenMoveMade and TryCount cleared) and
// the end-of-game test: routes under way, advance, corner fill, corner jump, maneuvers.
void PlayOpponentStages(TGame &game);

// The forward step of green piece n from the square LocateSquare has just located.
void AdvanceGreenPiece(TGame &game, int n);

} // namespace kel
