#pragma once
// The board game's rules on its plain data (game_data.h): start position, the player's moves,
// the course of a game, the end test and the obstacles, and the computer's turn around the
// opponent's stages. Every move, turn, end test and obstacle step changes the data; the game
// window only mirrors the pictures onto its widgets, turns clicks into pixel coordinates and
// shows the result the end test records, so whole games run without a window.

#include "game/game_data.h"

#include <functional>

namespace kel {

// The board: start position, pixel grids, board painting request.
void ResetBoard(TGame &game);
void SetUpPieces(TGame &game);
void DrawBoard(TGame &game); // asks the window to repaint the board in State.ColourScheme
void SetColourScheme(TGame &game, int scheme);

// The player's moves.
// Finds the square whose hit box holds (ProbeX, ProbeY) (FindSquare); on a hit it becomes the
// located square and the action is performed on it.
void LocateSquare(TGame &game, TLocateAction action);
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
// The end test: records a result (State.Result, GameOver, the result's counter) when the game
// is decided and no result was recorded in it yet. Returns the result it has just recorded, or
// grNone when it recorded none. It shows nothing.
TGameResult CheckGameEnd(TGame &game);
void StepObstacles(TGame &game);

// What a computer turn tells its caller while it runs (the window shows the position and the
// result's message at these moments). Either may be empty.
struct TTurnEvents {
  // The opponent has moved (or passed); the end test comes next.
  std::function<void()> OnMove;
  // The end test has just recorded the game's result: called once per game, while the pieces
  // stand where the turn left them and before the obstacles step.
  std::function<void(TGameResult)> OnGameOver;
};

// The computer's turn once Timer1 has fired: clears the turn flags, plays the opponent's
// stages, then the end test and, in obstacle mode after the 30th click, the obstacles.
void PlayComputerTurn(TGame &game, const TTurnEvents &events = {});

} // namespace kel
