#pragma once
// The computer opponent's state beside the game state: the turn's flags, the advance rotation,
// the picture offset of the move just made and the maneuver routes under way.

#include <array>

namespace kel {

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

} // namespace kel
