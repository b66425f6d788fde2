// The game window offscreen: its layout, the painted board in each scheme, clicks on pictures and
// on the board, the result counters and the window's life.

#include "about/about_box.h"
#include "game_window/game_window.h"
#include "tests/support/game_window_fixture.h"
#include "tests/support/window_input.h"
#include "ui/activation.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

// Puts picture n and its piece onto square (x, y); the square it left becomes free.
void PlacePiece(TGame &game, int n, int x, int y, int32_t owner, int32_t id) {
  TPictureData &picture = game.Pictures[n];
  const int fromX = (picture.Left - 28) / 40 + 2, fromY = (picture.Top - 54) / 40 + 2;
  if (game.Board.PieceId[fromX][fromY] == id && game.Board.Owner[fromX][fromY] == owner) {
    game.Board.Owner[fromX][fromY] = coEmpty;
    game.Board.PieceId[fromX][fromY] = 0;
  }
  game.Board.Owner[x][y] = owner;
  game.Board.PieceId[x][y] = id;
  picture.Left = PictureLeft(x);
  picture.Top = PictureTop(y);
}

// The red pieces all in the green corner, the green pieces on x = 5..7, y = 2..5, the red
// corner empty: a win whatever the computer's next move.
void WinningPosition(TGame &game) {
  for (int k = 0; k < 12; ++k)
    PlacePiece(game, 2 + k, 5 + k % 3, 2 + k / 3, coGreen, 2 + k);
  for (int k = 0; k < 12; ++k) {
    game.Board.Owner[9 + k % 3][8 + k / 3] = coEmpty;
    PlacePiece(game, 14 + k, 2 + k % 3, 2 + k / 3, coRed, 1 + k);
  }
}

QWidget *TopWidgetAt(TForm1 &form, QPoint clientPoint) {
  return form.centralWidget()->childAt(clientPoint);
}

// A caption without its mnemonic marker: "&New" is "New".
QString Plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// Counts the double-click events a widget receives.
class TDoubleClickCounter : public QObject {
public:
  explicit TDoubleClickCounter(QWidget *widget) { widget->installEventFilter(this); }
  int Count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    Count += event->type() == QEvent::MouseButtonDblClick ? 1 : 0;
    return false;
  }
};

// The board point (x, y) in the window's client area.
QPoint BoardPoint(int x, int y) { return {8 + x, 32 + y}; }

} // namespace

class TstGameWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;

private slots:
  void init() { form = OpenGameWindow(); }

  void cleanup() { form.reset(); }

  void layout() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Kelvadore 1.2"));
    QCOMPARE(form->Image1->geometry(), QRect(8, 32, 435, 441));
    QCOMPARE(form->Button1->geometry(), QRect(456, 40, 75, 25));
    QCOMPARE(form->Button3->geometry(), QRect(456, 288, 75, 25));
    QCOMPARE(form->Button4->geometry(), QRect(456, 320, 75, 25));
    QCOMPARE(form->Button2->geometry(), QRect(456, 400, 75, 25));
    QCOMPARE(form->Edit1->geometry(), QRect(453, 110, 81, 28));
    QCOMPARE(form->Edit3->geometry(), QRect(453, 208, 81, 28));
    QCOMPARE(form->Label2->text(), QStringLiteral("You  win"));
    QCOMPARE(form->Label3->pos(), QPoint(456, 144));
    QVERIFY(form->Label1->font().bold());
    QCOMPARE(form->Edit2->palette().color(QPalette::Base), QColor(0, 128, 128));
    QCOMPARE(form->Edit2->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(form->Edit2->text(), QString());
    QCOMPARE(Plain(form->Button1->text()), QStringLiteral("New"));
    QCOMPARE(Plain(form->Button2->text()), QStringLiteral("Exit"));
    QCOMPARE(Plain(form->Button3->text()), QStringLiteral("Obstacle"));
    QCOMPARE(Plain(form->Button4->text()), QStringLiteral("Usual"));
    QCOMPARE(form->Timer1->interval(), 10);
    QVERIFY(!form->Timer1->isActive());

    QStringList menus;
    for (QAction *action : form->menuBar()->actions())
      menus << Plain(action->text());
    QCOMPARE(menus, (QStringList{"Game", "Info"}));
    QStringList items;
    for (QAction *action : form->Game1->actions())
      items << Plain(action->text());
    QCOMPARE(items, (QStringList{"New", "Modes", "Color", "Exit"}));
    QCOMPARE(Plain(form->Yes1->text()), QStringLiteral("Obstacle"));
    QCOMPARE(Plain(form->No1->text()), QStringLiteral("Usual"));
    QCOMPARE(Plain(form->Li1->text()), QStringLiteral("Green"));
    QCOMPARE(Plain(form->Light1->text()), QStringLiteral("Gray"));
    QCOMPARE(Plain(form->Dark1->text()), QStringLiteral("Blue"));
    QCOMPARE(Plain(form->About1->text()), QStringLiteral("About"));

    QCOMPARE(form->Picture(2)->geometry(), QRect(28, 54, 35, 35));
    QCOMPARE(form->Picture(25)->geometry(), QRect(388, 414, 35, 35));
    QVERIFY(!form->Picture(26)->isVisible());
    QVERIFY(!form->Picture(27)->isVisible());
    // The knights are drawn over the board, with the board showing through their white.
    const QImage knight = form->Picture(14)->Image();
    QCOMPARE(knight.size(), QSize(35, 35));
    QCOMPARE(knight.pixelColor(0, 34).alpha(), 0);
    QVERIFY(knight.pixelColor(17, 20) == QColor(255, 0, 255) ||
            knight.pixelColor(17, 20) == QColor(128, 0, 0));
  }

  void boardColours_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QColor>("dark");
    QTest::newRow("Green") << "Li1" << QColor(63, 223, 175);
    QTest::newRow("Gray") << "Light1" << QColor(127, 175, 175);
    QTest::newRow("Blue") << "Dark1" << QColor(127, 175, 239);
  }

  void boardColours() {
    QFETCH(QString, command);
    QFETCH(QColor, dark);
    // Play a move first: the repaint must leave the pieces where they stand.
    form->RedImageMouseDown(14);
    form->Image1MouseDown(280, 200);
    const TGameBoard board = form->Game.Board;
    const QPoint piece = form->Picture(14)->pos();
    if (command != QLatin1String("Light1")) // Gray is the start scheme: the board shows it already
      QVERIFY(form->Image1->Image().pixelColor(78, 38) != dark);
    form->findChild<QAction *>(command)->trigger();

    const QImage image = form->Image1->Image();
    const QColor aqua(0, 255, 255), maroon(128, 0, 0), black(0, 0, 0);
    QCOMPARE(image.pixelColor(38, 38), aqua);   // (2,2)
    QCOMPARE(image.pixelColor(19, 19), aqua);   // its first pixel inside the lines
    QCOMPARE(image.pixelColor(78, 38), dark);   // (3,2)
    QCOMPARE(image.pixelColor(78, 78), aqua);   // (3,3)
    QCOMPARE(image.pixelColor(398, 398), aqua); // (11,11)
    QCOMPARE(image.pixelColor(398, 358), dark); // (11,10)
    QCOMPARE(image.pixelColor(18, 100), black);
    QCOMPARE(image.pixelColor(100, 58), black);
    QCOMPARE(image.pixelColor(418, 418), black);
    QCOMPARE(image.pixelColor(8, 8), maroon);
    QCOMPARE(image.pixelColor(17, 200), maroon);
    QCOMPARE(image.pixelColor(434, 440), maroon);
    QCOMPARE(image.pixelColor(200, 419), maroon);

    QCOMPARE(form->Game.Board, board);
    QCOMPARE(form->Picture(14)->pos(), piece);
    // The next game is painted in the chosen scheme too.
    form->Button1->click();
    QCOMPARE(form->Image1->Image().pixelColor(78, 38), dark);
  }

  void clickRedPieceThenBoard() {
    // The piece pictures lie above the board, and their whole rectangle catches clicks.
    QCOMPARE(TopWidgetAt(*form, QPoint(308, 294)), form->Picture(14));
    QCOMPARE(TopWidgetAt(*form, QPoint(342, 328)), form->Picture(14));
    QCOMPARE(TopWidgetAt(*form, QPoint(8 + 280, 32 + 240)), form->Image1);

    QTest::mousePress(form->Picture(14), Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(form->Game.State.SelectedRed, 1);
    QVERIFY(!form->Timer1->isActive());
    QTest::mousePress(form->Image1, Qt::RightButton, {}, QPoint(280, 200)); // (8,6)
    QCOMPARE(form->Picture(14)->pos(), QPoint(268, 214));
    QCOMPARE(form->Game.Board.Owner[8][6], int(coRed));
    QCOMPARE(form->Game.State.MoveCounter, 1);
    QVERIFY(form->Timer1->isActive());
    // The computer's turn follows from the timer, once.
    QTRY_VERIFY(!form->Timer1->isActive());
    QVERIFY(!form->Game.State.TurnPending);
    QCOMPARE(TopWidgetAt(*form, QPoint(270, 216)), form->Picture(14));
  }

  void clicksThatDoNotCount_data() {
    QTest::addColumn<int>("picture");
    QTest::newRow("Image2") << 2;
    QTest::newRow("Image5") << 5;
    QTest::newRow("column obstacle") << 26;
    QTest::newRow("row obstacle") << 27;
  }

  // A click on a green piece or an obstacle changes nothing in the game: no count, no turn, and
  // a red piece selected before keeps its selection and its targets.
  void clicksThatDoNotCount() {
    QFETCH(int, picture);
    StepObstacles(form->Game);
    form->RedImageMouseDown(14);
    form->ShowGame();
    QVERIFY(form->Picture(picture)->isVisible());
    const QPoint centre = form->Picture(picture)->geometry().center();
    QCOMPARE(TopWidgetAt(*form, centre), form->Picture(picture));
    const TGame before = form->Game;
    QVERIFY(before.State.HasKnightTargets);
    QTest::mousePress(form->Picture(picture), Qt::LeftButton, {}, QPoint(17, 17));
    QTest::mouseRelease(form->Picture(picture), Qt::LeftButton, {}, QPoint(17, 17));
    QCOMPARE(form->Game.State.MoveCounter, 0);
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->Game.Board, before.Board);
    QCOMPARE(form->Game.Pictures, before.Pictures);
    QCOMPARE(form->Game.State.SelectedRed, 1);
    QVERIFY(form->Game.State == before.State);
    QCOMPARE(form->Game.Opponent, before.Opponent);
  }

  void resultCounters() {
    WinningPosition(form->Game);
    form->ShowGame();
    QCOMPARE(form->Picture(14)->pos(), QPoint(28, 54));
    form->Timer1Timer();
    QCOMPARE(MessageSeam::Notices(), QStringList{"   You win "});
    QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    QCOMPARE(form->Edit2->text(), QString());
    QCOMPARE(form->Edit3->text(), QString());

    // "New" keeps the counters; eleven idle clicks then lose.
    form->New1->trigger();
    for (int i = 0; i < 11; ++i) {
      form->Image1MouseDown(2, 2);
      form->Timer1Timer();
    }
    QCOMPARE(MessageSeam::Notices(), (QStringList{"   You win ", "   You lose"}));
    QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("1"));
  }

  // A player who never moves loses, clicked quickly as a person does (every click on the board
  // counts): eleven clicks on one margin point, 250 ms apart, so that Qt makes every second
  // press a double click. Each counts as a move and gives the computer its turn; the eleventh
  // turn finds the red corner still full and the game lost.
  void quickClicksOnTheBoardAllCount() {
    const QPoint margin = BoardPoint(5, 5);
    QCOMPARE(TopWidgetAt(*form, margin), form->Image1);
    TDoubleClickCounter doubleClicks(form->Image1);
    for (int click = 1; click <= 11; ++click) {
      ClickThroughWindow(form->centralWidget(), margin, 250);
      QCOMPARE(form->Game.State.MoveCounter, click);
      QVERIFY(form->Timer1->isActive());
      QTRY_VERIFY(!form->Timer1->isActive()); // the computer's turn, within the 250 ms
      if (click == 10)
        QCOMPARE(MessageSeam::Notices(), QStringList{});
    }
    QCOMPARE(doubleClicks.Count, 5); // the second press of every pair came as a double click
    QCOMPARE(MessageSeam::Notices(), QStringList{"   You lose"});
    QCOMPARE(form->Edit2->text(), QStringLiteral("1"));
  }

  // A red piece that has just moved under the pointer, clicked again at once: the second press
  // on that spot comes as a double click, and it still selects the piece.
  void movedPieceClickedAgainAtOnce() {
    const QPoint piece = form->Picture(14)->geometry().center();
    const QPoint target = BoardPoint(280, 200); // (8,6), under the place the piece goes to
    TDoubleClickCounter doubleClicks(form->Picture(14));
    ClickThroughWindow(form->centralWidget(), piece, 1000);
    QCOMPARE(form->Game.State.SelectedRed, 1);
    ClickThroughWindow(form->centralWidget(), target, 300);
    QCOMPARE(form->Picture(14)->pos(), QPoint(268, 214));
    QVERIFY(!form->Game.State.HasKnightTargets); // the move used them up
    QTRY_VERIFY(!form->Timer1->isActive());
    QCOMPARE(TopWidgetAt(*form, target), form->Picture(14));

    ClickThroughWindow(form->centralWidget(), target, 200);
    QCOMPARE(doubleClicks.Count, 1);
    QVERIFY(form->Game.State.HasKnightTargets);
    QCOMPARE(form->Game.State.KnightTargets[1], (TSquare{7, 4})); // from (8,6)
    QCOMPARE(form->Game.State.MoveCounter, 1);                    // selecting is no move
    // And the piece moves on from there.
    ClickThroughWindow(form->centralWidget(), BoardPoint(240, 120), 300); // (7,4)
    QCOMPARE(form->Picture(14)->pos(), QPoint(228, 134));
    QCOMPARE(form->Game.Board.Owner[7][4], int(coRed));
    QCOMPARE(form->Game.State.MoveCounter, 2);
  }

  // The keyboard: Alt+G and Alt+I open the menus, every button has its own mnemonic, F2 starts
  // a new game.
  void keyboard() {
    QList<QKeySequence> mnemonics;
    for (QAction *action : form->menuBar()->actions())
      mnemonics << QKeySequence::mnemonic(action->text());
    for (QPushButton *button : {form->Button1, form->Button3, form->Button4, form->Button2})
      mnemonics << QKeySequence::mnemonic(button->text());
    const QList<QKeySequence> expected{
        QKeySequence(Qt::ALT | Qt::Key_G), QKeySequence(Qt::ALT | Qt::Key_I),
        QKeySequence(Qt::ALT | Qt::Key_N), QKeySequence(Qt::ALT | Qt::Key_O),
        QKeySequence(Qt::ALT | Qt::Key_U), QKeySequence(Qt::ALT | Qt::Key_E)};
    QCOMPARE(mnemonics, expected);
    QCOMPARE(form->New1->shortcut(), QKeySequence(Qt::Key_F2));

    form->activateWindow(); // shortcuts go to the active window
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const TGame start = form->Game;

    // Alt+O and Alt+U press Obstacle and Usual.
    QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(!form->Game.State.UsualMode);
    QTest::keyClick(form.get(), Qt::Key_U, Qt::AltModifier);
    QTRY_VERIFY(form->Game.State.UsualMode);

    // F2 starts a new game.
    form->RedImageMouseDown(14);
    form->Image1MouseDown(280, 200);
    QTRY_VERIFY(!form->Timer1->isActive());
    QCOMPARE(form->Game.State.MoveCounter, 1);
    QTest::keyClick(form.get(), Qt::Key_F2);
    QCOMPARE(form->Game.State.MoveCounter, 0);
    QCOMPARE(form->Game.Board, start.Board);
    QCOMPARE(form->Picture(14)->pos(), QPoint(308, 294));

    // Alt+N does the same through the New button.
    form->RedImageMouseDown(14);
    form->Image1MouseDown(280, 200);
    QTRY_VERIFY(!form->Timer1->isActive());
    QTest::keyClick(form.get(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(form->Game.State.MoveCounter, 0);
    QCOMPARE(form->Game.Board, start.Board);

    // Alt+E presses Exit: the window hides.
    QTest::keyClick(form.get(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(!form->isVisible());
  }

  // The counters take no typing and no caret, and still show the counts.
  void countersReadOnly() {
    form->Game.State.WinCount = 3;
    form->ShowGame();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (QLineEdit *edit : {form->Edit1, form->Edit2, form->Edit3}) {
      const QString before = edit->text();
      QTest::mouseClick(edit, Qt::LeftButton);
      QVERIFY(!edit->hasFocus());
      edit->setFocus();
      QTest::keyClicks(edit, QStringLiteral("12"));
      QTest::keyClick(edit, Qt::Key_Backspace);
      QCOMPARE(edit->text(), before);
    }
    QCOMPARE(form->Edit1->text(), QStringLiteral("3"));
  }

  // Modes and Color check the game's current choice, however it was made.
  void menuChecksFollowChoice() {
    const auto checked = [](std::initializer_list<QAction *> items) {
      QStringList names;
      for (QAction *item : items) {
        if (item->isChecked())
          names << item->objectName();
      }
      return names.join(QLatin1Char(' '));
    };
    const auto mode = [&] { return checked({form->Yes1, form->No1}); };
    const auto colour = [&] { return checked({form->Li1, form->Light1, form->Dark1}); };
    for (QAction *item : {form->Yes1, form->No1, form->Li1, form->Light1, form->Dark1})
      QVERIFY2(item->isCheckable(), qPrintable(item->objectName()));
    QCOMPARE(mode(), QStringLiteral("No1"));
    QCOMPARE(colour(), QStringLiteral("Light1"));
    form->Yes1->trigger();
    QCOMPARE(mode(), QStringLiteral("Yes1"));
    QVERIFY(!form->Game.State.UsualMode);
    form->Button4->click();
    QCOMPARE(mode(), QStringLiteral("No1"));
    form->Button3->click();
    QCOMPARE(mode(), QStringLiteral("Yes1"));
    form->Yes1->trigger(); // choosing the checked item again keeps it
    QCOMPARE(mode(), QStringLiteral("Yes1"));
    form->Dark1->trigger();
    QCOMPARE(colour(), QStringLiteral("Dark1"));
    form->Li1->trigger();
    QCOMPARE(colour(), QStringLiteral("Li1"));
    QCOMPARE(form->Game.State.ColourScheme, 1);
    form->New1->trigger(); // a new game keeps the mode and the colours
    QCOMPARE(mode(), form->Game.State.UsualMode ? QStringLiteral("No1") : QStringLiteral("Yes1"));
    QCOMPARE(colour(), QStringLiteral("Li1"));
    // A change made behind the menus shows at the next showing of the game.
    SetUsualMode(form->Game, true);
    SetColourScheme(form->Game, 2);
    form->ShowGame();
    QCOMPARE(mode(), QStringLiteral("No1"));
    QCOMPARE(colour(), QStringLiteral("Light1"));
  }

  void activationAndClosing() {
    QVERIFY(form->Game.State.GameStarted);
    form->RedImageMouseDown(14);
    form->Image1MouseDown(280, 200);
    form->Button3->click();
    QVERIFY(!form->Game.State.UsualMode);

    // About from the game window; activating the game window closes it again.
    TForm2 about;
    Form2 = &about;
    form->About1->trigger();
    QVERIFY(about.isVisible());
    ActivateForm(form.get());
    QVERIFY(!about.isVisible());
    Form2 = nullptr;

    // Exit only hides; showing and activating again continues the same game.
    form->Button2->click();
    QVERIFY(!form->isVisible());
    form->show();
    ActivateForm(form.get());
    QCOMPARE(form->Picture(14)->pos(), QPoint(268, 214));
    QCOMPARE(form->Game.State.MoveCounter, 1);
    QVERIFY(!form->Game.State.UsualMode);
    form->Button4->click();
    QVERIFY(form->Game.State.UsualMode);
  }
};

QTEST_MAIN(TstGameWindow)
#include "tst_game_window.moc"
