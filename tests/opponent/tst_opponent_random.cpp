// Whole games against the computer with a seeded random player, in both modes. After every
// computer turn the position must hold together: twelve pieces a side, every picture on a
// square whose Owner and PieceId name its piece, nothing on the ring or a blocked square,
// obstacle marks only under obstacles, and at most one green piece moved, by a knight step.

#include "game/game.h"
#include "game/opponent/opponent.h"
#include "game/opponent/opponent_tables.h"
#include "tests/support/opponent_fixture.h"
#include "tests/support/random_player.h"

#include <QTest>

#include <array>
#include <set>

using namespace kel;
using namespace kel::test;

namespace {

inline constexpr int kMaxClicks = 160;   // board clicks in one game at most
inline constexpr int kTurnsAfterEnd = 3; // turns played on after a result

struct TPlayStats {
  int Games = 0;
  long Turns = 0;
  long Selections = 0;
  long IdleClicks = 0;
  std::array<long, 6> ByStage{};
  std::set<int> Rules;
  std::set<int> Routes;
  long RouteCuts = 0;
  std::array<long, kRouteCount + 1> CutsByRoute{};
  std::array<long, 5> CutsByOwner{}; // owner of the step's target square
  int Decided = 0;
};

int ActiveRoutes(const TOpponentState &op) {
  int active = 0;
  for (int state : op.ContinuationState)
    active += state != 0 ? 1 : 0;
  return active;
}

} // namespace

class TOpponentRandomTest : public QObject {
  Q_OBJECT

private slots:
  void randomPlay_data() {
    QTest::addColumn<bool>("usual");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("games");
    QTest::newRow("usual mode") << true << quint32(20261215) << 2500;
    QTest::newRow("obstacle mode") << false << quint32(7051994) << 2500;
  }

  void randomPlay() {
    QFETCH(bool, usual);
    QFETCH(quint32, seed);
    QFETCH(int, games);
    TGame game;
    ActivateGame(game);
    SetUsualMode(game, usual);
    TRandomPlayer player(seed);
    TPlayStats stats;

    for (int g = 0; g < games; ++g) {
      if (g > 0)
        NewGame(game);
      player.StartGame();
      QList<TGameResult> announced;
      TTurnEvents events;
      events.OnGameOver = [&announced](TGameResult result) { announced << result; };
      const std::array<int, 3> resultsBefore{game.State.WinCount, game.State.LossCount,
                                             game.State.DrawCount};
      int clicks = 0;
      int afterEnd = 0;
      while (clicks < kMaxClicks && afterEnd < kTurnsAfterEnd) {
        const TClickResult click = player.Act(game);
        if (click != crBoardClick) {
          QVERIFY(!game.State.TurnPending);
          (click == crSelect ? stats.Selections : stats.IdleClicks) += 1;
          continue;
        }
        ++clicks;
        QVERIFY(game.State.TurnPending);
        const TGame beforeTurn = game;
        PlayComputerTurn(game, events);
        ++stats.Turns;

        const QString where =
            QStringLiteral("game %1, click %2, seed %3").arg(g).arg(clicks).arg(seed);
        const QString fault = PositionFault(game);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" (") + where + ")"));
        QVERIFY(!game.State.TurnPending);

        // The computer moves at most one green piece, by a knight step, and no red one.
        int moved = 0;
        for (int n = kFirstGreenPicture; n <= kLastGreenPicture; ++n) {
          const QPoint from = GreenSquare(beforeTurn, n);
          const QPoint to = GreenSquare(game, n);
          if (from == to)
            continue;
          ++moved;
          const QPoint step = to - from;
          QVERIFY2(step.manhattanLength() == 3 && step.x() != 0 && step.y() != 0,
                   qPrintable(where));
        }
        for (int n = kFirstRedPicture; n <= kLastRedPicture; ++n)
          QCOMPARE(game.Pictures[n], beforeTurn.Pictures[n]);
        const TOpponentState &op = game.Opponent;
        QCOMPARE(moved, op.LastStage == osNone ? 0 : 1);
        QVERIFY2(ActiveRoutes(op) <= 1, qPrintable(where));

        ++stats.ByStage[op.LastStage];
        if (op.LastStage == osManeuver)
          stats.Rules.insert(op.LastNumber);
        if (op.LastStage == osRoute)
          stats.Routes.insert(op.LastNumber);
        if (op.RouteCut != 0) {
          const int r = op.RouteCut;
          const int k = beforeTurn.Opponent.ContinuationState[r - 1];
          const TSquare to = opponent::ManeuverRoutes[r - 1].Steps[k - 1].To;
          ++stats.RouteCuts;
          ++stats.CutsByRoute[r];
          ++stats.CutsByOwner[beforeTurn.Board.Owner[to.X][to.Y]];
        }
        if (game.State.GameOver)
          ++afterEnd;
      }
      ++stats.Games;

      // A decided game announced its result once and counted it once.
      const std::array<int, 3> results{game.State.WinCount - resultsBefore[0],
                                       game.State.LossCount - resultsBefore[1],
                                       game.State.DrawCount - resultsBefore[2]};
      const int counted = results[0] + results[1] + results[2];
      QCOMPARE(counted, game.State.GameOver ? 1 : 0);
      QCOMPARE(announced.size(), counted);
      if (counted == 1) {
        QCOMPARE(announced.front(), game.State.Result);
        QCOMPARE(results[game.State.Result - grWin], 1);
      } else {
        QCOMPARE(game.State.Result, grNone);
      }
      stats.Decided += counted;
    }

    qInfo("%s: %d games, %ld computer turns, %ld selections, %ld clicks taken by other pictures",
          usual ? "usual" : "obstacle", stats.Games, stats.Turns, stats.Selections,
          stats.IdleClicks);
    qInfo("results: %d won, %d lost, %d drawn, %d undecided after %d clicks", game.State.WinCount,
          game.State.LossCount, game.State.DrawCount, stats.Games - stats.Decided, kMaxClicks);
    qInfo("moves by stage: route %ld, advance %ld, corner fill %ld, corner jump %ld, "
          "maneuver %ld, passes %ld",
          stats.ByStage[osRoute], stats.ByStage[osAdvance], stats.ByStage[osCornerFill],
          stats.ByStage[osCornerJump], stats.ByStage[osManeuver], stats.ByStage[osNone]);
    QString rules;
    for (int rule : stats.Rules)
      rules += QString::number(rule) + ' ';
    QString routes;
    for (int route : stats.Routes)
      routes += QString::number(route) + ' ';
    qInfo("rules played: %s", qPrintable(rules));
    QString cuts;
    for (int r = 1; r <= kRouteCount; ++r) {
      if (stats.CutsByRoute[r] > 0)
        cuts += QStringLiteral("%1:%2 ").arg(r).arg(stats.CutsByRoute[r]);
    }
    qInfo("routes played: %s; routes cut by a taken square: %ld (target red %ld, green %ld, "
          "empty %ld); by route: %s",
          qPrintable(routes), stats.RouteCuts, stats.CutsByOwner[coRed], stats.CutsByOwner[coGreen],
          stats.CutsByOwner[coEmpty], qPrintable(cuts));

    // The games reached every kind of turn and every result, so the checks above saw them.
    QVERIFY(stats.ByStage[osRoute] > 0 && stats.ByStage[osCornerFill] > 0 &&
            stats.ByStage[osCornerJump] > 0 && stats.ByStage[osManeuver] > 0 &&
            stats.ByStage[osNone] > 0);
    QVERIFY(game.State.WinCount > 0 && game.State.LossCount > 0 && game.State.DrawCount > 0);
    QVERIFY(stats.RouteCuts > 0);
  }
};

QTEST_GUILESS_MAIN(TOpponentRandomTest)
#include "tst_opponent_random.moc"
