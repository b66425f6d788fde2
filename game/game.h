#pragma once
// The board game's rules on its plain data (game_data.h): start position, the player's moves,
// the course of a game, the end test and the obstacles, and the computer's turn around the
// opponent's stages. Every move, turn, end test and obstacle step changes the data; the game
// window only mirrors the pictures onto its widgets, turns a click into a square or a piece
// number before it calls in here, and shows the result the end test records, so whole games
// run without a window.

#include "game/game_data.h"

#include <functional>
#include <optional>

namespace kel {

// The board: start position, square numbers and hit boxes, board painting request.
void ResetBoard(TGame &game);
void SetUpPieces(TGame &game);
void DrawBoard(TGame &game); // asks the window to repaint the board in State.ColourScheme
void SetColourScheme(TGame &game, int scheme);

// The player's moves.
// The square a point was mapped to (LocateSquare in board.h), or none: a square on the board
// becomes the located square (State.LocatedSquare) and the action is performed on it; none, or
// a square off the board, changes nothing and performs no action.
void LocateSquare(TGame &game, std::optional<TSquare> square, TLocateAction action);
void ComputeKnightTargets(TGame &game);
void MoveRedPiece(TGame &game);
void ShiftRedPicture(TGame &game);
void StartComputerTurn(TGame &game);
// A click on red piece pieceNo (1..12, picture Image<13 + pieceNo>): selects it and works out
// its knight targets from the square its picture stands on. Not a move; other numbers do
// nothing.
void ClickRedPiece(TGame &game, int pieceNo);
// A click on the board picture, on the given square or on none (the margin, a grid line, a
// seam between squares): the player's turn. It moves the selected piece if the square is one
// of its targets; whatever it did, it counts and gives the computer its turn.
void ClickBoard(TGame &game, std::optional<TSquare> square);
// Escape on the board: the selected piece's knight targets are dropped, so that the next
// board click moves nothing. The selection itself is only ever replaced.
void DropSelection(TGame &game);
// A click on a green piece or an obstacle picture changes nothing in the game: the picture
// takes it, so the board does not, and nothing here is called.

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
