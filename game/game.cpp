/*
 * Runs a game on TGame: lays out the pieces, carries out the player's clicks, plays the computer's
 * turn and tests for the end. A click on a red piece stores its knight targets in State; a board
 * click is then matched against them, moves the piece in the grids and then its picture, and sets
 * TurnPending. PlayComputerTurn lets the opponent move, tests for the end and may step the
 * obstacles. A piece's place is kept twice, in the grids and in its picture, so a move must change
 * both.
 */
#include "game/game.h"

#include "game/opponent/opponent.h"

namespace kel {
namespace {

// Start square of piece picture n (2..25).
TSquare StartSquare(int n) {
  // Both corners are filled row by row, three to a row: picture 7 has k = 5 and starts on (4,3),
  // picture 25 has k = 11 and starts on (11,11).
  if (n <= kLastGreenPicture) {
    const int k = n - kFirstGreenPicture;
    return {2 + k % 3, 2 + k / 3};
  }
  const int k = n - kFirstRedPicture;
  return {9 + k % 3, 8 + k / 3};
}

void PlacePiecesOnStartSquares(TGame &game) {
  for (int n = kFirstGreenPicture; n <= kLastRedPicture; ++n) {
    const TSquare square = StartSquare(n);
    TPictureData &picture = game.Pictures[n];
    picture.Top = PictureTop(square.Y);
    picture.Left = PictureLeft(square.X);
    picture.Visible = true;
  }
}

// Owner and PieceId: 1 on the ring, 0 on the board.
void ClearPieceGrids(TGameBoard &board) {
  for (int x = 0; x < kGridSize; ++x) {
    for (int y = 0; y < kGridSize; ++y) {
      const bool onBoard = OnBoard({x, y});
      board.Owner[x][y] = onBoard ? coEmpty : coOffBoard;
      board.PieceId[x][y] = onBoard ? 0 : 1;
    }
  }
}

// Obstacles leave Owner alone, so a piece may have moved onto the square and written its number
// over the mark; that number must stay.
void ClearObstacleMark(TGameBoard &board, int x, int y) {
  if (board.PieceId[x][y] == ObstacleMark)
    board.PieceId[x][y] = 0;
}

// One obstacle's cycle of four squares: where it goes from each step value.
struct TObstacleCycle {
  int Picture;
  std::array<TSquare, 4> Squares;
};

constexpr TObstacleCycle kColumnCycle{kColumnObstaclePicture, {{{5, 2}, {5, 3}, {5, 4}, {5, 5}}}};
constexpr TObstacleCycle kRowCycle{kRowObstaclePicture, {{{2, 6}, {3, 6}, {4, 6}, {5, 6}}}};

// Shows the obstacle and moves it one place on in its cycle if the next square holds no
// numbered piece; otherwise it waits where it is.
void StepObstacle(TGame &game, const TObstacleCycle &cycle, int &step) {
  TPictureData &picture = game.Pictures[cycle.Picture];
  picture.Visible = true;
  const TSquare to = cycle.Squares[step];
  if (game.Board.PieceId[to.X][to.Y] != 0)
    return;
  // step is the index of the next square, so the one being left is one place back in the cycle; +
  // 3 gets there without going negative: step 0 gives index 3.
  const TSquare from = cycle.Squares[(step + 3) % 4];
  picture.Left = PictureLeft(to.X);
  picture.Top = PictureTop(to.Y);
  step = (step + 1) % 4;
  game.Board.PieceId[to.X][to.Y] = ObstacleMark;
  ClearObstacleMark(game.Board, from.X, from.Y);
}

} // namespace

TGame::TGame() {
  PlacePiecesOnStartSquares(*this);
  Pictures[kColumnObstaclePicture] = {352, 96, false};
  Pictures[kRowObstaclePicture] = {312, 96, false};
  ClearPieceGrids(Board);
  SetUpPieces(*this);
}

void ResetBoard(TGame &game) {
  ResetOpponent(game);
  DrawBoard(game);
  PlacePiecesOnStartSquares(game);
  game.Pictures[kColumnObstaclePicture].Visible = false;
  game.Pictures[kRowObstaclePicture].Visible = false;
  // Must come before SetUpPieces, which writes owners only for the start corners and the blocked
  // squares and would leave the last game's pieces standing elsewhere.
  ClearPieceGrids(game.Board);
  SetUpPieces(game);
}

void SetUpPieces(TGame &game) {
  TGameBoard &board = game.Board;
  for (int x = kFirstSquare; x <= kLastSquare; ++x) {
    for (int y = kFirstSquare; y <= kLastSquare; ++y) {
      board.SquareNo[x][y] = 1 + 10 * (y - 2) + (x - 2);
      board.SquareLeft[x][y] = 20 + 40 * (x - 2);
      board.SquareTop[x][y] = 20 + 40 * (y - 2);
    }
  }
  for (int y = 2; y <= 5; ++y) {
    for (int x = 2; x <= 4; ++x) {
      board.Owner[x][y] = coGreen;
      // (4,3) gets 2 + 3 + 2 = 7, the picture StartSquare puts there; the two formulas must agree.
      board.PieceId[x][y] = 2 + 3 * (y - 2) + (x - 2);
    }
  }
  for (int y = 8; y <= 11; ++y) {
    for (int x = 9; x <= 11; ++x)
      board.Owner[x][y] = coRed;
  }
  board.Owner[5][8] = coBlocked;
  board.Owner[8][5] = coBlocked;
}

void DrawBoard(TGame &game) { ++game.State.BoardPaints; }

void SetColourScheme(TGame &game, int scheme) {
  game.State.ColourScheme = scheme;
  DrawBoard(game);
}

void LocateSquare(TGame &game, std::optional<TSquare> square, TLocateAction action) {
  if (!square || !OnBoard(*square))
    return;
  game.State.LocatedSquare = LocatedSquareOn(game.Board, *square);
  switch (action) {
  case laSelectRed:
    ComputeKnightTargets(game);
    break;
  case laMoveRed:
    MoveRedPiece(game);
    break;
  }
}

void ComputeKnightTargets(TGame &game) {
  TGameState &state = game.State;
  const int x = state.LocatedSquare.X;
  const int y = state.LocatedSquare.Y;
  // Targets may lie on the ring or be occupied: LocateSquare turns away squares off the board, and
  // MoveRedPiece tests the owner when the move is made.
  for (int k = 1; k <= 8; ++k)
    state.KnightTargets[k] = {x + KnightSteps[k].X, y + KnightSteps[k].Y};
  state.HasKnightTargets = true;
  state.KnightDirection = 0;
}

void MoveRedPiece(TGame &game) {
  TGameState &state = game.State;
  TGameBoard &board = game.Board;
  const TSquare at{state.LocatedSquare.X, state.LocatedSquare.Y};
  state.KnightDirection = 0;
  state.ShiftX = 0;
  state.ShiftY = 0;
  if (state.HasKnightTargets) {
    for (int k = 1; k <= 8; ++k) {
      if (state.KnightTargets[k] == at)
        state.KnightDirection = k;
    }
  }
  // The targets serve one move attempt, hit or miss; the piece must be selected again before the
  // next.
  state.HasKnightTargets = false;
  const int k = state.KnightDirection;
  if (k > 0 && board.Owner[at.X][at.Y] != coEmpty)
    state.KnightDirection = 0;
  if (state.KnightDirection == 0)
    return;
  // The start square is worked back from the target: arriving on (10,6) by direction 2, step
  // (1,-2), gives (9,8) and a picture shift of (40,-80).
  const TSquare from{at.X - KnightSteps[k].X, at.Y - KnightSteps[k].Y};
  state.ShiftX = 40 * KnightSteps[k].X;
  state.ShiftY = 40 * KnightSteps[k].Y;
  board.Owner[at.X][at.Y] = coRed;
  board.Owner[from.X][from.Y] = coEmpty;
  board.PieceId[at.X][at.Y] = state.SelectedRed;
  board.PieceId[from.X][from.Y] = 0;
  StartComputerTurn(game);
}

void ShiftRedPicture(TGame &game) {
  const TGameState &state = game.State;
  if (state.SelectedRed < 1 || state.SelectedRed > 12)
    return;
  TPictureData &picture = game.Pictures[13 + state.SelectedRed];
  picture.Top += state.ShiftY;
  picture.Left += state.ShiftX;
}

void StartComputerTurn(TGame &game) { game.State.TurnPending = true; }

void ClickRedPiece(TGame &game, int pieceNo) {
  if (pieceNo < 1 || pieceNo > 12)
    return;
  // The piece stands where its picture stands: the picture's place finds its square.
  const TPictureData &picture = game.Pictures[13 + pieceNo];
  const std::optional<TSquare> square = LocateSquare(game.Board, picture.Left, picture.Top);
  game.State.SelectedRed = pieceNo;
  LocateSquare(game, square, laSelectRed);
}

void ClickBoard(TGame &game, std::optional<TSquare> square) {
  TGameState &state = game.State;
  // A click on no square does not reach MoveRedPiece; without this reset ShiftRedPicture would
  // then apply the last move's shift again.
  state.ShiftX = 0;
  state.ShiftY = 0;
  LocateSquare(game, square, laMoveRed);
  ShiftRedPicture(game);
  ++state.MoveCounter;
  StartComputerTurn(game);
}

void DropSelection(TGame &game) { game.State.HasKnightTargets = false; }

void NewGame(TGame &game) {
  ResetBoard(game);
  game.State.MoveCounter = 0;
  game.State.ColumnObstacleStep = 0;
  game.State.HasKnightTargets = false;
  game.State.GameOver = false;
  game.State.Result = grNone;
}

void ActivateGame(TGame &game) {
  if (game.State.GameStarted)
    return;
  NewGame(game);
  game.State.GameStarted = true;
}

void SetUsualMode(TGame &game, bool usual) { game.State.UsualMode = usual; }

TGameResult CheckGameEnd(TGame &game) {
  TGameState &state = game.State;
  if (state.GameOver)
    return grNone;
  int arrivals = 0;
  for (int x = 2; x <= 4; ++x) {
    for (int y = 2; y <= 5; ++y)
      arrivals += game.Board.Owner[x][y] == coRed ? 1 : 0;
  }
  // Any owner counts here, red pieces still at home included, so the corner is full at the start;
  // the MoveCounter test below keeps that from being a loss before the 11th board click.
  int filled = 0;
  for (int x = 9; x <= 11; ++x) {
    for (int y = 8; y <= 11; ++y)
      filled += game.Board.Owner[x][y] > 0 ? 1 : 0;
  }
  TGameResult result = grNone;
  if (arrivals == 12 && filled < 12) {
    result = grWin;
    ++state.WinCount;
  } else if (state.MoveCounter > 10 && arrivals < 12 && filled == 12) {
    result = grLoss;
    ++state.LossCount;
  } else if (arrivals == 12 && filled == 12) {
    result = grDraw;
    ++state.DrawCount;
  }
  if (result != grNone) {
    state.GameOver = true;
    state.Result = result;
  }
  return result;
}

void StepObstacles(TGame &game) {
  StepObstacle(game, kColumnCycle, game.State.ColumnObstacleStep);
  StepObstacle(game, kRowCycle, game.State.RowObstacleStep);
}

void PlayComputerTurn(TGame &game, const TTurnEvents &events) {
  // The stages do nothing more once GreenMoveMade is set and limit their tries by TryCount;
  // neither is reset there, so both must be cleared first.
  game.Opponent.GreenMoveMade = false;
  game.Opponent.TryCount = 0;
  game.State.TurnPending = false;
  PlayOpponentStages(game);
  if (events.OnMove)
    events.OnMove();
  const TGameResult result = CheckGameEnd(game);
  if (result != grNone && events.OnGameOver)
    events.OnGameOver(result);
  // Runs even when the game has just ended; the first step comes in the turn after click 31.
  if (!game.State.UsualMode && game.State.MoveCounter > 30)
    StepObstacles(game);
}

} // namespace kel
