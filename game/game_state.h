#pragma once
// The game's state beside the board: the player's selection and knight targets, the move
// counter, the result and its counters, the mode, the obstacles' steps and the colour scheme,
// and the positions of the 26 piece and obstacle pictures. Default values are those the game
// window starts with.

#include <array>
#include <cstdint>

namespace kel {

// A square in grid indices: X the column (2..11), Y the row (2..11).
struct TSquare {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TSquare &, const TSquare &) = default;
};

// What LocateSquare does with the square it finds.
enum TLocateAction {
  laSelectRed,    // work out the knight targets of the selected red piece
  laMoveRed,      // move the selected red piece there
  laAdvanceGreen, // the computer's forward step for one green piece
};

// The square the last successful LocateSquare found.
struct TLocatedSquare {
  int32_t SquareNo = 0;
  int32_t Owner = 0; // the owner code at the moment it was found
  int X = 0;
  int Y = 0;
  friend bool operator==(const TLocatedSquare &, const TLocatedSquare &) = default;
};

// Place and visibility of one picture, in client-area pixels of the game window.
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
  int ProbeX = 0; // the point LocateSquare tests
  int ProbeY = 0;
  TLocatedSquare LocatedSquare;
  int SelectedRed = 0;                    // 1..12 for Image14..Image25, 0 before the first pick
  std::array<TSquare, 9> KnightTargets{}; // [1..8] in direction order, valid while HasKnightTargets
  bool HasKnightTargets = false;
  int KnightDirection = 0; // direction of the last red move, 0 for none
  int ShiftX = 0;          // pixel offset of the last red move
  int ShiftY = 0;

  // The course of a game.
  bool GameStarted = false;
  int MoveCounter = 0; // board clicks in this game
  bool GameOver = false;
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
};

} // namespace kel
