#pragma once
// The board game as plain data: board, game state, opponent state and the picture positions.
// Every move, turn, end test and obstacle step changes this data; the game window only mirrors
// the pictures onto its widgets and turns clicks into pixel coordinates, so whole games run
// without a window.

#include "game/board.h"
#include "game/game_state.h"
#include "game/opponent/opponent.h"

#include <array>
#include <functional>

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

// Picture place of a piece or obstacle on square (x, y), client-area pixels.
constexpr int PictureLeft(int x) { return 28 + 40 * (x - 2); }
constexpr int PictureTop(int y) { return 54 + 40 * (y - 2); }

// The board: start position, pixel grids, board painting request.
void ResetBoard(TGame &game);
void SetUpPieces(TGame &game);
void DrawBoard(TGame &game); // asks the window to repaint the board in State.ColourScheme
void SetColourScheme(TGame &game, int scheme);

// The player's moves.
// Finds the square whose hit box holds (ProbeX, ProbeY) and performs the action on it;
// greenPiece names the piece for laAdvanceGreen.
void LocateSquare(TGame &game, TLocateAction action, int greenPiece = 0);
void ComputeKnightTargets(TGame &game);
void MoveRedPiece(TGame &game);
void ShiftRedPicture(TGame &game);
void StartComputerTurn(TGame &game);
// Mouse-down on red picture Image<pictureNo> (14..25): selects it.
void SelectRedPiece(TGame &game, int pictureNo);
// Mouse-down on the board picture at (x, y) board-picture pixels: the player's turn.
void ClickBoard(TGame &game, int x, int y);
// Mouse-down on Image2: only stores its place in the probe.
void ProbeGreenPicture(TGame &game);

// The course of a game.
void NewGame(TGame &game);
void ActivateGame(TGame &game); // first activation starts a game
void SetUsualMode(TGame &game, bool usual);
void CheckGameEnd(TGame &game);
void StepObstacles(TGame &game);
// The computer's turn once Timer1 has fired: clears the turn flags, plays the opponent's
// stages, then the end test and, in obstacle mode after the 30th click, the obstacles.
// showPosition, when given, runs right before the end test, so that a window shows the turn's
// move while a result message is on screen.
void PlayComputerTurn(TGame &game, const std::function<void()> &showPosition = {});

} // namespace kel
