#pragma once
// A seeded player for whole headless games: it clicks pieces and points of the game window as
// a person would (legal moves, illegal moves, the seams between squares, the margin, the
// pictures of green pieces and obstacles), and each click is delivered the way the window
// delivers it: to the topmost picture under the point, or else to the board picture.

#include "game/game.h"

#include <QPoint>
#include <QRandomGenerator>

#include <algorithm>

#include <vector>

namespace kel::test {

// Where the board picture stands in the window's client area.
inline constexpr int kBoardLeft = 8;
inline constexpr int kBoardTop = 32;
inline constexpr int kBoardWidth = 435;
inline constexpr int kBoardHeight = 441;
inline constexpr int kPictureSize = 35;

enum TClickResult {
  crNothing,    // a green piece or an obstacle picture took the click
  crSelect,     // a red piece was selected
  crBoardClick, // the board took the click: the computer's turn is due
};

// A mouse-down at (cx, cy) in the window's client area. Pictures created later lie on top:
// the obstacles over the pieces, the pieces over the board. As the window does, a red
// picture's click goes to the game as its piece number, a board click as the square under
// the point (or none), and a green piece's or an obstacle's click not at all.
inline TClickResult ClickWindowPoint(TGame &game, int cx, int cy) {
  for (int n = kRowObstaclePicture; n >= kFirstGreenPicture; --n) {
    const TPictureData &picture = game.Pictures[n];
    if (!picture.Visible || cx < picture.Left || cx >= picture.Left + kPictureSize ||
        cy < picture.Top || cy >= picture.Top + kPictureSize)
      continue;
    if (n >= kFirstRedPicture && n <= kLastRedPicture) {
      ClickRedPiece(game, n - 13);
      return crSelect;
    }
    return crNothing;
  }
  const int x = cx - kBoardLeft;
  const int y = cy - kBoardTop;
  if (x < 0 || y < 0 || x >= kBoardWidth || y >= kBoardHeight)
    return crNothing; // outside the board picture: no handler
  ClickBoard(game, LocateSquare(game.Board, x, y));
  return crBoardClick;
}

// A legal move of a red piece and what it gains towards the green corner: the fall of x + y,
// with a bonus for entering the corner and a penalty for leaving it.
struct TRedMove {
  int Picture; // 14..25
  QPoint To;
  int Gain;
};

// Every legal move of the red pieces, by picture number and then knight direction.
inline std::vector<TRedMove> RedMoves(const TGame &game) {
  std::vector<TRedMove> moves;
  for (int n = kFirstRedPicture; n <= kLastRedPicture; ++n) {
    const TPictureData &picture = game.Pictures[n];
    const int x = 2 + (picture.Left - 28) / 40;
    const int y = 2 + (picture.Top - 54) / 40;
    for (int k = 1; k <= 8; ++k) {
      const int tx = x + KnightSteps[k].X;
      const int ty = y + KnightSteps[k].Y;
      if (game.Board.Owner[tx][ty] != coEmpty)
        continue;
      const bool inCorner = tx <= 4 && ty <= 5;
      const bool wasInCorner = x <= 4 && y <= 5;
      const int gain = (x + y) - (tx + ty) + (inCorner && !wasInCorner ? 6 : 0) -
                       (wasInCorner && !inCorner ? 6 : 0);
      moves.push_back({n, {tx, ty}, gain});
    }
  }
  return moves;
}

// The moves of largest gain.
inline std::vector<TRedMove> BestRedMoves(const TGame &game) {
  const std::vector<TRedMove> moves = RedMoves(game);
  int best = -100;
  for (const TRedMove &move : moves)
    best = std::max(best, move.Gain);
  std::vector<TRedMove> bestMoves;
  for (const TRedMove &move : moves) {
    if (move.Gain == best)
      bestMoves.push_back(move);
  }
  return bestMoves;
}

class TRandomPlayer {
public:
  explicit TRandomPlayer(quint32 seed) : rng_(seed) {}

  // The player's style for the next game: how often it plays a move that heads for the green
  // corner rather than clicking about. A third of the games are played by a determined
  // player that always makes one of its best moves, and so sometimes wins.
  void StartGame() { purpose_ = rng_.bounded(3) == 0 ? 100 : int(rng_.bounded(101)); }

  // One click of the player.
  TClickResult Act(TGame &game) {
    const int roll = int(rng_.bounded(100));
    if (roll < purpose_ && PlayAimedMove(game))
      return crBoardClick;
    switch (rng_.bounded(8)) {
    case 0:
    case 1:
      return ClickPicture(game, kFirstRedPicture + int(rng_.bounded(12)));
    case 2:
      return ClickBoardPoint(game,
                             SquarePoint(2 + int(rng_.bounded(10)), 2 + int(rng_.bounded(10))));
    case 3:
      return ClickBoardPoint(game, SeamPoint());
    case 4:
      return ClickBoardPoint(game, MarginPoint());
    case 5:
      return ClickPicture(game, kFirstGreenPicture + int(rng_.bounded(12)));
    case 6:
      return ClickPicture(game, kColumnObstaclePicture + int(rng_.bounded(2)));
    default:
      return PlayAimedMove(game) ? crBoardClick : ClickBoardPoint(game, MarginPoint());
    }
  }

  QRandomGenerator &Random() { return rng_; }

private:
  TClickResult ClickPicture(TGame &game, int n) {
    const TPictureData &picture = game.Pictures[n];
    return ClickWindowPoint(game, picture.Left + int(rng_.bounded(kPictureSize)),
                            picture.Top + int(rng_.bounded(kPictureSize)));
  }

  TClickResult ClickBoardPoint(TGame &game, QPoint p) {
    return ClickWindowPoint(game, p.x() + kBoardLeft, p.y() + kBoardTop);
  }

  // A point of the hit box of square (x, y), board-picture pixels; often on the strip the
  // square's piece picture leaves uncovered.
  QPoint SquarePoint(int x, int y) {
    const int left = 20 + 40 * (x - 2);
    const int top = 20 + 40 * (y - 2);
    if (rng_.bounded(2) == 0)
      return {left + 36 + int(rng_.bounded(3)), top + 1 + int(rng_.bounded(38))};
    return {left + 1 + int(rng_.bounded(38)), top + 1 + int(rng_.bounded(38))};
  }

  // A point on the two-pixel seams between hit boxes.
  QPoint SeamPoint() {
    const int seam = 59 + 40 * int(rng_.bounded(9)) + int(rng_.bounded(2));
    const int along = 21 + int(rng_.bounded(398));
    return rng_.bounded(2) == 0 ? QPoint(seam, along) : QPoint(along, seam);
  }

  // A point of the board picture outside the ten by ten squares.
  QPoint MarginPoint() {
    const int edge = rng_.bounded(2) == 0 ? int(rng_.bounded(21)) : 419 + int(rng_.bounded(16));
    const int along = int(rng_.bounded(kBoardHeight - 6));
    return rng_.bounded(2) == 0 ? QPoint(edge, along) : QPoint(along, edge);
  }

  // Selects a red piece and clicks one of its free knight targets: one of the moves that gain
  // most towards the green corner, or now and then another one unless the player is
  // determined; false when no red piece can move.
  bool PlayAimedMove(TGame &game) {
    const std::vector<TRedMove> moves = RedMoves(game);
    if (moves.empty())
      return false;
    int best = moves.front().Gain;
    for (const TRedMove &move : moves)
      best = std::max(best, move.Gain);
    std::vector<TRedMove> chosen;
    for (const TRedMove &move : moves) {
      if (move.Gain == best || (purpose_ < 100 && rng_.bounded(4) == 0))
        chosen.push_back(move);
    }
    const TRedMove &move = chosen[rng_.bounded(quint32(chosen.size()))];
    // Select through the picture, then click the target square where no picture covers it.
    if (ClickPicture(game, move.Picture) != crSelect)
      return false;
    const int left = 20 + 40 * (move.To.x() - 2);
    const int top = 20 + 40 * (move.To.y() - 2);
    return ClickBoardPoint(game, {left + 1 + int(rng_.bounded(38)),
                                  top + 1 + int(rng_.bounded(38))}) == crBoardClick;
  }

  QRandomGenerator rng_;
  int purpose_ = 50;
};

} // namespace kel::test
