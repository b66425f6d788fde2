// One whole game in the real game window, offscreen: the player clicks the red pictures and
// the board with the mouse, the computer answers from the window's timer, and the game ends in
// a result that is announced once and counted.

#include "game_window/game_window.h"
#include "tests/support/game_window_fixture.h"
#include "tests/support/opponent_fixture.h"
#include "tests/support/random_player.h"
#include "tests/support/window_input.h"
#include "ui/activation.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kel;
using namespace kel::test;

class TOpponentWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;

  // A mouse press at a point of the window's client area, delivered to the widget there.
  QWidget *PressAt(QPoint clientPoint) {
    QWidget *client = form->centralWidget();
    QWidget *target = client->childAt(clientPoint);
    if (target != nullptr)
      QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(client, clientPoint));
    return target;
  }

  // The widgets show the game's picture places.
  void VerifyWindowMirrorsGame() {
    for (int n = kFirstGreenPicture; n <= kLastRedPicture; ++n) {
      const TPictureData &data = form->Game.Pictures[n];
      QCOMPARE(form->Picture(n)->pos(), QPoint(data.Left, data.Top));
    }
  }

private slots:
  void init() { form = OpenGameWindow(); }

  void cleanup() { form.reset(); }

  // The player always makes one of the moves that gain most towards the green corner, chosen
  // by a seeded generator; with this seed the red pieces win the race on the 56th click.
  void wholeGameEndsInAResult() {
    QVERIFY(form->Game.State.GameStarted);
    QRandomGenerator choice(8);
    int clicks = 0;
    int computerMoves = 0;
    while (!form->Game.State.GameOver && clicks < 200) {
      const std::vector<TRedMove> moves = BestRedMoves(form->Game);
      QVERIFY(!moves.empty());
      const TRedMove move = moves[choice.bounded(quint32(moves.size()))];

      const TPictureData &picture = form->Game.Pictures[move.Picture];
      QCOMPARE(PressAt({picture.Left + 17, picture.Top + 17}), form->Picture(move.Picture));
      QCOMPARE(form->Game.State.SelectedRed, move.Picture - 13);
      const QPoint target(kBoardLeft + 40 + 40 * (move.To.x() - 2),
                          kBoardTop + 40 + 40 * (move.To.y() - 2));
      QCOMPARE(PressAt(target), static_cast<QWidget *>(form->Image1));
      ++clicks;
      QCOMPARE(form->Game.State.MoveCounter, clicks);
      QCOMPARE(PictureSquare(form->Game.Pictures[move.Picture]), move.To);
      QVERIFY(form->Timer1->isActive());

      const std::vector<QPoint> greensBefore = GreenSquares(form->Game);
      QTRY_VERIFY(!form->Timer1->isActive());
      computerMoves += GreenSquares(form->Game) != greensBefore ? 1 : 0;
      QCOMPARE(PositionFault(form->Game), QString());
      VerifyWindowMirrorsGame();
    }
    QCOMPARE(clicks, 56);
    QVERIFY(computerMoves > 40);
    QCOMPARE(MessageSeam::Notices(), QStringList{QStringLiteral("   You win ")});
    QCOMPARE(form->Game.State.WinCount, 1);
    QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    QCOMPARE(form->Edit2->text(), QString());
    QCOMPARE(form->Edit3->text(), QString());

    // Play goes on after the result, and nothing more is announced until a new game.
    QCOMPARE(PressAt({kBoardLeft + 5, kBoardTop + 5}), static_cast<QWidget *>(form->Image1));
    QTRY_VERIFY(!form->Timer1->isActive());
    QCOMPARE(MessageSeam::Notices().size(), 1);
    QCOMPARE(PositionFault(form->Game), QString());

    form->Button1->click();
    QCOMPARE(form->Game.Opponent, TOpponentState{});
    QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    VerifyWindowMirrorsGame();
  }
};

QTEST_MAIN(TOpponentWindowTest)
#include "tst_opponent_window.moc"
