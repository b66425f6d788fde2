#pragma once
// The game's state beside the board: the player's selection and knight targets, the move
// counter, the result and its counters, the mode, the obstacles' steps and the colour scheme;
// and the place of one piece or obstacle picture (TGame holds the 26). Default values are those
// the game window starts with.

#include "game/board.h"

#include <array>

namespace kel {

// What LocateSquare does with the square it finds. (The computer finds its pieces' squares
// with the same mapping and moves them itself.)
enum TLocateAction {
  laSelectRed, // work out the knight targets of the selected red piece
  laMoveRed,   // move the selected red piece there
};

// The result of a game as the end test records it; the game window turns it into a message.
enum TGameResult {
  grNone, // no result yet: the game is running
  grWin,  // the red pieces hold the green corner while the red corner has a free square
  grLoss, // the red corner is full after more than ten board clicks
  grDraw, // both corners full at once
};

// Where one piece or obstacle picture stands and whether it shows: the game's own record of
// it (a piece is where its picture is), which the window copies onto its widgets.
struct TPictureData {
  int Left = 0;
  int Top = 0;
  bool Visible = true;
  friend bool operator==(const TPictureData &, const TPictureData &) = default;
};

// Picture numbers: Image2..Image13 green pieces, Image14..Image25 red pieces,
// Image26 the column obstacle, Image27 the row obstacle.
inline constexpr int kFirstGreenPicture = 2;
inline constexpr int kLastGreenPicture = 13;
inline constexpr int kFirstRedPicture = 14;
inline constexpr int kLastRedPicture = 25;
inline constexpr int kColumnObstaclePicture = 26;
inline constexpr int kRowObstaclePicture = 27;
inline constexpr int kPictureCount = 28; // indexed by picture number; 0 and 1 unused

// Knight directions 1..8: step (x, y); the picture moves 40 pixels per square.
inline constexpr std::array<TSquare, 9> KnightSteps{
    {{0, 0}, {-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}}};

struct TGameState {
  // The player's moves.
  TLocatedSquare LocatedSquare;           // the square the last successful LocateSquare found
  int SelectedRed = 0;                    // 1..12 for Image14..Image25, 0 before the first pick
  std::array<TSquare, 9> KnightTargets{}; // [1..8] in direction order, valid while HasKnightTargets
  bool HasKnightTargets = false;
  int KnightDirection = 0; // direction of the last red move, 0 for none
  int ShiftX = 0;          // pixel offset of the last red move
  int ShiftY = 0;

  // The course of a game.
  bool GameStarted = false;
  int MoveCounter = 0;         // board clicks in this game
  bool GameOver = false;       // a result has been recorded in this game
  TGameResult Result = grNone; // that result; grNone while the game is running
  bool UsualMode = true;
  int WinCount = 0;
  int LossCount = 0;
  int DrawCount = 0;
  int ColumnObstacleStep = 0; // 0..3, reset by every new game
  int RowObstacleStep = 0;    // 0..3, carried over into the next game
  int ColourScheme = 2;       // 1 Green, 2 Gray, 3 Blue

  // What the window turns into actions after an event.
  bool TurnPending = false; // the computer's turn is due (Timer1 enabled)
  int BoardPaints = 0;      // grows with every DrawBoard; the window repaints the board picture

  friend bool operator==(const TGameState &, const TGameState &) = default;
};

} // namespace kel
