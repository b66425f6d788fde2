// The game from the keyboard: Tab reaches the board, the arrow keys move the focus square,
// Space or Enter on a square does what a mouse click at its middle does, Escape drops the
// selected knight's targets. A whole game is played with keys alone through the window and
// checked, turn by turn, against the same game played through the game's own calls; and the
// focus square stands out against every square colour.

#include "game_window/board_access.h"
#include "game_window/board_painter.h"
#include "game_window/game_window.h"
#include "tests/support/game_window_fixture.h"
#include "tests/support/random_player.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kel;
using namespace kel::test;

namespace {

// The square picture n stands on.
TSquare PictureSquare(const TGame &game, int n) {
  const TPictureData &picture = game.Pictures[n];
  return *LocateSquare(game.Board, picture.Left, picture.Top);
}

// Presses arrow keys on the board until the focus square stands on target.
void WalkTo(TForm1 &form, TSquare target) {
  while (form.KeyboardSquare().X < target.X)
    QTest::keyClick(form.Image1, Qt::Key_Right);
  while (form.KeyboardSquare().X > target.X)
    QTest::keyClick(form.Image1, Qt::Key_Left);
  while (form.KeyboardSquare().Y < target.Y)
    QTest::keyClick(form.Image1, Qt::Key_Down);
  while (form.KeyboardSquare().Y > target.Y)
    QTest::keyClick(form.Image1, Qt::Key_Up);
}

// The computer's turn that a key started has been played.
bool TurnPlayed(TForm1 &form) {
  return QTest::qWaitFor([&form] { return !form.Timer1->isActive(); }, 5000) &&
         !form.Game.State.TurnPending;
}

} // namespace

class TestGameKeyboard : public QObject {
  Q_OBJECT
private slots:
  void tabReachesBoardAndShowsFocusSquare();
  void arrowsStayOnBoard();
  void keysActAsClicks_data();
  void keysActAsClicks();
  void escapeDropsTargets();
  void wholeGameByKeyboard();
  void focusSquareContrast_data();
  void focusSquareContrast();
};

void TestGameKeyboard::tabReachesBoardAndShowsFocusSquare() {
  auto form = OpenGameWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  QWidget *frame = form->findChild<QWidget *>(QStringLiteral("FocusSquare"));
  QVERIFY(frame);
  form->Button2->setFocus();
  QVERIFY(!frame->isVisible());
  for (int tab = 0; tab < 8 && !form->Image1->hasFocus(); ++tab)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QVERIFY(form->Image1->hasFocus());
  QVERIFY(frame->isVisible());
  // The frame lies inside the square's grid lines, over the pictures.
  const TSquare at = form->KeyboardSquare();
  const QRect square(8 + 19 + 40 * (at.X - 2), 32 + 19 + 40 * (at.Y - 2), 39, 39);
  QCOMPARE(frame->geometry(), square);
  QCOMPARE(form->centralWidget()->children().last(), frame);
  QTest::keyClick(form->Image1, Qt::Key_Tab);
  QVERIFY(!form->Image1->hasFocus());
  QVERIFY(!frame->isVisible());
}

void TestGameKeyboard::arrowsStayOnBoard() {
  auto form = OpenGameWindow();
  form->Image1->setFocus();
  for (int k = 0; k < 12; ++k) {
    QTest::keyClick(form->Image1, Qt::Key_Left);
    QTest::keyClick(form->Image1, Qt::Key_Up);
  }
  QCOMPARE(form->KeyboardSquare(), (TSquare{2, 2}));
  for (int k = 0; k < 12; ++k) {
    QTest::keyClick(form->Image1, Qt::Key_Right);
    QTest::keyClick(form->Image1, Qt::Key_Down);
  }
  QCOMPARE(form->KeyboardSquare(), (TSquare{11, 11}));
  // Moving the square is not a move: nothing counted, no turn.
  QCOMPARE(form->Game.State.MoveCounter, 0);
  QVERIFY(!form->Timer1->isActive());
}

void TestGameKeyboard::keysActAsClicks_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<TSquare>("select");   // where the knight is selected ({0,0}: none)
  QTest::addColumn<TSquare>("press");    // the square pressed next
  QTest::addColumn<int>("counted");      // MoveCounter after the press
  QTest::addColumn<TSquare>("knightTo"); // where Image14 stands then
  // Image14 starts on (9,8); (8,6) is one of its targets.
  QTest::newRow("space moves") << int(Qt::Key_Space) << TSquare{9, 8} << TSquare{8, 6} << 1
                               << TSquare{8, 6};
  QTest::newRow("enter moves") << int(Qt::Key_Return) << TSquare{9, 8} << TSquare{8, 6} << 1
                               << TSquare{8, 6};
  QTest::newRow("not a target") << int(Qt::Key_Space) << TSquare{9, 8} << TSquare{9, 6} << 1
                                << TSquare{9, 8};
  QTest::newRow("nothing selected")
      << int(Qt::Key_Enter) << TSquare{0, 0} << TSquare{8, 6} << 1 << TSquare{9, 8};
  // A green knight's picture takes the press, as it takes a click: nothing counts.
  QTest::newRow("green knight") << int(Qt::Key_Space) << TSquare{9, 8} << TSquare{3, 3} << 0
                                << TSquare{9, 8};
}

void TestGameKeyboard::keysActAsClicks() {
  QFETCH(int, key);
  QFETCH(TSquare, select);
  QFETCH(TSquare, press);
  QFETCH(int, counted);
  QFETCH(TSquare, knightTo);
  auto form = OpenGameWindow();
  form->Image1->setFocus();
  if (select.X != 0) {
    WalkTo(*form, select);
    QTest::keyClick(form->Image1, Qt::Key(key));
    QCOMPARE(form->Game.State.SelectedRed, 1);
    QVERIFY(form->Game.State.HasKnightTargets);
    QCOMPARE(form->PickedSquare(), std::optional<TSquare>(select));
    // Selecting counts nothing and starts no turn.
    QCOMPARE(form->Game.State.MoveCounter, 0);
    QVERIFY(!form->Timer1->isActive());
  }
  WalkTo(*form, press);
  QTest::keyClick(form->Image1, Qt::Key(key));
  QCOMPARE(form->Game.State.MoveCounter, counted);
  QCOMPARE(PictureSquare(form->Game, 14), knightTo);
  QCOMPARE(form->Timer1->isActive(), counted > 0);
  if (counted > 0) {
    QVERIFY(TurnPlayed(*form));
    const QString you =
        knightTo == press ? QStringLiteral("You: h4 to g6.") : QStringLiteral("You: no move.");
    QVERIFY2(form->LastMoves().startsWith(you + QStringLiteral(" Computer: ")),
             qPrintable(form->LastMoves()));
    QCOMPARE(form->Image1->accessibleDescription(), form->LastMoves());
  }
}

void TestGameKeyboard::escapeDropsTargets() {
  auto form = OpenGameWindow();
  form->Image1->setFocus();
  WalkTo(*form, {9, 8});
  QTest::keyClick(form->Image1, Qt::Key_Space);
  QVERIFY(form->PickedSquare());
  QTest::keyClick(form->Image1, Qt::Key_Escape);
  QVERIFY(!form->PickedSquare());
  QCOMPARE(form->Game.State.SelectedRed, 1); // a selection is only ever replaced
  QCOMPARE(form->Game.State.MoveCounter, 0);
  WalkTo(*form, {8, 6});
  QTest::keyClick(form->Image1, Qt::Key_Space);
  QCOMPARE(form->Game.State.MoveCounter, 1);
  QCOMPARE(PictureSquare(form->Game, 14), (TSquare{9, 8}));
  QVERIFY(form->isVisible()); // Escape did not close the window
}

// The player heads for the green corner with its best moves, by keys alone; a shadow game gets
// the same choices through the game's calls, and both must stand alike after every turn.
void TestGameKeyboard::wholeGameByKeyboard() {
  auto form = OpenGameWindow();
  TGame shadow;
  ActivateGame(shadow);
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  form->Image1->setFocus();
  QVERIFY(form->Image1->hasFocus());
  int turns = 0;
  while (!form->Game.State.GameOver && turns < 400) {
    const std::vector<TRedMove> moves = BestRedMoves(form->Game);
    if (moves.empty()) {
      // No knight can move: the player passes with a press on an empty square.
      const TSquare pass{6, 7};
      QVERIFY(form->Game.Board.Owner[pass.X][pass.Y] == coEmpty);
      WalkTo(*form, pass);
      QTest::keyClick(form->Image1, Qt::Key_Space);
      ClickBoard(shadow, pass);
    } else {
      const TRedMove &move = moves.front();
      WalkTo(*form, PictureSquare(form->Game, move.Picture));
      QTest::keyClick(form->Image1, Qt::Key_Space);
      WalkTo(*form, {move.To.x(), move.To.y()});
      QTest::keyClick(form->Image1, Qt::Key_Return);
      ClickRedPiece(shadow, move.Picture - 13);
      ClickBoard(shadow, TSquare{move.To.x(), move.To.y()});
    }
    QVERIFY(TurnPlayed(*form));
    PlayComputerTurn(shadow);
    ++turns;
    QCOMPARE(form->Game.Board, shadow.Board);
    QCOMPARE(form->Game.State.MoveCounter, shadow.State.MoveCounter);
    QCOMPARE(form->Game.Pictures, shadow.Pictures);
    // Squares out: what the window shows is what the board table reads.
    for (int n = kFirstRedPicture; n <= kLastRedPicture; ++n)
      QCOMPARE(form->Picture(n)->pos(), QPoint(shadow.Pictures[n].Left, shadow.Pictures[n].Top));
  }
  QVERIFY2(form->Game.State.GameOver, "the game did not end");
  QCOMPARE(form->Game.State.Result, shadow.State.Result);
  const QStringList notices = MessageSeam::Notices();
  QCOMPARE(notices.size(), 1);
  const TGameResult result = form->Game.State.Result;
  QLineEdit *counter = result == grWin ? form->Edit1 : result == grLoss ? form->Edit2 : form->Edit3;
  QCOMPARE(counter->text(), QStringLiteral("1"));
  qInfo("game ended after %d turns with result %d", turns, int(result));
}

void TestGameKeyboard::focusSquareContrast_data() {
  QTest::addColumn<QColor>("square");
  QTest::newRow("light squares") << QColor(0, 255, 255);
  for (int scheme = 1; scheme <= 3; ++scheme)
    QTest::newRow(qPrintable(QStringLiteral("scheme %1").arg(scheme))) << SchemeColour(scheme);
}

void TestGameKeyboard::focusSquareContrast() {
  QFETCH(QColor, square);
  QVERIFY2(ContrastRatio(FocusSquareColour(), square) >= 3.0,
           qPrintable(QString::number(ContrastRatio(FocusSquareColour(), square))));
  // The measure itself: black on white is 21, a colour on itself 1.
  QCOMPARE(qRound(ContrastRatio(Qt::black, Qt::white)), 21);
  QCOMPARE(ContrastRatio(square, square), 1.0);
}

QTEST_MAIN(TestGameKeyboard)
#include "tst_game_keyboard.moc"
