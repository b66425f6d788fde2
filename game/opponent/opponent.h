#pragma once
// The computer opponent: its state and the stages of its turn. A turn tries its stages in a
// fixed order (a route under way, advance in rotation, corner fill, corner jump, maneuver
// rules) and the first stage that moves a green piece ends the search, so a turn moves at
// most one piece. Everything works on the game's data; the moved piece's picture is shifted
// in the game's picture places, which the window mirrors.

#include "game/game_state.h"

#include <array>

namespace kel {

struct TGame;

// Which stage of the last turn moved a green piece.
enum TOpponentStage {
  osNone,       // no stage moved: the computer passed
  osRoute,      // a route under way played its step
  osAdvance,    // the advance stage
  osCornerFill, // the corner-fill stage
  osCornerJump, // the corner-jump stage
  osManeuver,   // a maneuver rule
};

inline constexpr int kRouteCount = 17;
inline constexpr int kAdvanceTries = 13; // twelve pieces, the first one tried again last

struct TOpponentState {
  bool GreenMoveMade = false; // a stage of the current turn has moved a green piece
  int PieceCounter = 2;       // the advance stage tries piece 15 - PieceCounter next
  int TryCount = 0;           // advance tries made in the current turn
  int GreenShiftX = 0;        // picture offset of the green move just made
  int GreenShiftY = 0;
  std::array<int, kRouteCount>
      ContinuationState{}; // route r (1..17) at [r - 1]: 0 idle, 1 or 2 its due step

  // What the last turn did: the stage that moved and the number of what it played there
  // (route, piece, corner-fill move, approach line 1..4 for A..D, rule); osNone and 0 when
  // it passed. RouteCut is the route that ended in that turn because its step could not be
  // played (its piece gone or its target taken), 0 when none did.
  TOpponentStage LastStage = osNone;
  int LastNumber = 0;
  int RouteCut = 0;

  friend bool operator==(const TOpponentState &, const TOpponentState &) = default;
};

// The opponent's start state; the first step of every ResetBoard.
void ResetOpponent(TGame &game);

// The stages of the computer's turn between its start (GreenMoveMade and TryCount cleared) and
// the end-of-game test: routes under way, advance, corner fill, corner jump, maneuvers.
void PlayOpponentStages(TGame &game);

// A route under way plays its due step.
void PlayContinuations(TGame &game);
// One try of the advance stage: the next piece of the rotation tries a forward step.
void TryNextGreenPiece(TGame &game);
// The forward step of green piece n from the square LocateSquare has just located.
void AdvanceGreenPiece(TGame &game, int n);
// The seventeen moves onto the deeper squares of the red corner, first possible one played.
void FillRedCorner(TGame &game);
// One corner-fill move: played if from holds a green piece and to is empty.
void MoveGreenIfFree(TGame &game, TSquare from, TSquare to);
// A piece on the lines just outside the red corner jumps onto a free square of it.
void JumpIntoRedCorner(TGame &game);
// The maneuver rules, first applicable one played.
void PlayManeuvers(TGame &game);

// The move primitive: the green piece on from goes to to, its picture with it. No tests.
void MoveGreenPiece(TGame &game, TSquare from, TSquare to);
// Shifts the picture of green piece n (2..13) by GreenShiftX, GreenShiftY.
void ShiftGreenPicture(TGame &game, int n);

} // namespace kel
