#pragma once

// Fixed tables of the computer opponent: the advance options, the corner-fill
// moves, the corner-jump approach lines and steps, the maneuver rules and their
// routes. Plain data, tried in the order they stand.

#include "game/board.h"

#include <array>

namespace kel::opponent {

// One knight move of a green piece, from a square to a square.
struct TGreenMove {
  TSquare From;
  TSquare To;
};

// A knight step (dx, dy).
struct TKnightStep {
  int Dx;
  int Dy;
};

// One option of the advance stage. It applies to a piece on (x, y) when
// XAbove < x < XBelow and YAbove < y < YBelow; 0 and 14 leave a side open.
struct TAdvanceOption {
  int XAbove;
  int XBelow;
  int YAbove;
  int YBelow;
  TKnightStep Step;
};

extern const std::array<TAdvanceOption, 6> AdvanceOptions;

// The corner-fill stage: moves onto the deeper squares of the red corner.
struct TCornerFillMove {
  int No;
  TGreenMove Move;
};

extern const std::array<TCornerFillMove, 17> CornerFillMoves;

// The red corner, the green pieces' goal, in the order the corner jump scans
// it: x outer, y inner.
extern const std::array<TSquare, 12> RedCornerSquares;

// The lines just outside the red corner that the corner jump scans, A to D.
struct TApproachLine {
  char Name;
  int Count;
  TSquare Squares[6];
};

extern const std::array<TApproachLine, 4> ApproachLines;

// The knight steps allowed into the red corner from an approach line.
extern const std::array<TKnightStep, 6> JumpSteps;

// A maneuver rule: when Free is empty and each of its green squares holds a
// green piece, Move is played and route Route (1..17, 0 for none) becomes due
// at step RouteStep.
struct TManeuverRule {
  int No;
  TSquare Free;
  TSquare Green[2];
  int GreenCount;
  TGreenMove Move;
  int Route;
  int RouteStep;
};

extern const std::array<TManeuverRule, 37> ManeuverRules;

// A route: one or two further moves, played one per computer turn after the
// rule that started it.
struct TManeuverRoute {
  int No;
  TGreenMove Steps[2];
  int StepCount;
};

// Route r is ManeuverRoutes[r - 1].
extern const std::array<TManeuverRoute, 17> ManeuverRoutes;

} // namespace kel::opponent
