#pragma once
// The computer opponent: the stages of its turn, on the game's data (its own state is in
// opponent_state.h). A turn tries its stages in a fixed order (a route under way, advance in
// rotation, corner fill, corner jump, maneuver rules) and the first stage that moves a green
// piece ends the search, so a turn moves at most one piece. The moved piece's picture is
// shifted in the game's picture places, which the window mirrors. The opponent finds its
// pieces' squares with the board's mapping (LocateSquare in board.h) and never calls back into
// the game's click handling.

#include "game/game_data.h"

namespace kel {

// The opponent's start state; the first step of every ResetBoard.
void ResetOpponent(TGame &game);

// The stages of the computer's turn between its start (GreenMoveMade and TryCount cleared) and
// the end-of-game test: routes under way, advance, corner fill, corner jump, maneuvers.
void PlayOpponentStages(TGame &game);

// A route under way plays its due step.
void PlayContinuations(TGame &game);
// One try of the advance stage: the next piece of the rotation is found on the square under its
// picture (LocateSquare), which becomes the located square, and tries a forward step from there.
void TryNextGreenPiece(TGame &game);
// The forward step of green piece n from the located square (State.LocatedSquare).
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
