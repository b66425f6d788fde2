// The game as plain data: start position, the point-to-square mapping, the player's moves, the
// end test and the obstacles, all without a window.

#include "game/game.h"

#include <QtTest>

#include <optional>

using namespace kel;

Q_DECLARE_METATYPE(kel::TSquare)
Q_DECLARE_METATYPE(kel::TGameResult)

namespace kel {
char *toString(const TSquare &s) {
  return QTest::toString(QStringLiteral("(%1,%2)").arg(s.X).arg(s.Y));
}
char *toString(const TPictureData &p) {
  return QTest::toString(QStringLiteral("Left %1 Top %2 %3")
                             .arg(p.Left)
                             .arg(p.Top)
                             .arg(p.Visible ? "shown" : "hidden"));
}
char *toString(const TGameResult &r) {
  static const char *const names[] = {"grNone", "grWin", "grLoss", "grDraw"};
  return qstrdup(r >= grNone && r <= grDraw ? names[r] : "?");
}
char *toString(const TLocatedSquare &s) {
  return QTest::toString(
      QStringLiteral("no %1 owner %2 (%3,%4)").arg(s.SquareNo).arg(s.Owner).arg(s.X).arg(s.Y));
}
} // namespace kel

namespace {

// Centre of square (x, y) in board-picture pixels.
QPoint SquareCentre(int x, int y) { return {40 + 40 * (x - 2), 40 + 40 * (y - 2)}; }

// A mouse-down on the board picture at (x, y), handed to the game as the window hands it: the
// square under the point, or none.
void ClickBoardAt(TGame &game, int x, int y) { ClickBoard(game, LocateSquare(game.Board, x, y)); }
void ClickBoardAt(TGame &game, QPoint p) { ClickBoardAt(game, p.x(), p.y()); }

TSquare PictureSquare(const TGame &game, int n) {
  const TPictureData &p = game.Pictures[n];
  return {(p.Left - 28) / 40 + 2, (p.Top - 54) / 40 + 2};
}

// Puts red picture n onto square s, as a move would have: picture, Owner and PieceId.
void PlaceRed(TGame &game, int n, TSquare s) {
  const TSquare from = PictureSquare(game, n);
  game.Board.Owner[from.X][from.Y] = coEmpty;
  game.Board.PieceId[from.X][from.Y] = 0;
  game.Board.Owner[s.X][s.Y] = coRed;
  game.Board.PieceId[s.X][s.Y] = n - 13;
  game.Pictures[n].Left = PictureLeft(s.X);
  game.Pictures[n].Top = PictureTop(s.Y);
}

// Turn events that note every result a turn announces.
TTurnEvents RecordResults(QList<TGameResult> &announced) {
  TTurnEvents events;
  events.OnGameOver = [&announced](TGameResult result) { announced << result; };
  return events;
}

TGame StartedGame() {
  TGame game;
  ActivateGame(game);
  return game;
}

// Owner of every cell of both start corners set: the first `arrivals` squares of the green
// corner red, the rest empty; the first `filled` squares of the red corner green, the rest empty.
void SetCorners(TGame &game, int arrivals, int filled) {
  int k = 0;
  for (int x = 2; x <= 4; ++x)
    for (int y = 2; y <= 5; ++y)
      game.Board.Owner[x][y] = k++ < arrivals ? coRed : coEmpty;
  k = 0;
  for (int x = 9; x <= 11; ++x)
    for (int y = 8; y <= 11; ++y)
      game.Board.Owner[x][y] = k++ < filled ? coGreen : coEmpty;
}

} // namespace

class TstGameBoard : public QObject {
  Q_OBJECT

private slots:
  void startPosition() {
    TGame game = StartedGame();
    // Play a little first so that the reset really has something to undo.
    ClickRedPiece(game, 1);
    ClickBoardAt(game, 280, 200);
    PlayComputerTurn(game);
    SetColourScheme(game, 3);
    game.State.MoveCounter = 40;
    game.State.ColumnObstacleStep = 2;
    game.State.GameOver = true;
    game.State.Result = grLoss;
    NewGame(game);

    int counts[5] = {};
    int ring = 0;
    for (int x = 0; x < kGridSize; ++x) {
      for (int y = 0; y < kGridSize; ++y) {
        const int owner = game.Board.Owner[x][y];
        QVERIFY(owner >= 0 && owner <= 4);
        ++counts[owner];
        const bool onBoard = x >= 2 && x <= 11 && y >= 2 && y <= 11;
        if (!onBoard) {
          ++ring;
          QCOMPARE(owner, int(coOffBoard));
          QCOMPARE(game.Board.PieceId[x][y], 1);
          QCOMPARE(game.Board.SquareNo[x][y], 0);
        } else {
          QCOMPARE(game.Board.SquareLeft[x][y], 20 + 40 * (x - 2));
          QCOMPARE(game.Board.SquareTop[x][y], 20 + 40 * (y - 2));
        }
        if (x >= 2 && x <= 4 && y >= 2 && y <= 5) {
          QCOMPARE(owner, int(coGreen));
          QCOMPARE(game.Board.PieceId[x][y], 2 + 3 * (y - 2) + (x - 2));
          QCOMPARE(PictureSquare(game, game.Board.PieceId[x][y]), (TSquare{x, y}));
        }
        if (x >= 9 && y >= 8 && x <= 11 && y <= 11) {
          QCOMPARE(owner, int(coRed));
          QCOMPARE(game.Board.PieceId[x][y], 0);
        }
      }
    }
    QCOMPARE(ring, 96);
    QCOMPARE(counts[coEmpty], 74);
    QCOMPARE(counts[coGreen], 12);
    QCOMPARE(counts[coRed], 12);
    QCOMPARE(counts[coBlocked], 2);
    QCOMPARE(game.Board.Owner[5][8], int(coBlocked));
    QCOMPARE(game.Board.Owner[8][5], int(coBlocked));
    QCOMPARE(game.Board.PieceId[3][4], 9);
    QCOMPARE(game.Board.PieceId[4][5], 13);
    QCOMPARE(game.Board.SquareNo[2][2], 1);
    QCOMPARE(game.Board.SquareNo[11][2], 10);
    QCOMPARE(game.Board.SquareNo[2][3], 11);
    QCOMPARE(game.Board.SquareNo[11][11], 100);

    QCOMPARE(game.Pictures[2], (TPictureData{28, 54, true}));
    QCOMPARE(game.Pictures[13], (TPictureData{108, 174, true}));
    QCOMPARE(game.Pictures[14], (TPictureData{308, 294, true}));
    QCOMPARE(game.Pictures[25], (TPictureData{388, 414, true}));
    QCOMPARE(game.Pictures[26], (TPictureData{352, 96, false}));
    QCOMPARE(game.Pictures[27], (TPictureData{312, 96, false}));

    QCOMPARE(game.State.MoveCounter, 0);
    QCOMPARE(game.State.ColumnObstacleStep, 0);
    QVERIFY(!game.State.GameOver);
    QCOMPARE(game.State.Result, grNone);
    QVERIFY(!game.State.HasKnightTargets);
    QCOMPARE(game.State.SelectedRed, 1); // a selection is never cleared
    QCOMPARE(game.State.ColourScheme, 3);
    QCOMPARE(game.Opponent, TOpponentState{});
  }

  void locateSquare_data() {
    QTest::addColumn<int>("probeX");
    QTest::addColumn<int>("probeY");
    QTest::addColumn<int>("squareNo"); // 0: no square
    QTest::addColumn<TSquare>("square");
    QTest::newRow("first pixel of (2,2)") << 21 << 21 << 1 << TSquare{2, 2};
    QTest::newRow("last pixel of (2,2)") << 58 << 58 << 1 << TSquare{2, 2};
    QTest::newRow("seam column 59") << 59 << 40 << 0 << TSquare{};
    QTest::newRow("seam column 60") << 60 << 40 << 0 << TSquare{};
    QTest::newRow("first pixel of (3,2)") << 61 << 40 << 2 << TSquare{3, 2};
    QTest::newRow("seam row 60") << 40 << 60 << 0 << TSquare{};
    QTest::newRow("on the grid line") << 20 << 20 << 0 << TSquare{};
    QTest::newRow("below the last square") << 419 << 419 << 0 << TSquare{};
    QTest::newRow("last pixel of (11,11)") << 418 << 418 << 100 << TSquare{11, 11};
    QTest::newRow("picture of Image2") << 28 << 54 << 1 << TSquare{2, 2};
    QTest::newRow("picture of Image14") << 308 << 294 << 68 << TSquare{9, 8};
    QTest::newRow("picture of Image25") << 388 << 414 << 100 << TSquare{11, 11};
    QTest::newRow("picture on (5,6)") << 148 << 214 << 44 << TSquare{5, 6};
  }

  void locateSquare() {
    QFETCH(int, probeX);
    QFETCH(int, probeY);
    QFETCH(int, squareNo);
    QFETCH(TSquare, square);
    TGame game = StartedGame();

    // The mapping alone: the square under the point, or none.
    const std::optional<TSquare> found = LocateSquare(game.Board, probeX, probeY);
    QCOMPARE(found.has_value(), squareNo != 0);
    if (found)
      QCOMPARE(*found, square);

    // Acting on what it found: the square is recorded with its number and owner, and the
    // action runs on it; no square, no action.
    game.State.LocatedSquare = {-1, -1, -1, -1};
    LocateSquare(game, found, laSelectRed);
    if (squareNo == 0) {
      QCOMPARE(game.State.LocatedSquare, (TLocatedSquare{-1, -1, -1, -1}));
      QVERIFY(!game.State.HasKnightTargets);
      return;
    }
    QCOMPARE(game.State.LocatedSquare,
             (TLocatedSquare{squareNo, game.Board.Owner[square.X][square.Y], square.X, square.Y}));
    QVERIFY(game.State.HasKnightTargets);
    QCOMPARE(game.State.KnightTargets[1], (TSquare{square.X - 1, square.Y - 2}));
    QCOMPARE(game.State.KnightTargets[8], (TSquare{square.X + 1, square.Y + 2}));
  }

  void moveImage14() {
    TGame game = StartedGame();
    ClickRedPiece(game, 1);
    QCOMPARE(game.State.SelectedRed, 1);
    QVERIFY(!game.State.TurnPending); // selecting is not a move
    QCOMPARE(game.State.MoveCounter, 0);
    const QPoint c = SquareCentre(8, 6);
    ClickBoardAt(game, c);
    QCOMPARE(game.Board.Owner[8][6], int(coRed));
    QCOMPARE(game.Board.Owner[9][8], int(coEmpty));
    QCOMPARE(game.Board.PieceId[8][6], 1);
    QCOMPARE(game.Board.PieceId[9][8], 0);
    QCOMPARE(game.Pictures[14], (TPictureData{268, 214, true}));
    QCOMPARE(game.State.KnightDirection, 1);
    QCOMPARE(game.State.MoveCounter, 1);
    QVERIFY(game.State.TurnPending);
    QList<TGameResult> announced;
    PlayComputerTurn(game, RecordResults(announced));
    QVERIFY(!game.State.TurnPending);
    QVERIFY(announced.isEmpty());
    QCOMPARE(game.State.Result, grNone);
  }

  // A red piece, a prepared position, then board clicks: where does the piece end up?
  void boardClicks_data() {
    QTest::addColumn<int>("picture");     // selected picture, 0 for none
    QTest::addColumn<TSquare>("placeAt"); // the picture put here first, {0,0}: start square
    QTest::addColumn<TSquare>("takenAt"); // square given to a green piece first, {0,0}: none
    QTest::addColumn<QList<QPoint>>("clicks");
    QTest::addColumn<TSquare>("endsOn"); // the selected piece's square at the end

    const QPoint to86 = SquareCentre(8, 6);
    QTest::newRow("move to a target")
        << 14 << TSquare{} << TSquare{} << QList<QPoint>{to86} << TSquare{8, 6};
    QTest::newRow("second click finds the targets used up")
        << 14 << TSquare{} << TSquare{} << QList<QPoint>{to86, SquareCentre(7, 4)} << TSquare{8, 6};
    QTest::newRow("square that is no target uses the targets up")
        << 14 << TSquare{} << TSquare{} << QList<QPoint>{SquareCentre(9, 6), to86} << TSquare{9, 8};
    QTest::newRow("seam click keeps the targets")
        << 14 << TSquare{} << TSquare{} << QList<QPoint>{QPoint(299, 240), to86} << TSquare{8, 6};
    QTest::newRow("margin click keeps the targets")
        << 14 << TSquare{} << TSquare{} << QList<QPoint>{QPoint(430, 240), to86} << TSquare{8, 6};
    QTest::newRow("target held by a green piece")
        << 14 << TSquare{} << TSquare{8, 6} << QList<QPoint>{to86} << TSquare{9, 8};
    QTest::newRow("target blocked")
        << 14 << TSquare{9, 7} << TSquare{} << QList<QPoint>{SquareCentre(8, 5)} << TSquare{9, 7};
    QTest::newRow("target held by red, through the uncovered strip")
        << 17 << TSquare{} << TSquare{} << QList<QPoint>{QPoint(416, 280)} << TSquare{9, 9};
    QTest::newRow("twelve squares on is not a move across the edge")
        << 14 << TSquare{2, 5} << TSquare{} << QList<QPoint>{SquareCentre(10, 3)} << TSquare{2, 5};
    QTest::newRow("sideways knight step near the edge")
        << 14 << TSquare{2, 7} << TSquare{} << QList<QPoint>{SquareCentre(4, 6)} << TSquare{4, 6};
    QTest::newRow("nothing selected")
        << 0 << TSquare{} << TSquare{} << QList<QPoint>{to86} << TSquare{9, 8};
  }

  void boardClicks() {
    QFETCH(int, picture);
    QFETCH(TSquare, placeAt);
    QFETCH(TSquare, takenAt);
    QFETCH(QList<QPoint>, clicks);
    QFETCH(TSquare, endsOn);
    TGame game = StartedGame();
    if (placeAt.X != 0) {
      game.Board.Owner[placeAt.X][placeAt.Y] = coEmpty; // a green piece may have stood there
      PlaceRed(game, 14, placeAt);
    }
    if (takenAt.X != 0) {
      game.Board.Owner[takenAt.X][takenAt.Y] = coGreen;
      game.Board.PieceId[takenAt.X][takenAt.Y] = 13;
    }
    if (picture != 0)
      ClickRedPiece(game, picture - 13);
    const TGameBoard before = game.Board;
    const int piece = picture != 0 ? picture : 14;
    const TSquare start = PictureSquare(game, piece);
    for (const QPoint &click : clicks) {
      game.State.TurnPending = false;
      ClickBoardAt(game, click);
      QVERIFY(game.State.TurnPending); // every board click hands the turn on
    }
    QCOMPARE(game.State.MoveCounter, clicks.size());
    QCOMPARE(PictureSquare(game, piece), endsOn);
    if (endsOn == start) {
      QCOMPARE(game.Board, before);
    } else {
      QCOMPARE(game.Board.Owner[endsOn.X][endsOn.Y], int(coRed));
      QCOMPARE(game.Board.PieceId[endsOn.X][endsOn.Y], piece - 13);
      QCOMPARE(game.Board.Owner[start.X][start.Y], int(coEmpty));
      QCOMPARE(game.Board.PieceId[start.X][start.Y], 0);
    }
  }

  void reselectAndNewGame() {
    TGame game = StartedGame();
    ClickRedPiece(game, 7);
    ClickRedPiece(game, 10);
    QCOMPARE(game.State.SelectedRed, 10);
    QCOMPARE(game.State.KnightTargets[1], (TSquare{8, 9})); // from (9,11)
    QCOMPARE(game.State.KnightTargets[3], (TSquare{7, 10}));

    // A new game empties the targets: a click on a former target moves nothing but counts.
    ClickRedPiece(game, 1);
    NewGame(game);
    const QPoint c = SquareCentre(8, 6);
    ClickBoardAt(game, c);
    QCOMPARE(game.Board.Owner[8][6], int(coEmpty));
    QCOMPARE(game.Pictures[14], (TPictureData{308, 294, true}));
    QCOMPARE(game.State.MoveCounter, 1);
    QVERIFY(game.State.TurnPending);
  }

  // A board click that locates no square on the board (the mapping found none, or a square
  // off the board was handed in) moves nothing and keeps the targets, yet counts and gives the
  // computer its turn; the next click on a target moves the piece.
  void clickOnNoSquare_data() {
    QTest::addColumn<bool>("none");
    QTest::addColumn<TSquare>("square");
    QTest::newRow("no square") << true << TSquare{};
    QTest::newRow("ring cell (8,1)") << false << TSquare{8, 1};
    QTest::newRow("ring cell (12,6)") << false << TSquare{12, 6};
    QTest::newRow("grid corner (0,0)") << false << TSquare{0, 0};
    QTest::newRow("outside the grids") << false << TSquare{-3, 40};
  }

  void clickOnNoSquare() {
    QFETCH(bool, none);
    QFETCH(TSquare, square);
    TGame game = StartedGame();
    ClickRedPiece(game, 1);
    const TGame before = game;
    ClickBoard(game, none ? std::nullopt : std::optional<TSquare>(square));
    QCOMPARE(game.Board, before.Board);
    QCOMPARE(game.Pictures, before.Pictures);
    QCOMPARE(game.State.LocatedSquare, before.State.LocatedSquare);
    QVERIFY(game.State.HasKnightTargets);
    QCOMPARE(game.State.KnightDirection, 0);
    QCOMPARE(game.State.MoveCounter, 1);
    QVERIFY(game.State.TurnPending);

    ClickBoard(game, TSquare{8, 6});
    QCOMPARE(game.Pictures[14], (TPictureData{268, 214, true}));
    QCOMPARE(game.State.MoveCounter, 2);
  }

  // Only red pieces 1..12 can be clicked: another number selects nothing.
  void clickRedPieceOutOfRange_data() {
    QTest::addColumn<int>("pieceNo");
    QTest::newRow("0") << 0;
    QTest::newRow("13") << 13;
    QTest::newRow("-1") << -1;
  }

  void clickRedPieceOutOfRange() {
    QFETCH(int, pieceNo);
    TGame game = StartedGame();
    const TGame before = game;
    ClickRedPiece(game, pieceNo);
    QCOMPARE(game.State, before.State);
    QCOMPARE(game.Board, before.Board);
  }

  // Idle board clicks with the red corner full: the loss comes with the eleventh.
  void lossAfterElevenIdleClicks_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<TGameResult>>("results");
    QTest::newRow("ten") << 10 << QList<TGameResult>{};
    QTest::newRow("eleven") << 11 << QList<TGameResult>{grLoss};
    QTest::newRow("fifteen") << 15 << QList<TGameResult>{grLoss};
  }

  void lossAfterElevenIdleClicks() {
    QFETCH(int, clicks);
    QFETCH(QList<TGameResult>, results);
    TGame game = StartedGame();
    QList<TGameResult> announced;
    for (int i = 1; i <= clicks; ++i) {
      ClickBoardAt(game, 5, 5); // the margin: no square, no move
      PlayComputerTurn(game, RecordResults(announced));
      if (i == 10)
        QCOMPARE(announced, QList<TGameResult>{});
      if (i == 11)
        QCOMPARE(announced, results);
    }
    QCOMPARE(announced, results);
    QCOMPARE(game.State.Result, results.isEmpty() ? grNone : results.front());
    QCOMPARE(game.State.LossCount, results.size());
    QCOMPARE(game.State.GameOver, !results.isEmpty());
    QCOMPARE(game.State.WinCount + game.State.DrawCount, 0);
  }

  void gameEnd_data() {
    QTest::addColumn<int>("arrivals");
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("moveCounter");
    QTest::addColumn<TGameResult>("result");
    QTest::addColumn<QList<int>>("counts"); // wins, losses, draws
    QTest::newRow("win") << 12 << 11 << 40 << grWin << QList<int>{1, 0, 0};
    QTest::newRow("win early") << 12 << 0 << 3 << grWin << QList<int>{1, 0, 0};
    QTest::newRow("draw") << 12 << 12 << 40 << grDraw << QList<int>{0, 0, 1};
    QTest::newRow("draw before eleven clicks") << 12 << 12 << 2 << grDraw << QList<int>{0, 0, 1};
    QTest::newRow("loss") << 11 << 12 << 11 << grLoss << QList<int>{0, 1, 0};
    QTest::newRow("no loss at ten clicks") << 11 << 12 << 10 << grNone << QList<int>{0, 0, 0};
    QTest::newRow("running") << 11 << 11 << 60 << grNone << QList<int>{0, 0, 0};
  }

  void gameEnd() {
    QFETCH(int, arrivals);
    QFETCH(int, filled);
    QFETCH(int, moveCounter);
    QFETCH(TGameResult, result);
    QFETCH(QList<int>, counts);
    TGame game = StartedGame();
    SetCorners(game, arrivals, filled);
    game.State.MoveCounter = moveCounter;
    const TGameBoard board = game.Board;
    QCOMPARE(CheckGameEnd(game), result);
    QCOMPARE(game.State.Result, result);
    QCOMPARE((QList<int>{game.State.WinCount, game.State.LossCount, game.State.DrawCount}), counts);
    QCOMPARE(game.State.GameOver, result != grNone);
    QCOMPARE(game.Board, board); // the test only reads the board

    // A decided game records nothing more, whatever the position becomes.
    SetCorners(game, 12, 12);
    const TGameResult second = CheckGameEnd(game);
    SetCorners(game, 11, 12);
    game.State.MoveCounter = 50;
    const TGameResult third = CheckGameEnd(game);
    if (result != grNone) {
      QCOMPARE(second, grNone);
      QCOMPARE(third, grNone);
      QCOMPARE(game.State.Result, result);
      QCOMPARE((QList<int>{game.State.WinCount, game.State.LossCount, game.State.DrawCount}),
               counts);
      // The next game makes the test live again; the counters stay.
      NewGame(game);
      QCOMPARE(game.State.Result, grNone);
      SetCorners(game, 12, 5);
      QCOMPARE(CheckGameEnd(game), grWin);
      QCOMPARE(game.State.Result, grWin);
      QCOMPARE(game.State.WinCount, counts[0] + 1);
      QCOMPARE(game.State.LossCount + game.State.DrawCount, counts[1] + counts[2]);
    }
  }

  // What the window sees of a turn that decides the game: first the moved pieces with no result
  // yet, then the result once, before the obstacles step; later turns announce nothing.
  void turnEventsInOrder() {
    TGame game = StartedGame();
    SetUsualMode(game, false);
    game.State.MoveCounter = 40;
    ClickBoardAt(game, 5, 5); // idle: the red corner stays full, a loss
    const TPictureData piece12 = game.Pictures[12];
    QStringList seen;
    TTurnEvents events;
    events.OnMove = [&] {
      seen << QStringLiteral("move");
      QVERIFY(game.Pictures[12] != piece12); // the first turn moves piece 12
      QCOMPARE(game.State.Result, grNone);
      QVERIFY(!game.Pictures[kColumnObstaclePicture].Visible);
    };
    events.OnGameOver = [&](TGameResult result) {
      seen << QStringLiteral("result %1").arg(result);
      QCOMPARE(result, grLoss);
      QCOMPARE(game.State.Result, grLoss);
      QCOMPARE(game.State.LossCount, 1);
      QVERIFY(!game.Pictures[kColumnObstaclePicture].Visible);
      QVERIFY(!game.Pictures[kRowObstaclePicture].Visible);
    };
    PlayComputerTurn(game, events);
    QCOMPARE(seen, (QStringList{"move", QStringLiteral("result %1").arg(grLoss)}));
    QVERIFY(game.Pictures[kColumnObstaclePicture].Visible);
    QVERIFY(game.Pictures[kRowObstaclePicture].Visible);

    seen.clear();
    ClickBoardAt(game, 5, 5);
    events.OnMove = [&] { seen << QStringLiteral("move"); };
    PlayComputerTurn(game, events);
    QCOMPARE(seen, QStringList{"move"});
    QCOMPARE(game.State.LossCount, 1);
  }

  void obstaclesAppear_data() {
    QTest::addColumn<bool>("usual");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("shown");
    QTest::newRow("obstacle mode, 30 clicks") << false << 30 << false;
    QTest::newRow("obstacle mode, 31 clicks") << false << 31 << true;
    QTest::newRow("usual mode, 60 clicks") << true << 60 << false;
  }

  void obstaclesAppear() {
    QFETCH(bool, usual);
    QFETCH(int, clicks);
    QFETCH(bool, shown);
    TGame game = StartedGame();
    SetUsualMode(game, usual);
    for (int i = 0; i < clicks; ++i) {
      ClickBoardAt(game, 5, 5);
      PlayComputerTurn(game);
    }
    QCOMPARE(game.Pictures[26].Visible, shown);
    QCOMPARE(game.Pictures[27].Visible, shown);
    if (shown) {
      QCOMPARE(game.Pictures[26], (TPictureData{148, 54, true}));
      QCOMPARE(game.Pictures[27], (TPictureData{28, 214, true}));
      QCOMPARE(game.Board.PieceId[5][2], ObstacleMark);
      QCOMPARE(game.Board.PieceId[2][6], ObstacleMark);
      QCOMPARE(game.Board.Owner[5][2], int(coEmpty));
    } else {
      QCOMPARE(game.Pictures[26], (TPictureData{352, 96, false}));
      QCOMPARE(game.State.ColumnObstacleStep, 0);
      QCOMPARE(game.State.RowObstacleStep, 0);
    }
  }

  void obstacleCycles() {
    TGame game = StartedGame();
    const TSquare column[] = {{5, 2}, {5, 3}, {5, 4}, {5, 5}};
    const TSquare row[] = {{2, 6}, {3, 6}, {4, 6}, {5, 6}};
    for (int call = 0; call < 6; ++call) {
      StepObstacles(game);
      const TSquare c = column[call % 4];
      const TSquare r = row[call % 4];
      QCOMPARE(game.Pictures[26], (TPictureData{PictureLeft(c.X), PictureTop(c.Y), true}));
      QCOMPARE(game.Pictures[27], (TPictureData{PictureLeft(r.X), PictureTop(r.Y), true}));
      QCOMPARE(game.State.ColumnObstacleStep, (call + 1) % 4);
      QCOMPARE(game.State.RowObstacleStep, (call + 1) % 4);
      for (int k = 0; k < 4; ++k) {
        QCOMPARE(game.Board.PieceId[column[k].X][column[k].Y], k == call % 4 ? ObstacleMark : 0);
        QCOMPARE(game.Board.PieceId[row[k].X][row[k].Y], k == call % 4 ? ObstacleMark : 0);
      }
    }
  }

  void obstacleWaitsBehindPiece() {
    TGame game = StartedGame();
    game.Board.Owner[5][2] = coGreen;
    game.Board.PieceId[5][2] = 3;
    game.Board.Owner[5][6] = coGreen;
    game.Board.PieceId[5][6] = 12;
    StepObstacles(game);
    // The column obstacle is shown at its design place, on no square, and waits.
    QCOMPARE(game.Pictures[26], (TPictureData{352, 96, true}));
    QCOMPARE(game.State.ColumnObstacleStep, 0);
    QCOMPARE(game.Board.PieceId[5][2], 3);
    // The row obstacle steps onto (2,6); the piece on (5,6) keeps its number.
    QCOMPARE(game.Pictures[27], (TPictureData{28, 214, true}));
    QCOMPARE(game.Board.PieceId[5][6], 12);
    StepObstacles(game);
    QCOMPARE(game.Pictures[26], (TPictureData{352, 96, true}));

    // The square clears: the obstacle steps on.
    game.Board.Owner[5][2] = coEmpty;
    game.Board.PieceId[5][2] = 0;
    StepObstacles(game);
    QCOMPARE(game.Pictures[26], (TPictureData{148, 54, true}));
    QCOMPARE(game.Board.PieceId[5][2], ObstacleMark);

    // A green piece moves onto the obstacle's square; the obstacle leaves, the number stays.
    game.Board.Owner[5][2] = coGreen;
    game.Board.PieceId[5][2] = 4;
    StepObstacles(game);
    QCOMPARE(game.Board.PieceId[5][2], 4);
    QCOMPARE(game.Board.PieceId[5][3], ObstacleMark);

    // A red piece that has moved blocks the obstacle too; the row obstacle waits before (5,6).
    QCOMPARE(game.State.RowObstacleStep, 3);
    game.Board.Owner[4][6] = coEmpty;
    PlaceRed(game, 14, {5, 6});
    const TPictureData rowBefore = game.Pictures[27];
    StepObstacles(game);
    QCOMPARE(game.Pictures[27], rowBefore);
    QCOMPARE(game.State.RowObstacleStep, 3);
  }

  // The opponent moves green pieces on every turn here, so the squares the obstacles step onto
  // are ones no green piece can reach in the first few turns of a game.
  void modeSwitchAndNewGame() {
    TGame game = StartedGame();
    SetUsualMode(game, false);
    game.State.MoveCounter = 31;
    PlayComputerTurn(game);
    QCOMPARE(game.Pictures[26], (TPictureData{148, 54, true}));
    QCOMPARE(game.Pictures[27], (TPictureData{28, 214, true}));

    // Usual mode: the obstacles stay where they are, visible, marks kept.
    SetUsualMode(game, true);
    for (int i = 0; i < 3; ++i) {
      ClickBoardAt(game, 5, 5);
      PlayComputerTurn(game);
    }
    QCOMPARE(game.Pictures[26], (TPictureData{148, 54, true}));
    QCOMPARE(game.Pictures[27], (TPictureData{28, 214, true}));
    QCOMPARE(game.Board.PieceId[5][2], ObstacleMark);
    QCOMPARE(game.Board.PieceId[2][6], ObstacleMark);
    QCOMPARE(game.State.ColumnObstacleStep, 1);
    QCOMPARE(game.State.RowObstacleStep, 1);

    // Back to Obstacle mode: they walk on at the next turn.
    SetUsualMode(game, false);
    ClickBoardAt(game, 5, 5);
    PlayComputerTurn(game);
    QCOMPARE(game.Pictures[26], (TPictureData{148, 94, true}));
    QCOMPARE(game.Board.PieceId[5][2], 0);
    QCOMPARE(game.Board.PieceId[5][3], ObstacleMark);
    // Let the row obstacle stand before its last square of the cycle when the game ends.
    game.State.RowObstacleStep = 3;

    // A new game hides both and clears their marks; the row obstacle carries on in its cycle.
    NewGame(game);
    QVERIFY(!game.State.UsualMode);
    QVERIFY(!game.Pictures[26].Visible);
    QVERIFY(!game.Pictures[27].Visible);
    for (int x = 2; x <= 11; ++x)
      for (int y = 2; y <= 11; ++y)
        QVERIFY(game.Board.PieceId[x][y] != ObstacleMark);
    QCOMPARE(game.State.ColumnObstacleStep, 0);
    QCOMPARE(game.State.RowObstacleStep, 3);
    TGame stepped = game;
    StepObstacles(stepped);
    QCOMPARE(stepped.Pictures[26], (TPictureData{148, 54, true}));
    QCOMPARE(stepped.Pictures[27], (TPictureData{148, 214, true}));
    QCOMPARE(stepped.Board.PieceId[5][6], ObstacleMark);
    QCOMPARE(stepped.State.RowObstacleStep, 0);

    // In the new game they come back only after 30 more board clicks.
    for (int i = 0; i < 30; ++i) {
      ClickBoardAt(game, 5, 5);
      PlayComputerTurn(game);
    }
    QVERIFY(!game.Pictures[26].Visible);
    QVERIFY(!game.Pictures[27].Visible);
    ClickBoardAt(game, 5, 5);
    PlayComputerTurn(game);
    QCOMPARE(game.Pictures[26], (TPictureData{148, 54, true}));
    QVERIFY(game.Pictures[27].Visible);
  }

  void colourScheme() {
    TGame game = StartedGame();
    ClickRedPiece(game, 1);
    ClickBoardAt(game, 280, 200);
    const TGame before = game;
    SetColourScheme(game, 3);
    QCOMPARE(game.State.ColourScheme, 3);
    QCOMPARE(game.State.BoardPaints, before.State.BoardPaints + 1);
    QCOMPARE(game.Board, before.Board);
    QCOMPARE(game.Pictures, before.Pictures);
    NewGame(game);
    QCOMPARE(game.State.ColourScheme, 3);
    QCOMPARE(game.State.BoardPaints, before.State.BoardPaints + 2);
  }

  void firstActivationOnly() {
    TGame game;
    QVERIFY(!game.State.GameStarted);
    ActivateGame(game);
    QVERIFY(game.State.GameStarted);
    ClickRedPiece(game, 1);
    ClickBoardAt(game, 280, 200);
    QCOMPARE(game.Board.Owner[8][6], int(coRed));
    const TGameBoard played = game.Board;
    ActivateGame(game);
    QCOMPARE(game.Board, played);
    QCOMPARE(game.State.MoveCounter, 1);
  }
};

QTEST_GUILESS_MAIN(TstGameBoard)
#include "tst_game_board.moc"
