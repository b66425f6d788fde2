// The computer's turn on chosen positions: the advance rotation and its options, the corner
// fill and the corner jump, the maneuver rules and their routes, and the moves the opponent
// refuses because their square is taken.

#include "game/game.h"
#include "game/opponent/opponent.h"
#include "game/opponent/opponent_tables.h"
#include "tests/support/opponent_fixture.h"

#include <QList>
#include <QPoint>
#include <QTest>

#include <cstdlib>

using namespace kel;
using namespace kel::test;

namespace {

// A move expected in one turn: the piece on From goes to To, played by the given stage.
struct TExpectedTurn {
  // Squares are column and row. In a turn where nothing is played both points stay (0, 0), which
  // is not a playing square.
  QPoint From;
  QPoint To;
  // The meaning of Number depends on the stage: the piece for osAdvance, the rule for osManeuver,
  // the route for osRoute, and 0 for osNone.
  TOpponentStage Stage;
  int Number;
};

} // namespace

// Lets QFETCH carry these types through the test table. The macro has to stand at global scope, so
// it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(TExpectedTurn)
Q_DECLARE_METATYPE(QList<TExpectedTurn>)

class TOpponentTest : public QObject {
  Q_OBJECT

private:
  // The piece of the given square must have moved to `to`, picture and grids alike.
  static void VerifyPieceAt(const TGame &game, int piece, QPoint to) {
    // A piece's place is kept three times, as picture, owner and piece number, and a move has to
    // change all of them. A failed QCOMPARE leaves only this helper: the calling test is marked as
    // failed but runs on.
    QCOMPARE(GreenSquare(game, piece), to);
    QCOMPARE(game.Board.Owner[to.x()][to.y()], int(coGreen));
    QCOMPARE(game.Board.PieceId[to.x()][to.y()], piece);
  }

  // A start position with one board click on the margin, answered by the computer. The window
  // maps the click's point to the square under it: none there.
  static void ClickMarginAndAnswer(TGame &game) {
    ClickBoard(game, LocateSquare(game.Board, 5, 5));
    // The click moves no red piece, yet it must hand over the turn; otherwise the call below would
    // have nothing to answer.
    QVERIFY(game.State.TurnPending);
    PlayComputerTurn(game);
  }

  // One distance must be 1 and the other 2. From (10,8) to (9,10), for instance, they are 1 and 2.
  static bool IsKnightStep(TSquare from, TSquare to) {
    const int dx = std::abs(to.X - from.X);
    const int dy = std::abs(to.Y - from.Y);
    return (dx == 1 && dy == 2) || (dx == 2 && dy == 1);
  }

private slots:
  // Every table move is a knight step; a rule moves a piece from one of its green squares, and
  // the route it starts goes on from where the rule left that piece (route 14 alone moves the
  // rule's other piece); a route's second step starts where its first one ended.
  void tablesHoldTogether() {
    using namespace kel::opponent;
    for (const TCornerFillMove &fill : CornerFillMoves)
      QVERIFY2(IsKnightStep(fill.Move.From, fill.Move.To), qPrintable(QString::number(fill.No)));
    for (const TManeuverRoute &route : ManeuverRoutes) {
      // StepCount tells how many entries of Steps count, so the loop stops there. For a route of
      // two steps the squares must join up, as in route 2: (8,9) to (9,7), then (9,7) to (7,8).
      for (int k = 0; k < route.StepCount; ++k)
        QVERIFY(IsKnightStep(route.Steps[k].From, route.Steps[k].To));
      if (route.StepCount == 2)
        QCOMPARE(route.Steps[1].From, route.Steps[0].To);
    }
    for (int i = 0; i < int(ManeuverRules.size()); ++i) {
      const TManeuverRule &rule = ManeuverRules[std::size_t(i)];
      const QByteArray name = "rule " + QByteArray::number(rule.No);
      // The numbers have to run from 1 without a gap, in table order, so that a number reported in
      // LastNumber leads straight to its row.
      QCOMPARE(rule.No, i + 1);
      QVERIFY2(IsKnightStep(rule.Move.From, rule.Move.To), name);
      QVERIFY2(rule.Move.From == rule.Green[0] || rule.Move.From == rule.Green[1], name);
      // Route 0 stands for a rule that starts no route. It has to be left out here, since the
      // index below would become -1.
      if (rule.Route == 0)
        continue;
      // Route and RouteStep count from 1, the arrays from 0. Rule 24 names route 2, step 2, which
      // starts on (9,7), just where the rule's own move ends.
      const TSquare next = ManeuverRoutes[rule.Route - 1].Steps[rule.RouteStep - 1].From;
      // Rule 26 shows the exception: it moves (9,9) to (11,8), and route 14 then brings the other
      // piece from (8,11) to the square left free.
      const TSquare expected = rule.Route == 14 ? rule.Green[0] : rule.Move.To;
      QVERIFY2(next == expected, name);
    }
  }

  void firstTurnsOfAGame() {
    TGame game;
    ActivateGame(game);
    ClickMarginAndAnswer(game);
    // The square left behind must lose both its owner and its piece number; a number left there
    // would point to a piece that has gone.
    QCOMPARE(game.Board.Owner[3][5], int(coEmpty));
    QCOMPARE(game.Board.PieceId[3][5], 0);
    VerifyPieceAt(game, 12, {5, 6});
    // A square is 40 pixels wide and high. The step from (3,5) to (5,6) is two columns and one
    // row, hence 80 and 40.
    QCOMPARE(game.Pictures[12].Left, 68 + 80);
    QCOMPARE(game.Pictures[12].Top, 174 + 40);
    // PieceCounter and the piece tried last add up to 15: 3 after piece 12, 4 after piece 11. The
    // next try raises the counter first and takes its piece from the new value.
    QCOMPARE(game.Opponent.PieceCounter, 3);
    QCOMPARE(game.Opponent.LastStage, osAdvance);
    QCOMPARE(game.Opponent.GreenShiftX, 0);
    QCOMPARE(game.Opponent.GreenShiftY, 0);

    ClickMarginAndAnswer(game);
    QCOMPARE(game.Board.Owner[2][5], int(coEmpty));
    VerifyPieceAt(game, 11, {4, 6});
    QCOMPARE(game.Pictures[11].Left, 28 + 80);
    QCOMPARE(game.Pictures[11].Top, 174 + 40);
    QCOMPARE(game.Opponent.PieceCounter, 4);
    QCOMPARE(PositionFault(game), QString());
  }

  void greenMoveReplacesAnObstacleMark() {
    TGame game;
    ActivateGame(game);
    // Only PieceId gets the mark; the owner of (5,6) is not changed. The move must go there all
    // the same and overwrite the mark with the piece's number.
    game.Board.PieceId[5][6] = ObstacleMark;
    ClickMarginAndAnswer(game);
    VerifyPieceAt(game, 12, {5, 6});
  }

  // Each row puts piece 12 on one square and tells where a single try takes it. Where the piece
  // stands decides which forward step is tried first, so the rows come in pairs: a free first
  // choice, then the same square with that choice taken.
  void advanceOptions_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QList<QPoint>>("taken");
    QTest::addColumn<QPoint>("to"); // (0, 0): the piece stays

    QTest::newRow("start square (3,2): option 3")
        << QPoint(3, 2) << QList<QPoint>{} << QPoint(5, 3);
    QTest::newRow("left and low: (+2,+1) first") << QPoint(4, 7) << QList<QPoint>{} << QPoint(6, 8);
    QTest::newRow("left and low: (+1,+2) next")
        << QPoint(4, 7) << QList<QPoint>{{6, 8}} << QPoint(5, 9);
    // On this side the order is turned round: from (7,5) the step to (8,7) comes first and (9,6)
    // is the second choice.
    QTest::newRow("right and high: (+1,+2) before (+2,+1)")
        << QPoint(7, 5) << QList<QPoint>{} << QPoint(8, 7);
    QTest::newRow("right and high: (+2,+1) next")
        << QPoint(7, 5) << QList<QPoint>{{8, 7}} << QPoint(9, 6);
    QTest::newRow("elsewhere: (+2,+1) first") << QPoint(7, 7) << QList<QPoint>{} << QPoint(9, 8);
    QTest::newRow("elsewhere: (+1,+2) next")
        << QPoint(7, 7) << QList<QPoint>{{9, 8}} << QPoint(8, 9);
    QTest::newRow("blocked square is taken") << QPoint(3, 7) << QList<QPoint>{} << QPoint(4, 9);
    // From row 11 both forward steps would leave the board, to rows 12 and 13. Option 5 goes two
    // columns right and one row back up.
    QTest::newRow("bottom edge: option 5") << QPoint(4, 11) << QList<QPoint>{} << QPoint(6, 10);
    QTest::newRow("bottom rows: option 5 after both forward steps")
        << QPoint(4, 10) << QList<QPoint>{{6, 11}} << QPoint(6, 9);
    // The step two right and one up would lead to (9,10), but from column 7 on option 5 is closed,
    // so the piece stays.
    QTest::newRow("option 5 only left of column 7") << QPoint(7, 11) << QList<QPoint>{} << QPoint();
    // From column 11 neither forward step has a column to go to. Option 6 goes one column back and
    // two rows down, here to (10,5).
    QTest::newRow("right edge: option 6") << QPoint(11, 3) << QList<QPoint>{} << QPoint(10, 5);
    QTest::newRow("option 6 only above row 5") << QPoint(11, 5) << QList<QPoint>{} << QPoint();
    // Two taken squares are enough to hold the piece, because options 5 and 6 are not open from
    // the middle of the board.
    QTest::newRow("every target taken")
        << QPoint(7, 7) << QList<QPoint>{{9, 8}, {8, 9}} << QPoint();
  }

  void advanceOptions() {
    QFETCH(QPoint, from);
    QFETCH(QList<QPoint>, taken);
    QFETCH(QPoint, to);
    TGame game = MakePosition(coEmpty, {{12, from.x(), from.y()}});
    for (const QPoint &square : taken)
      game.Board.Owner[square.x()][square.y()] = coRed;
    const TGame before = game;

    TryNextGreenPiece(game); // the first try of a game is piece 12
    // The try is counted whether or not the piece can move, so these checks stand before the two
    // outcomes part.
    QCOMPARE(game.Opponent.PieceCounter, 3);
    QCOMPARE(game.Opponent.TryCount, 1);
    QCOMPARE(game.Opponent.GreenShiftX, 0);
    QCOMPARE(game.Opponent.GreenShiftY, 0);
    // QPoint::isNull() is true for (0, 0), the table's sign for a piece that stays. The board must
    // then be the same as before, square by square.
    if (to.isNull()) {
      QVERIFY(!game.Opponent.GreenMoveMade);
      QVERIFY(game.Board == before.Board);
      QCOMPARE(GreenSquare(game, 12), from);
      return;
    }
    QVERIFY(game.Opponent.GreenMoveMade);
    QCOMPARE(game.Board.Owner[from.x()][from.y()], int(coEmpty));
    QCOMPARE(game.Board.PieceId[from.x()][from.y()], 0);
    VerifyPieceAt(game, 12, to);
  }

  void rotationWrapsFromPieceTwoToThirteen() {
    TGame game = MakePosition(coEmpty, {{13, 2, 2}, {2, 6, 2}});
    // The try raises 12 to 13, and 15 - 13 gives piece 2. The counter does not go past 13: the
    // next try sets it back to 2, which is piece 13.
    game.Opponent.PieceCounter = 12; // the next try is piece 2
    TryNextGreenPiece(game);
    QCOMPARE(game.Opponent.PieceCounter, 13);
    VerifyPieceAt(game, 2, {7, 4});
    // Cleared by hand because both tries are called directly here and not as part of a turn.
    game.Opponent.GreenMoveMade = false;
    TryNextGreenPiece(game);
    QCOMPARE(game.Opponent.PieceCounter, 2);
    VerifyPieceAt(game, 13, {4, 3});
  }

  void turnGoesOnFromThePieceAfterTheLastTried() {
    // Pieces 12 and 11 are stuck, so the first turn moves 10 and the next one starts at 9.
    TGame game =
        MakePosition(coRed, {{12, 2, 2}, {11, 3, 2}, {10, 4, 2}, {9, 5, 2}}, {{6, 3}, {7, 3}});
    // Pieces 12 and 11 find both forward squares red: (4,3) and (3,4), then (5,3) and (4,4). Piece
    // 10 reaches (6,3), so the turn takes three tries and leaves the counter at 5.
    PlayTurn(game);
    QCOMPARE(game.Opponent.LastNumber, 10);
    QCOMPARE(game.Opponent.PieceCounter, 5);
    QCOMPARE(game.Opponent.TryCount, 3);
    VerifyPieceAt(game, 10, {6, 3});
    PlayTurn(game);
    QCOMPARE(game.Opponent.LastNumber, 9);
    VerifyPieceAt(game, 9, {7, 3});
    // The number of tries starts anew with the turn, while the counter carries on from the turn
    // before.
    QCOMPARE(game.Opponent.TryCount, 1);
  }

  void thirteenTriesThenCornerFill() {
    // Eleven pieces locked in the green corner of a crowded board, one on (10,8) that cannot
    // advance but can fill (9,10): the advance stage gives up after thirteen tries.
    TGame game = MakePosition(coRed,
                              {{2, 2, 2},
                               {3, 3, 2},
                               {4, 4, 2},
                               {5, 2, 3},
                               {6, 3, 3},
                               {7, 10, 8},
                               {8, 2, 4},
                               {9, 3, 4},
                               {10, 4, 4},
                               {11, 2, 5},
                               {12, 3, 5},
                               {13, 4, 5}},
                              {{9, 10}});
    // The tries run through the counter values 7 to 13 and then 2 to 7. That is seven and six,
    // thirteen in all, so piece 8 is tried both first and last, and the counter ends at 7.
    game.Opponent.PieceCounter = 6;
    PlayTurn(game);
    QCOMPARE(game.Opponent.TryCount, 13);
    QCOMPARE(game.Opponent.PieceCounter, 7);
    QCOMPARE(game.Opponent.LastStage, osCornerFill);
    // Piece 7 on (10,8) has two fill moves. Number 7 goes to (11,10), which is red here, so number
    // 8 to the free (9,10) is played.
    QCOMPARE(game.Opponent.LastNumber, 8);
    VerifyPieceAt(game, 7, {9, 10});
    QCOMPARE(game.Opponent.GreenShiftX, 0);
    QCOMPARE(game.Opponent.GreenShiftY, 0);
  }

  // Fill moves are looked through in the order of their numbers, and the first one with a green
  // piece on its start and a free target is played. The squares in "taken" are given to red.
  void cornerFill_data() {
    QTest::addColumn<QList<QPoint>>("greens");
    QTest::addColumn<QList<QPoint>>("taken");
    QTest::addColumn<int>("moveNo"); // 0: nothing moves
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");

    // Both pieces could move, and move 1 wins by its number alone.
    QTest::newRow("(9,10) before (10,9)") << QList<QPoint>{{9, 10}, {10, 9}} << QList<QPoint>{} << 1
                                          << QPoint(9, 10) << QPoint(11, 11);
    QTest::newRow("taken target skips to a later move")
        << QList<QPoint>{{9, 10}, {10, 9}} << QList<QPoint>{{11, 11}} << 9 << QPoint(10, 9)
        << QPoint(9, 11);
    QTest::newRow("(10,8) to (11,10) before (9,10)")
        << QList<QPoint>{{10, 8}} << QList<QPoint>{} << 7 << QPoint(10, 8) << QPoint(11, 10);
    QTest::newRow("last move") << QList<QPoint>{{7, 11}} << QList<QPoint>{} << 17 << QPoint(7, 11)
                               << QPoint(9, 10);
    // The target (11,11) is free, so only the owner of (9,10) can stop move 1. It shows that an
    // occupied start square is not enough.
    QTest::newRow("a red piece is not moved")
        << QList<QPoint>{} << QList<QPoint>{{9, 10}} << 0 << QPoint() << QPoint();
    QTest::newRow("nothing to fill")
        << QList<QPoint>{{8, 8}} << QList<QPoint>{} << 0 << QPoint() << QPoint();
  }

  void cornerFill() {
    QFETCH(QList<QPoint>, greens);
    QFETCH(QList<QPoint>, taken);
    QFETCH(int, moveNo);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    TGame game = MakePosition(coEmpty, {});
    PlaceGreens(game, greens);
    SetOwners(game, taken, coRed);
    const TGame before = game;

    // The stage is called directly, so no advance can come before it and use up the turn.
    FillRedCorner(game);
    QCOMPARE(game.Opponent.GreenShiftX, 0);
    QCOMPARE(game.Opponent.GreenShiftY, 0);
    QCOMPARE(game.Opponent.GreenMoveMade, moveNo > 0);
    if (moveNo == 0) {
      QVERIFY(game.Board == before.Board);
      return;
    }
    QCOMPARE(game.Opponent.LastNumber, moveNo);
    // The number is read from the copy made before the move, because the start square no longer
    // holds it afterwards.
    const int moved = before.Board.PieceId[from.x()][from.y()];
    QCOMPARE(game.Board.Owner[from.x()][from.y()], int(coEmpty));
    VerifyPieceAt(game, moved, to);
  }

  // Lines A to D are reported as 1 to 4 and searched in that order. The corner meant here is
  // columns 9 to 11 and rows 8 to 11.
  void cornerJump_data() {
    QTest::addColumn<QList<QPoint>>("greens");
    QTest::addColumn<QList<QPoint>>("taken");
    QTest::addColumn<QPoint>("from"); // (0, 0): nothing moves
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("line");

    QTest::newRow("(7,6) ends lines A and C, (9,6) is on neither B nor D")
        << QList<QPoint>{{7, 6}, {9, 6}} << QList<QPoint>{} << QPoint() << QPoint() << 0;
    QTest::newRow("line A: (8,6) to (9,8)")
        << QList<QPoint>{{8, 6}} << QList<QPoint>{} << QPoint(8, 6) << QPoint(9, 8) << 1;
    QTest::newRow("line D: (8,10) up to (9,8)")
        << QList<QPoint>{{8, 10}} << QList<QPoint>{} << QPoint(8, 10) << QPoint(9, 8) << 4;
    // With (9,8) taken, both (10,9) and (10,11) are a knight step away from (8,10). The search
    // goes down a column before it takes the next one, so it meets (10,9) first.
    QTest::newRow("corner squares x outer, y inner")
        << QList<QPoint>{{8, 10}} << QList<QPoint>{{9, 8}} << QPoint(8, 10) << QPoint(10, 9) << 4;
    QTest::newRow("line B before line C")
        << QList<QPoint>{{7, 10}, {9, 7}} << QList<QPoint>{} << QPoint(9, 7) << QPoint(10, 9) << 2;
    // From (11,6) the only corner square in reach is (10,8), and it is red. The search must not
    // stop there: the piece on (8,7) still reaches (9,9).
    QTest::newRow("a line whose piece cannot jump gives way to the next line")
        << QList<QPoint>{{11, 6}, {8, 7}} << QList<QPoint>{{10, 8}, {9, 8}} << QPoint(8, 7)
        << QPoint(9, 9) << 2;
    // All twelve corner squares are red, so the piece has no target whatever line it stands on.
    QTest::newRow("corner full") << QList<QPoint>{{8, 6}}
                                 << QList<QPoint>{{9, 8},  {9, 9},  {9, 10},  {9, 11},
                                                  {10, 8}, {10, 9}, {10, 10}, {10, 11},
                                                  {11, 8}, {11, 9}, {11, 10}, {11, 11}}
                                 << QPoint() << QPoint() << 0;
  }

  void cornerJump() {
    QFETCH(QList<QPoint>, greens);
    QFETCH(QList<QPoint>, taken);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, line);
    TGame game = MakePosition(coEmpty, {});
    PlaceGreens(game, greens);
    SetOwners(game, taken, coRed);
    const TGame before = game;

    JumpIntoRedCorner(game);
    // A jump that finds no target must leave the pictures alone as well as the grids.
    if (from.isNull()) {
      QVERIFY(!game.Opponent.GreenMoveMade);
      QVERIFY(game.Board == before.Board);
      QVERIFY(game.Pictures == before.Pictures);
      return;
    }
    const int moved = before.Board.PieceId[from.x()][from.y()];
    QCOMPARE(game.Opponent.LastNumber, line);
    QCOMPARE(game.Board.Owner[from.x()][from.y()], int(coEmpty));
    VerifyPieceAt(game, moved, to);
    QCOMPARE(game.Pictures[moved].Left - before.Pictures[moved].Left, 40 * (to.x() - from.x()));
    QCOMPARE(game.Pictures[moved].Top - before.Pictures[moved].Top, 40 * (to.y() - from.y()));
  }

  // Whole turns on a crowded board: every square not named holds a red piece, so nothing can
  // advance, fill or jump unless the row says so, and the maneuver rules and routes decide.
  void maneuvers_data() {
    QTest::addColumn<QList<QPoint>>("greens");
    QTest::addColumn<QList<QPoint>>("free");
    QTest::addColumn<QList<TExpectedTurn>>("turns");

    // The third turn shows that route 1 is over after its one step: the piece on (10,8) finds no
    // further move and the turn passes with nothing played.
    QTest::newRow("rule 1 and route 1") << QList<QPoint>{{11, 7}} << QList<QPoint>{{10, 8}, {9, 6}}
                                        << QList<TExpectedTurn>{{{11, 7}, {9, 6}, osManeuver, 1},
                                                                {{9, 6}, {10, 8}, osRoute, 1},
                                                                {{}, {}, osNone, 0}};
    QTest::newRow("rule 3 and both steps of route 2")
        << QList<QPoint>{{7, 11}} << QList<QPoint>{{8, 9}, {9, 7}, {7, 8}}
        << QList<TExpectedTurn>{{{7, 11}, {8, 9}, osManeuver, 3},
                                {{8, 9}, {9, 7}, osRoute, 2},
                                {{9, 7}, {7, 8}, osRoute, 2}};
    // Several rules can fit one position, and the lowest number is played and reported. Rule 13
    // holds the same move but is not reached.
    QTest::newRow("rule 13's move (9,7) to (11,6), found first by rule 5")
        << QList<QPoint>{{9, 7}} << QList<QPoint>{{10, 8}, {11, 6}}
        << QList<TExpectedTurn>{{{9, 7}, {11, 6}, osManeuver, 5}};
    // At first (9,9) blocks the piece on (8,7). Rule 19 clears that square, which opens the
    // advance of the next turn; the 2 reported there is the number of the piece.
    QTest::newRow("rule 19, then the advance takes (8,7) onto (9,9)")
        << QList<QPoint>{{8, 7}, {9, 9}} << QList<QPoint>{{11, 8}}
        << QList<TExpectedTurn>{{{9, 9}, {11, 8}, osManeuver, 19}, {{8, 7}, {9, 9}, osAdvance, 2}};
    QTest::newRow("rule 19 needs (9,9) green: rule 35 plays")
        << QList<QPoint>{{8, 7}, {10, 7}} << QList<QPoint>{{11, 8}, {8, 8}}
        << QList<TExpectedTurn>{{{10, 7}, {8, 8}, osManeuver, 35}};
    // Rule 24 itself plays the move that is route 2's first step, so the route has only (9,7) to
    // (7,8) left to do.
    QTest::newRow("rule 24 starts route 2 at its second step")
        << QList<QPoint>{{8, 9}} << QList<QPoint>{{9, 9}, {9, 7}, {7, 8}}
        << QList<TExpectedTurn>{{{8, 9}, {9, 7}, osManeuver, 24},
                                {{9, 7}, {7, 8}, osRoute, 2},
                                {{7, 8}, {9, 9}, osAdvance, 2}};
    // The route's target (9,9) becomes free only through the rule's own move, so the two turns
    // work in this order alone.
    QTest::newRow("rule 26 and route 14 with the second piece")
        << QList<QPoint>{{8, 11}, {9, 9}} << QList<QPoint>{{11, 8}}
        << QList<TExpectedTurn>{{{9, 9}, {11, 8}, osManeuver, 26}, {{8, 11}, {9, 9}, osRoute, 14}};
    QTest::newRow("rule 12 and route 8")
        << QList<QPoint>{{8, 10}} << QList<QPoint>{{7, 8}, {9, 7}}
        << QList<TExpectedTurn>{{{8, 10}, {7, 8}, osManeuver, 12}, {{7, 8}, {9, 7}, osRoute, 8}};
    QTest::newRow("rule 13 skipped: its target (11,6) is taken")
        << QList<QPoint>{{9, 7}} << QList<QPoint>{{10, 8}}
        << QList<TExpectedTurn>{{{}, {}, osNone, 0}};
    QTest::newRow("rule 1 skipped: its target (9,6) is taken")
        << QList<QPoint>{{11, 7}} << QList<QPoint>{{10, 8}}
        << QList<TExpectedTurn>{{{}, {}, osNone, 0}};
  }

  void maneuvers() {
    QFETCH(QList<QPoint>, greens);
    QFETCH(QList<QPoint>, free);
    QFETCH(QList<TExpectedTurn>, turns);
    // The order counts: the board is filled with red, the named squares are emptied, and only then
    // are the green pieces put in place.
    TGame game = MakePosition(coRed, {});
    SetOwners(game, free, coEmpty);
    // Piece 2 is tried last in a game's rotation: the first listed piece is 2, the next 3.
    PlaceGreens(game, greens);

    for (int t = 0; t < turns.size(); ++t) {
      const TExpectedTurn &expected = turns[t];
      // The copy is renewed for each turn, so a check compares with the turn before and not with
      // the start position.
      const TGame before = game;
      PlayTurn(game);
      QCOMPARE(game.Opponent.LastStage, expected.Stage);
      QCOMPARE(game.Opponent.LastNumber, expected.Number);
      QCOMPARE(game.Opponent.RouteCut, 0);
      // This has to come before the lookups below, since a turn with no move has no start square
      // to look up.
      if (expected.Stage == osNone) {
        QVERIFY(game.Board == before.Board);
        QVERIFY(game.Pictures == before.Pictures);
        continue;
      }
      const int moved = before.Board.PieceId[expected.From.x()][expected.From.y()];
      QCOMPARE(before.Board.Owner[expected.From.x()][expected.From.y()], int(coGreen));
      QCOMPARE(game.Board.Owner[expected.From.x()][expected.From.y()], int(coEmpty));
      VerifyPieceAt(game, moved, expected.To);
      const QPoint step = expected.To - expected.From;
      QCOMPARE(game.Pictures[moved].Left - before.Pictures[moved].Left, 40 * step.x());
      QCOMPARE(game.Pictures[moved].Top - before.Pictures[moved].Top, 40 * step.y());
      // A route step bypasses the rotation: no piece is tried and the counter stays, so the next
      // advance goes on where the last one stopped.
      if (expected.Stage == osRoute) {
        QCOMPARE(game.Opponent.PieceCounter, before.Opponent.PieceCounter);
        QCOMPARE(game.Opponent.TryCount, 0);
      }
    }
    // After the last listed turn no route may still be due. This also proves that the rules in
    // rows without a route turn, such as rules 5 and 35, start none.
    for (int r = 0; r < kRouteCount; ++r)
      QCOMPARE(game.Opponent.ContinuationState[r], 0);
  }

  // The value kept for a route is the number of the step due next, with 0 for none. Rule 24 must
  // therefore store 2 for route 2, where rule 3 stores 1.
  void ruleSetsTheRouteStep_data() {
    QTest::addColumn<QList<QPoint>>("greens");
    QTest::addColumn<QList<QPoint>>("free");
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("step");

    QTest::newRow("rule 1: route 1 at step 1")
        << QList<QPoint>{{11, 7}} << QList<QPoint>{{10, 8}, {9, 6}} << 1 << 1;
    QTest::newRow("rule 3: route 2 at step 1")
        << QList<QPoint>{{7, 11}} << QList<QPoint>{{8, 9}} << 2 << 1;
    QTest::newRow("rule 24: route 2 at step 2")
        << QList<QPoint>{{8, 9}} << QList<QPoint>{{9, 9}, {9, 7}} << 2 << 2;
  }

  void ruleSetsTheRouteStep() {
    QFETCH(QList<QPoint>, greens);
    QFETCH(QList<QPoint>, free);
    QFETCH(int, route);
    QFETCH(int, step);
    TGame game = MakePosition(coRed, {});
    SetOwners(game, free, coEmpty);
    PlaceGreens(game, greens);
    // Calling the stage directly stops right after the rule, before a later turn could play the
    // route and clear its entry.
    PlayManeuvers(game);
    QVERIFY(game.Opponent.GreenMoveMade);
    // Routes are numbered from 1 and stored from index 0. The loop checks all of them, so a rule
    // that sets a second route by mistake fails as well.
    for (int r = 1; r <= kRouteCount; ++r)
      QCOMPARE(game.Opponent.ContinuationState[r - 1], r == route ? step : 0);
  }

  void routeStepIsTheWholeTurn() {
    // Route 1 due with its piece on (9,6); piece 12 could advance from (2,2) to (4,3).
    TGame game = MakePosition(coEmpty, {{12, 2, 2}, {5, 9, 6}});
    // Index 0 is route 1, and the value 1 makes its first step due, without playing the rule that
    // would normally set it.
    game.Opponent.ContinuationState[0] = 1;
    game.Opponent.PieceCounter = 7;
    PlayTurn(game);
    QCOMPARE(game.Opponent.LastStage, osRoute);
    VerifyPieceAt(game, 5, {10, 8});
    VerifyPieceAt(game, 12, {2, 2});
    QCOMPARE(game.Opponent.PieceCounter, 7);
    QCOMPARE(game.Opponent.TryCount, 0);
    QCOMPARE(game.Opponent.ContinuationState[0], 0);
  }

  void newGameClearsEveryRoute() {
    TGame game;
    ActivateGame(game);
    ClickMarginAndAnswer(game);
    // Fills the routes with 1 and 2 in turn, so that no entry is 0 and one missed by the reset is
    // sure to show.
    for (int r = 0; r < kRouteCount; ++r)
      game.Opponent.ContinuationState[r] = 1 + r % 2;
    game.Opponent.PieceCounter = 9;
    NewGame(game);
    // Compares the whole state with a fresh one, so the counter, set to 9 above, has to be back at
    // its start value too.
    QCOMPARE(game.Opponent, TOpponentState{});
    // The rotation starts again with piece 12, and no route plays.
    ClickMarginAndAnswer(game);
    QCOMPARE(game.Opponent.LastStage, osAdvance);
    VerifyPieceAt(game, 12, {5, 6});
  }

  // Rule 6 moves (11,7) to (9,6) and makes route 3 due, whose step (9,6) to (8,8) finds its
  // target taken: the route ends, the turn goes on and the piece advances instead.
  void routeTargetTaken_data() {
    QTest::addColumn<bool>("greenOnTarget");
    QTest::newRow("a red piece on the target") << false;
    QTest::newRow("a green piece on the target") << true;
  }

  void routeTargetTaken() {
    QFETCH(bool, greenOnTarget);
    // Square (10,8) is red here, so rule 1 cannot take the piece on (11,7) and rule 6 gets its
    // turn.
    TGame game = MakePosition(coRed, {{2, 11, 7}}, {{9, 9}, {9, 6}});
    if (greenOnTarget) {
      // Owner, piece number and picture are set together, since VerifyPieceAt compares all three
      // at the end. The piece is hemmed in by red, so it cannot advance in place of piece 2.
      game.Board.Owner[8][8] = coGreen;
      game.Board.PieceId[8][8] = 3;
      game.Pictures[3] = {PictureLeft(8), PictureTop(8), true};
    }
    PlayTurn(game);
    QCOMPARE(game.Opponent.LastStage, osManeuver);
    QCOMPARE(game.Opponent.LastNumber, 6);
    // Index 2 is route 3; its first step is now due.
    QCOMPARE(game.Opponent.ContinuationState[2], 1);
    VerifyPieceAt(game, 2, {9, 6});

    PlayTurn(game);
    // RouteCut names the route that was given up, and the route's entry is cleared in the same
    // turn, so it is not tried again later.
    QCOMPARE(game.Opponent.RouteCut, 3);
    QCOMPARE(game.Opponent.ContinuationState[2], 0);
    QCOMPARE(game.Opponent.LastStage, osAdvance);
    // The step from (9,6) two right and one down leads back to (11,7), the square the piece itself
    // left free one turn earlier.
    VerifyPieceAt(game, 2, {11, 7});
    QCOMPARE(game.Board.Owner[9][6], int(coEmpty));
    QCOMPARE(game.Board.Owner[8][8], int(greenOnTarget ? coGreen : coRed));
    // The piece that stood in the way must still be there in full; a move made without looking
    // would have overwritten its owner and number.
    if (greenOnTarget)
      VerifyPieceAt(game, 3, {8, 8});
  }

  void routeCutByThePlayersMove() {
    // In a real game: rule 1 sends a piece to (9,6) and the player then moves a red piece
    // onto (10,8), the route's target. The next turn plays something else and loses nothing.
    TGame game = MakePosition(coRed, {{2, 11, 7}}, {{10, 8}, {9, 6}, {11, 9}});
    PlayTurn(game);
    QCOMPARE(game.Opponent.ContinuationState[0], 1);
    game.Board.Owner[11][9] = coEmpty; // the red piece leaves (11,9) ...
    // Only the owner is changed, and that is enough to make the route's target count as taken.
    game.Board.Owner[10][8] = coRed;   // ... for (10,8)
    PlayTurn(game);
    QCOMPARE(game.Opponent.RouteCut, 1);
    QCOMPARE(game.Opponent.ContinuationState[0], 0);
    QCOMPARE(game.Opponent.LastStage, osAdvance);
    // Giving up the route does not cost the turn: the piece advances from (9,6) to (11,7), and red
    // keeps (10,8).
    VerifyPieceAt(game, 2, {11, 7});
    QCOMPARE(game.Board.Owner[10][8], int(coRed));
  }
};

// Runs the tests with a QCoreApplication and no window system, so pictures are checked as stored
// positions and nothing is drawn.
QTEST_GUILESS_MAIN(TOpponentTest)
#include "tst_opponent.moc"
