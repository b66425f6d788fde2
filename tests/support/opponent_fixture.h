#pragma once
// Positions for the opponent tests and the checks that every position of a game must pass.

#include "game/game.h"
#include "game/opponent/opponent.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <initializer_list>
#include <vector>

namespace kel::test {

// A picture place on no square: LocateSquare finds nothing there.
inline constexpr int kParkedLeft = 0;
inline constexpr int kParkedTop = 0;

struct TGreenPlacement {
  int Piece; // 2..13
  int X;
  int Y;
};

// A started game whose board is rebuilt: every board square holds `fill` (coRed for a crowded
// board, coEmpty for an open one) apart from the two blocked squares, the listed free squares
// (emptied) and the listed green pieces. Pieces not listed have their pictures parked on no
// square, so the advance stage passes over them.
inline TGame MakePosition(TCellOwner fill, std::initializer_list<TGreenPlacement> greens,
                          std::initializer_list<QPoint> free = {}) {
  TGame game;
  ActivateGame(game);
  for (int x = kFirstSquare; x <= kLastSquare; ++x) {
    for (int y = kFirstSquare; y <= kLastSquare; ++y) {
      game.Board.Owner[x][y] = fill;
      game.Board.PieceId[x][y] = 0;
    }
  }
  game.Board.Owner[5][8] = coBlocked;
  game.Board.Owner[8][5] = coBlocked;
  for (int n = kFirstGreenPicture; n <= kLastRedPicture; ++n)
    game.Pictures[n] = {kParkedLeft, kParkedTop, true};
  for (const QPoint &square : free)
    game.Board.Owner[square.x()][square.y()] = coEmpty;
  for (const TGreenPlacement &green : greens) {
    game.Board.Owner[green.X][green.Y] = coGreen;
    game.Board.PieceId[green.X][green.Y] = green.Piece;
    game.Pictures[green.Piece] = {PictureLeft(green.X), PictureTop(green.Y), true};
  }
  return game;
}

// Puts green pieces 2, 3, ... on the listed squares, in order, with their pictures.
inline void PlaceGreens(TGame &game, const QList<QPoint> &squares) {
  int piece = kFirstGreenPicture;
  for (const QPoint &square : squares) {
    game.Board.Owner[square.x()][square.y()] = coGreen;
    game.Board.PieceId[square.x()][square.y()] = piece;
    game.Pictures[piece++] = {PictureLeft(square.x()), PictureTop(square.y()), true};
  }
}

// Gives the listed squares one owner code.
inline void SetOwners(TGame &game, const QList<QPoint> &squares, TCellOwner owner) {
  for (const QPoint &square : squares)
    game.Board.Owner[square.x()][square.y()] = owner;
}

// The opponent's part of one computer turn, without the end test.
inline void PlayTurn(TGame &game) {
  game.Opponent.GreenMoveMade = false;
  game.Opponent.TryCount = 0;
  PlayOpponentStages(game);
}

// The square a picture stands on, or (0, 0) when its place is not a square's picture place.
inline QPoint PictureSquare(const TPictureData &picture) {
  const int dx = picture.Left - 28;
  const int dy = picture.Top - 54;
  if (dx < 0 || dy < 0 || dx % 40 != 0 || dy % 40 != 0)
    return {};
  const QPoint square(2 + dx / 40, 2 + dy / 40);
  if (square.x() > kLastSquare || square.y() > kLastSquare)
    return {};
  return square;
}

inline QPoint GreenSquare(const TGame &game, int piece) {
  return PictureSquare(game.Pictures[piece]);
}

inline QPoint RedStartSquare(int pictureNo) {
  const int k = pictureNo - kFirstRedPicture;
  return {9 + k % 3, 8 + k / 3};
}

// Where the twelve green pieces stand, by their pictures.
inline std::vector<QPoint> GreenSquares(const TGame &game) {
  std::vector<QPoint> squares;
  for (int n = kFirstGreenPicture; n <= kLastGreenPicture; ++n)
    squares.push_back(GreenSquare(game, n));
  return squares;
}

// Everything a position of a real game must satisfy; an empty text when it does.
inline QString PositionFault(const TGame &game) {
  const TGameBoard &board = game.Board;
  int greens = 0;
  int reds = 0;
  for (int x = 0; x < kGridSize; ++x) {
    for (int y = 0; y < kGridSize; ++y) {
      const int owner = board.Owner[x][y];
      const bool onBoard =
          x >= kFirstSquare && x <= kLastSquare && y >= kFirstSquare && y <= kLastSquare;
      const bool blocked = (x == 5 && y == 8) || (x == 8 && y == 5);
      if (!onBoard && (owner != coOffBoard || board.PieceId[x][y] != 1))
        return QStringLiteral("ring cell (%1,%2) holds owner %3, number %4")
            .arg(x)
            .arg(y)
            .arg(owner)
            .arg(board.PieceId[x][y]);
      if (blocked && owner != coBlocked)
        return QStringLiteral("blocked square (%1,%2) holds owner %3").arg(x).arg(y).arg(owner);
      if (onBoard && !blocked && owner != coEmpty && owner != coGreen && owner != coRed)
        return QStringLiteral("square (%1,%2) holds owner %3").arg(x).arg(y).arg(owner);
      greens += owner == coGreen ? 1 : 0;
      reds += owner == coRed ? 1 : 0;
      if (board.PieceId[x][y] == ObstacleMark) {
        bool obstacleHere = false;
        for (int n : {kColumnObstaclePicture, kRowObstaclePicture}) {
          obstacleHere = obstacleHere || (game.Pictures[n].Visible &&
                                          PictureSquare(game.Pictures[n]) == QPoint(x, y));
        }
        if (!obstacleHere || owner != coEmpty)
          return QStringLiteral("obstacle mark on (%1,%2) with no obstacle there").arg(x).arg(y);
      }
    }
  }
  if (greens != 12 || reds != 12)
    return QStringLiteral("%1 green and %2 red cells").arg(greens).arg(reds);
  for (int n = kFirstGreenPicture; n <= kLastRedPicture; ++n) {
    const QPoint square = PictureSquare(game.Pictures[n]);
    if (square.isNull() || !game.Pictures[n].Visible)
      return QStringLiteral("picture %1 at (%2,%3) stands on no square")
          .arg(n)
          .arg(game.Pictures[n].Left)
          .arg(game.Pictures[n].Top);
    const int owner = board.Owner[square.x()][square.y()];
    const int id = board.PieceId[square.x()][square.y()];
    const bool green = n <= kLastGreenPicture;
    const bool idAgrees =
        green ? id == n : (id == n - 13 || (id == 0 && square == RedStartSquare(n)));
    if (owner != (green ? coGreen : coRed) || !idAgrees)
      return QStringLiteral("picture %1 on (%2,%3), where owner is %4 and number %5")
          .arg(n)
          .arg(square.x())
          .arg(square.y())
          .arg(owner)
          .arg(id);
  }
  return {};
}

} // namespace kel::test
