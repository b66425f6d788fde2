// What a screen reader reads of the windows, asked through Qt's accessibility interfaces in the
// process: the month grid and the game board as tables of named cells, the result rows as a
// list, the names of the edits, boxes, status line, clock, field cells, About box and help text;
// where the keyboard's cursor stands (the focused and selected cell); the grid lookups outside a
// grid and a cell kept after its table is gone; and a walk of every window that finds nothing a
// user can focus or click without a name. (The events readers follow are checked on the
// accessibility bus itself, where Qt sends them: tests/access/atspi_walk.py.)

#include "about/about_box.h"
#include "calendar/today.h"
#include "game_window/game_window.h"
#include "organizer/calendar_accessible.h"
#include "organizer/ccalendar.h"
#include "organizer/clock.h"
#include "organizer/help_window.h"
#include "organizer/string_grid.h"
#include "tests/records/records_window.h"
#include "tests/support/game_window_fixture.h"
#include "ui/accessible_grid.h"

#include <QAccessible>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace kel;
using namespace kel::test;

namespace {

QAccessibleInterface *Iface(QObject *object) {
  return QAccessible::queryAccessibleInterface(object);
}

// Every object below iface that is shown and can take the focus or be pressed but has no name.
void FindNameless(QAccessibleInterface *iface, const QString &path, QStringList &nameless) {
  if (!iface || iface->state().invisible)
    return;
  const QString name = iface->text(QAccessible::Name).trimmed();
  const QString here = path + u'/' + QString::number(iface->role(), 16) + u'[' + name + u']';
  QAccessibleActionInterface *actions = iface->actionInterface();
  const bool pressable =
      actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
  if ((iface->state().focusable || pressable) && name.isEmpty())
    nameless.append(here);
  for (int i = 0; i < iface->childCount(); ++i)
    FindNameless(iface->child(i), here, nameless);
}

} // namespace

class TestAccessibility : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { InstallAccessibleFactory(); }
  void cleanup() { DateSeam::Reset(); }
  void dayNames_data();
  void dayNames();
  void calendarTable();
  void gridLookupsOutside();
  void cellKeptAfterTableGone();
  void resultRows();
  void fieldCellsAndBoxes();
  void clockOncePerMinute();
  void boardTable();
  void aboutAndHelp();
  void nothingNameless();
};

void TestAccessibility::dayNames_data() {
  QTest::addColumn<QDate>("date");
  QTest::addColumn<int>("notes");
  QTest::addColumn<QString>("name");
  QTest::newRow("no notes") << QDate(2026, 12, 20) << 0 << "Sunday, 20 December 2026";
  QTest::newRow("one note") << QDate(2026, 12, 21) << 1 << "Monday, 21 December 2026, 1 note";
  QTest::newRow("notes") << QDate(2024, 2, 29) << 2 << "Thursday, 29 February 2024, 2 notes";
}

void TestAccessibility::dayNames() {
  QFETCH(QDate, date);
  QFETCH(int, notes);
  QFETCH(QString, name);
  QCOMPARE(CalendarDayName(date, notes), name);
}

void TestAccessibility::calendarTable() {
  TRecordsWindow window;
  QVERIFY(window.Start(QByteArray()));
  auto *calendar = window.Control<TCCalendar>("CCalendar1");
  calendar->SetNoteCounter([](const QDate &day) { return day.day() == 20 ? 2 : 0; });
  calendar->SetCalendarDate(QDate(2026, 12, 20));
  QAccessibleInterface *iface = Iface(calendar);
  QCOMPARE(iface->role(), QAccessible::Table);
  QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Calendar, December 2026"));
  QAccessibleTableInterface *table = iface->tableInterface();
  QVERIFY(table);
  QCOMPARE(table->columnCount(), 7);
  QCOMPARE(table->rowCount(), 6);
  QCOMPARE(table->columnDescription(0), QStringLiteral("Sunday"));
  // December 2026 starts on a Tuesday: the 20th is the first cell of the fourth week.
  QAccessibleInterface *day = table->cellAt(3, 0);
  QCOMPARE(day->text(QAccessible::Name), QStringLiteral("Sunday, 20 December 2026, 2 notes"));
  QCOMPARE(day->role(), QAccessible::Cell);
  QVERIFY(day->state().selected);
  QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *>{day});
  QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QString()); // 29 November: no day
  QVERIFY(!table->cellAt(0, 0)->state().focusable);

  // The keyboard: the focused and selected cell follows every move.
  window.Form().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window.Form()));
  calendar->setFocus();
  QTRY_VERIFY(day->state().focused);
  QCOMPARE(iface->focusChild(), day);
  QTest::keyClick(calendar, Qt::Key_Right);
  QCOMPARE(iface->focusChild()->text(QAccessible::Name),
           QStringLiteral("Monday, 21 December 2026"));
  QVERIFY(table->cellAt(3, 1)->state().focused && table->cellAt(3, 1)->state().selected);
  QVERIFY(!day->state().selected && !day->state().focused);
  QTest::keyClick(calendar, Qt::Key_Down);
  QCOMPARE(iface->focusChild()->text(QAccessible::Name),
           QStringLiteral("Monday, 28 December 2026"));
  QCOMPARE(table->selectedCells(), QList<QAccessibleInterface *>{table->cellAt(4, 1)});
}

// Readers ask for cells at -1,-1 when nothing is selected, and past the grids' ends: no cell,
// no crash, in the painted grids and in Qt's own table of the field editor alike.
void TestAccessibility::gridLookupsOutside() {
  TRecordsWindow window;
  QVERIFY(window.Start(QByteArray()));
  QWidget *panel = window.Panel();
  auto *grid = window.Grid();
  grid->setCurrentIndex(QModelIndex());
  grid->clearSelection();
  for (QWidget *widget : {panel, static_cast<QWidget *>(window.Control<TCCalendar>("CCalendar1")),
                          static_cast<QWidget *>(grid)}) {
    QAccessibleInterface *iface = Iface(widget);
    QVERIFY(iface);
    QAccessibleTableInterface *table = iface->tableInterface();
    if (table) {
      QCOMPARE(table->cellAt(-1, -1), nullptr);
      QCOMPARE(table->cellAt(table->rowCount(), 0), nullptr);
      table->columnDescription(-1); // answers, whatever it says
    }
    // Qt's own table answers child(-1) with an object of its own; it must hold up when read.
    if (QAccessibleInterface *odd = iface->child(-1)) {
      QAccessible::uniqueId(odd); // Qt's cache keeps it from here on, and ends it
      odd->text(QAccessible::Name);
      odd->rect();
      odd->state();
    }
    if (widget != grid)
      QCOMPARE(iface->child(-1), nullptr);
    QCOMPARE(iface->child(iface->childCount() + 5), nullptr);
    iface->focusChild();
  }
  // The empty result list: no rows, nothing selected, no current row.
  QAccessibleInterface *rows = Iface(panel);
  QCOMPARE(rows->role(), QAccessible::List);
  QCOMPARE(rows->childCount(), 0);
  QCOMPARE(rows->focusChild(), nullptr);
  QVERIFY(AccessibleGrid(panel)->selectedCells().isEmpty());
}

// A reader may keep a cell after its table is gone: the cell answers as invalid and empty.
void TestAccessibility::cellKeptAfterTableGone() {
  auto *calendar = new TCCalendar;
  calendar->SetCalendarDate(QDate(2026, 12, 20));
  QAccessibleInterface *cell = Iface(calendar)->tableInterface()->cellAt(3, 0);
  QVERIFY(cell->isValid());
  const QAccessible::Id id = QAccessible::uniqueId(cell);
  auto *grid = new TStringGrid(9, 2);
  QAccessibleInterface *qtCell = Iface(grid)->tableInterface()->cellAt(0, 1);
  QVERIFY(qtCell);
  const QAccessible::Id qtId = QAccessible::uniqueId(qtCell);
  delete calendar;
  delete grid;
  QCOMPARE(QAccessible::accessibleInterface(id), cell);
  QVERIFY(!cell->isValid());
  QCOMPARE(cell->text(QAccessible::Name), QString());
  QCOMPARE(cell->rect(), QRect());
  QCOMPARE(cell->parent(), nullptr);
  QCOMPARE(cell->window(), nullptr);
  QVERIFY(cell->state().invalid);
  QCOMPARE(cell->tableCellInterface(), nullptr);
  QAccessibleActionInterface *actions = cell->actionInterface();
  QVERIFY(actions->actionNames().isEmpty());
  actions->doAction(QAccessibleActionInterface::pressAction());
  // Qt's own cell goes with its table.
  QAccessibleInterface *keptQt = QAccessible::accessibleInterface(qtId);
  QVERIFY(!keptQt || !keptQt->isValid());
}

void TestAccessibility::resultRows() {
  TRecordsWindow window;
  QVERIFY(window.Start(FixtureBytes("records_sample.txt")));
  window.SearchFor(QStringLiteral("a"));
  QVERIFY(window.ShownIcons() >= 2);
  QAccessibleInterface *list = Iface(window.Panel());
  QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Records found"));
  QCOMPARE(list->childCount(), window.ShownIcons());
  for (int n = 1; n <= window.ShownIcons(); ++n) {
    QAccessibleInterface *row = list->child(n - 1);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QStringList texts;
    for (int column = 1; column <= 3; ++column) {
      if (!window.RowLabel(n, column)->text().trimmed().isEmpty())
        texts << window.RowLabel(n, column)->text().trimmed();
    }
    QCOMPARE(row->text(QAccessible::Name), texts.join(QStringLiteral(", ")));
  }
  // The icons are buttons that pick their row.
  QAccessibleInterface *icon = Iface(window.Icon(2));
  QCOMPARE(icon->role(), QAccessible::Button);
  QCOMPARE(icon->text(QAccessible::Name), QStringLiteral("Pick row 2"));
  icon->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_VERIFY(window.RowPicked(2));
  QCOMPARE(window.Value(0), window.RowLabel(2, 1)->text().trimmed());
  // The highlight moved by the keyboard is the list's focused item.
  QVERIFY(window.TabToPanel());
  window.Press(Qt::Key_Down);
  const int highlighted = window.Form().findChild<TResultPanel *>()->HighlightedRow();
  QCOMPARE(highlighted, 2);
  QCOMPARE(list->focusChild(), list->child(1));
  QVERIFY(list->child(1)->state().focused && list->child(1)->state().selected);
}

void TestAccessibility::fieldCellsAndBoxes() {
  TRecordsWindow window;
  QVERIFY(window.Start(FixtureBytes("records_sample.txt")));
  window.Type(5, QStringLiteral("Springfield"));
  QAccessibleTableInterface *table = Iface(window.Grid())->tableInterface();
  QVERIFY(table);
  const auto cellName = [table](int row, int column) {
    return table->cellAt(row, column)->text(QAccessible::Name);
  };
  QCOMPARE(cellName(5, 1), window.Label(5).trimmed() + QStringLiteral(": Springfield"));
  QCOMPARE(cellName(6, 1), window.Label(6).trimmed() + QStringLiteral(": empty"));
  const QList<QAccessibleInterface *> headers =
      table->cellAt(0, 1)->tableCellInterface()->columnHeaderCells();
  QCOMPARE(headers.size(), 1);
  QAccessible::uniqueId(headers.first()); // Qt makes a header cell per call: its cache ends it
  QCOMPARE(headers.first()->text(QAccessible::Name), QStringLiteral("Value"));
  const struct {
    const char *control;
    const char *name;
  } named[] = {{"Edit1", "Year"},       {"Edit2", "Month"},      {"ComboBox1", "hour"},
               {"ComboBox2", "minute"}, {"ComboBox4", "letter"}, {"Button3", "Month back"}};
  for (const auto &[control, name] : named)
    QCOMPARE(window.Control<QWidget>(control)->accessibleName(), QLatin1String(name));
  // The status line's text is its name.
  window.AddressBook();
  auto *status = window.Control<QLabel>("StatusPanel");
  QVERIFY(!status->text().isEmpty());
  QCOMPARE(Iface(status)->text(QAccessible::Name), status->text());
}

void TestAccessibility::clockOncePerMinute() {
  TRecordsWindow window;
  QVERIFY(window.Start(QByteArray()));
  auto *clock = window.Control<QLabel>("Label19");
  auto *ticks = window.Form().findChild<TClock *>();
  QVERIFY(ticks);
  // The name is the label's own (Qt announces its text's changes while it has none): it is
  // set, and so announced, only when the minute changes; the text changes every second.
  QStringList names, texts;
  for (const QTime &time : {QTime(10, 15, 5), QTime(10, 15, 6), QTime(10, 15, 59), QTime(10, 16, 0),
                            QTime(10, 16, 1)}) {
    DateSeam::SetTimeOfDay(time);
    ticks->Timer1Timer();
    if (names.isEmpty() || names.last() != clock->accessibleName())
      names << clock->accessibleName();
    texts << clock->text();
  }
  QCOMPARE(names, (QStringList{QStringLiteral("Time: 10:15"), QStringLiteral("Time: 10:16")}));
  QCOMPARE(texts.size(), 5);
  QCOMPARE(texts.removeDuplicates(), 0);
  QCOMPARE(Iface(clock)->text(QAccessible::Name), QStringLiteral("Time: 10:16"));
}

void TestAccessibility::boardTable() {
  auto form = OpenGameWindow();
  TGame &game = form->Game;
  // An obstacle shown on f6 (7,6).
  game.Pictures[kRowObstaclePicture] = {PictureLeft(7), PictureTop(6), true};
  form->ShowGame();
  QAccessibleInterface *board = Iface(form->Image1);
  QCOMPARE(board->role(), QAccessible::Table);
  QAccessibleTableInterface *table = board->tableInterface();
  QCOMPARE(table->rowCount(), 10);
  QCOMPARE(table->columnCount(), 10);
  const auto square = [table](int x, int y) {
    return table->cellAt(y - 2, x - 2)->text(QAccessible::Name);
  };
  QCOMPARE(square(9, 8), QStringLiteral("h4, your knight"));
  QCOMPARE(square(2, 2), QStringLiteral("a10, computer's knight"));
  QCOMPARE(square(6, 7), QStringLiteral("e5, empty"));
  QCOMPARE(square(7, 6), QStringLiteral("f6, obstacle"));
  QCOMPARE(square(5, 8), QStringLiteral("d4, empty")); // blocked, and looks empty
  QCOMPARE(table->cellAt(-1, -1), nullptr);
  QCOMPARE(Iface(form->Edit1)->text(QAccessible::Name), QStringLiteral("You win"));
  QCOMPARE(Iface(form->Picture(14))->text(QAccessible::Name), QStringLiteral("Your knight, h4"));

  // A reader's press on squares plays as the keys do; the squares read the turn's moves.
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  form->Image1->setFocus();
  table->cellAt(6, 7)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QVERIFY(table->cellAt(6, 7)->state().selected);
  table->cellAt(4, 6)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_VERIFY(!form->Timer1->isActive() && !game.State.TurnPending);
  QCOMPARE(square(8, 6), QStringLiteral("g6, your knight"));
  QCOMPARE(square(9, 8), QStringLiteral("h4, empty"));
  QVERIFY(form->LastMoves().startsWith(QStringLiteral("You: h4 to g6. Computer: ")));
  QCOMPARE(board->text(QAccessible::Description), form->LastMoves());
}

void TestAccessibility::aboutAndHelp() {
  TForm2 about;
  QCOMPARE(Iface(&about)->role(), QAccessible::Dialog);
  QAccessibleInterface *logo = Iface(about.Image1);
  QCOMPARE(logo->role(), QAccessible::Graphic);
  QCOMPARE(logo->text(QAccessible::Name), QStringLiteral("Kelvadore logo"));
  THelpWindow help;
  QCOMPARE(help.focusPolicy(), Qt::StrongFocus);
  QVERIFY(help.textInteractionFlags() & Qt::TextSelectableByKeyboard);
  help.ShowFile(QStringLiteral(KEL_RESOURCES "/Help.hlp"));
  QAccessibleInterface *text = Iface(&help);
  QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Help text"));
  QCOMPARE(text->role(), QAccessible::Document);
  QAccessibleTextInterface *content = text->textInterface();
  QVERIFY(content);
  QCOMPARE(content->characterCount(), help.document()->toPlainText().size());
  QVERIFY(content->text(0, 40).startsWith(QStringLiteral("Kelvadore 1.2 Help")));
  int start = -1, end = -1;
  QCOMPARE(content->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
           QStringLiteral("Kelvadore"));
  content->setSelection(0, 0, 9);
  QCOMPARE(help.textCursor().selectedText(), QStringLiteral("Kelvadore"));
}

void TestAccessibility::nothingNameless() {
  TRecordsWindow window;
  QVERIFY(window.Start(FixtureBytes("records_sample.txt")));
  window.SearchFor(QStringLiteral("a"));
  QStringList nameless;
  FindNameless(Iface(&window.Form()), QStringLiteral("main"), nameless);
  auto game = OpenGameWindow();
  FindNameless(Iface(game.get()), QStringLiteral("game"), nameless);
  TForm2 about;
  about.show();
  FindNameless(Iface(&about), QStringLiteral("about"), nameless);
  QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u'\n')));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
