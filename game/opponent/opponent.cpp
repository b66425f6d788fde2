/*
 * Finds and plays at most one green move per computer turn. PlayOpponentStages tries its stages in
 * a fixed order: a route already begun, the advance of single pieces, filling the red corner,
 * jumping into it, and the maneuvers; GreenMoveMade, set by the stage that moves, keeps the later
 * ones from moving too. The caller must clear that flag and TryCount beforehand. A maneuver can
 * start a route through ContinuationState, which PlayContinuations takes up on a later turn. Moves
 * change the grids and the picture together, since the advance finds pieces by their pictures.
 */
#include "game/opponent/opponent.h"

#include "game/opponent/opponent_tables.h"

namespace kel {
namespace {

using opponent::TGreenMove;

bool HoldsGreen(const TGame &game, TSquare square) {
  return game.Board.Owner[square.X][square.Y] == coGreen;
}

bool IsEmpty(const TGame &game, TSquare square) {
  return game.Board.Owner[square.X][square.Y] == coEmpty;
}

// A table move is only ever played from a green piece onto an empty square: the tables take
// both for granted, but the player's pieces (or the computer's own) may stand in the way.
bool CanPlay(const TGame &game, const TGreenMove &move) {
  return HoldsGreen(game, move.From) && IsEmpty(game, move.To);
}

// May be called after every attempt, successful or not: the search stops at the first move, so the
// number noted is that of the move made.
void NoteMove(TGame &game, TOpponentStage stage, int number) {
  if (!game.Opponent.GreenMoveMade)
    return;
  game.Opponent.LastStage = stage;
  game.Opponent.LastNumber = number;
}

bool IsJumpStep(int dx, int dy) {
  for (const opponent::TKnightStep &step : opponent::JumpSteps) {
    if (step.Dx == dx && step.Dy == dy)
      return true;
  }
  return false;
}

} // namespace

void ResetOpponent(TGame &game) { game.Opponent = TOpponentState{}; }

void PlayOpponentStages(TGame &game) {
  TOpponentState &op = game.Opponent;
  op.LastStage = osNone;
  op.LastNumber = 0;
  op.RouteCut = 0;
  PlayContinuations(game);
  while (!op.GreenMoveMade && op.TryCount < kAdvanceTries)
    TryNextGreenPiece(game);
  if (!op.GreenMoveMade)
    FillRedCorner(game);
  if (!op.GreenMoveMade)
    JumpIntoRedCorner(game);
  if (!op.GreenMoveMade)
    PlayManeuvers(game);
}

void PlayContinuations(TGame &game) {
  TOpponentState &op = game.Opponent;
  for (int r = 1; r <= kRouteCount; ++r) {
    const opponent::TManeuverRoute &route = opponent::ManeuverRoutes[r - 1];
    int &state = op.ContinuationState[r - 1];
    for (int k = 1; k <= route.StepCount; ++k) {
      // state is the number of the step now due. After the first step of a two-step route it is 2,
      // but GreenMoveMade is set by then, so the second step waits for a later turn.
      if (op.GreenMoveMade || state != k)
        continue;
      const TGreenMove &step = route.Steps[k - 1];
      if (!CanPlay(game, step)) {
        // The way is taken: the route ends here and the turn goes on without it.
        state = 0;
        op.RouteCut = r;
        continue;
      }
      MoveGreenPiece(game, step.From, step.To);
      state = (k == 1 && route.StepCount == 2) ? 2 : 0;
      NoteMove(game, osRoute, r);
    }
  }
}

void TryNextGreenPiece(TGame &game) {
  TOpponentState &op = game.Opponent;
  if (op.PieceCounter < 14)
    ++op.PieceCounter;
  // Counter values 2..13 give pictures 13..2: after 13 it reaches 14, wraps to 2 and picks picture
  // 13. It is kept between turns, so the next turn goes on with the next piece.
  if (op.PieceCounter == 14)
    op.PieceCounter = 2;
  const int n = 15 - op.PieceCounter;
  op.GreenShiftX = 0;
  op.GreenShiftY = 0;
  // A piece stands where its picture stands, so its picture's place finds its square.
  const TPictureData &picture = game.Pictures[n];
  if (const std::optional<TSquare> square = LocateSquare(game.Board, picture.Left, picture.Top)) {
    game.State.LocatedSquare = LocatedSquareOn(game.Board, *square);
    AdvanceGreenPiece(game, n);
  }
  // AdvanceGreenPiece leaves the picture to this call; if it made no move, the shift is zero and
  // the picture stays.
  ShiftGreenPicture(game, n);
  op.GreenShiftX = 0;
  op.GreenShiftY = 0;
  ++op.TryCount;
  NoteMove(game, osAdvance, n);
}

void AdvanceGreenPiece(TGame &game, int n) {
  TOpponentState &op = game.Opponent;
  TGameBoard &board = game.Board;
  const int x = game.State.LocatedSquare.X;
  const int y = game.State.LocatedSquare.Y;
  op.GreenShiftX = 0;
  op.GreenShiftY = 0;
  for (const opponent::TAdvanceOption &option : opponent::AdvanceOptions) {
    if (!(option.XAbove < x && x < option.XBelow && option.YAbove < y && y < option.YBelow))
      continue;
    const int tx = x + option.Step.Dx;
    const int ty = y + option.Step.Dy;
    // A ring cell holds coOffBoard, not coEmpty, so this also refuses a step off the board.
    if (board.Owner[tx][ty] != coEmpty)
      continue;
    board.Owner[x][y] = coEmpty;
    board.Owner[tx][ty] = coGreen;
    board.PieceId[x][y] = 0;
    board.PieceId[tx][ty] = n;
    op.GreenShiftX = 40 * option.Step.Dx;
    op.GreenShiftY = 40 * option.Step.Dy;
    op.GreenMoveMade = true;
    return;
  }
}

void FillRedCorner(TGame &game) {
  TOpponentState &op = game.Opponent;
  for (const opponent::TCornerFillMove &fill : opponent::CornerFillMoves) {
    if (op.GreenMoveMade)
      break;
    MoveGreenIfFree(game, fill.Move.From, fill.Move.To);
    NoteMove(game, osCornerFill, fill.No);
  }
  op.GreenShiftX = 0;
  op.GreenShiftY = 0;
}

void MoveGreenIfFree(TGame &game, TSquare from, TSquare to) {
  if (HoldsGreen(game, from) && IsEmpty(game, to))
    MoveGreenPiece(game, from, to);
}

void JumpIntoRedCorner(TGame &game) {
  TOpponentState &op = game.Opponent;
  for (std::size_t line = 0; line < opponent::ApproachLines.size() && !op.GreenMoveMade; ++line) {
    const opponent::TApproachLine &approach = opponent::ApproachLines[line];
    const TSquare *piece = nullptr;
    // Only the first green piece found on the line is tried; if it has no jump to a free corner
    // square, the next line follows.
    for (int i = 0; i < approach.Count && piece == nullptr; ++i) {
      if (HoldsGreen(game, approach.Squares[i]))
        piece = &approach.Squares[i];
    }
    if (piece == nullptr)
      continue;
    for (const TSquare &goal : opponent::RedCornerSquares) {
      if (op.GreenMoveMade)
        break;
      if (IsEmpty(game, goal) && IsJumpStep(goal.X - piece->X, goal.Y - piece->Y))
        MoveGreenPiece(game, *piece, goal);
    }
    NoteMove(game, osCornerJump, static_cast<int>(line) + 1);
  }
}

void PlayManeuvers(TGame &game) {
  TOpponentState &op = game.Opponent;
  for (const opponent::TManeuverRule &rule : opponent::ManeuverRules) {
    if (op.GreenMoveMade)
      break;
    if (!IsEmpty(game, rule.Free))
      continue;
    bool greens = true;
    for (int i = 0; i < rule.GreenCount; ++i)
      greens = greens && HoldsGreen(game, rule.Green[i]);
    if (!greens || !CanPlay(game, rule.Move))
      continue;
    MoveGreenPiece(game, rule.Move.From, rule.Move.To);
    // The continuations have already run this turn, so the route's step is played next turn at the
    // earliest.
    if (rule.Route > 0)
      op.ContinuationState[rule.Route - 1] = rule.RouteStep;
    NoteMove(game, osManeuver, rule.No);
  }
}

// Checks nothing: the caller must know that from holds a green piece and to is empty. (4,5) to
// (6,6) gives a shift of (80,40).
void MoveGreenPiece(TGame &game, TSquare from, TSquare to) {
  TGameBoard &board = game.Board;
  TOpponentState &op = game.Opponent;
  const int n = board.PieceId[from.X][from.Y];
  board.Owner[from.X][from.Y] = coEmpty;
  board.Owner[to.X][to.Y] = coGreen;
  board.PieceId[from.X][from.Y] = 0;
  board.PieceId[to.X][to.Y] = n;
  op.GreenShiftX = 40 * (to.X - from.X);
  op.GreenShiftY = 40 * (to.Y - from.Y);
  op.GreenMoveMade = true;
  ShiftGreenPicture(game, n);
}

void ShiftGreenPicture(TGame &game, int n) {
  if (n < kFirstGreenPicture || n > kLastGreenPicture)
    return;
  TPictureData &picture = game.Pictures[n];
  // The shift is added to the present place, so a second call for the same move would carry the
  // picture past its piece.
  picture.Left += game.Opponent.GreenShiftX;
  picture.Top += game.Opponent.GreenShiftY;
}

} // namespace kel
