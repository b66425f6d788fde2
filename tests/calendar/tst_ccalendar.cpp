// The month grid on its own: date steps and their limits, the grid's layout of a month, what
// clicks, double clicks and arrow keys do, and what it draws.

#include "calendar/today.h"
#include "core/raised_error.h"
#include "organizer/ccalendar.h"

#include <QSignalSpy>
#include <QtTest>

using kel::TCCalendar;

// Drives a TCCalendar directly, through its date methods or simulated mouse and key input, and
// compares the date it then holds. Each slot ending in _data fills the table for the slot of the
// same base name, which Qt Test runs once per row. Tests that need geometry, input or painting
// take a shown calendar from MakeCalendar; the others build one on the stack. Clicks are aimed
// through DayRect and CellRect, so when monthLayout fails, failures in the mouse tests may only
// follow from it.
class TstCCalendar : public QObject {
  Q_OBJECT

private:
  // A calendar of the main window's size on the given date, shown so that it takes input.
  std::unique_ptr<TCCalendar> MakeCalendar(const QDate &date) {
    // The calendar has no parent widget, so the returned pointer is its sole owner and the test's
    // end destroys it. The fixed size matters: monthLayout checks the cells against the same 224 x
    // 141.
    auto calendar = std::make_unique<TCCalendar>();
    calendar->resize(224, 141);
    calendar->SetCalendarDate(date);
    calendar->show();
    return calendar;
  }

private slots:
  // Qt Test calls this after every test and every data row, also when a comparison has failed and
  // left the test early, so a fixed today cannot leak into the next one.
  void cleanup() { kel::DateSeam::Reset(); }

  void startsOnToday() {
    // The calendar is given no date in this test, so today must be fixed before it is constructed.
    kel::DateSeam::SetToday(QDate(2006, 3, 5));
    TCCalendar calendar;
    QCOMPARE(calendar.GetDateElement(1), 2006);
    QCOMPARE(calendar.GetDateElement(2), 3);
    QCOMPARE(calendar.GetDateElement(3), 5);
    // Elements 1, 2 and 3 are year, month and day; an index beyond them gives 0, not an error.
    QCOMPARE(calendar.GetDateElement(4), 0);
  }

  // Steps: M+ next month, M- previous month, Y+ next year, Y- previous year, applied in turn.
  // A step that fails must raise the date error and leave the date where it was.
  void steps_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<bool>("fails");

    // The day cut to fit February is not remembered: 31 January becomes 28 February, and the step
    // back gives 28 January.
    QTest::newRow("31 Jan, month on and back")
        << QDate(2006, 1, 31) << "M+ M-" << QDate(2006, 1, 28) << false;
    QTest::newRow("31 Jan, month on") << QDate(2006, 1, 31) << "M+" << QDate(2006, 2, 28) << false;
    QTest::newRow("31 Jan leap year, month on")
        << QDate(2008, 1, 31) << "M+" << QDate(2008, 2, 29) << false;
    QTest::newRow("31 Mar, month back")
        << QDate(2006, 3, 31) << "M-" << QDate(2006, 2, 28) << false;
    QTest::newRow("31 Oct, month on")
        << QDate(2006, 10, 31) << "M+" << QDate(2006, 11, 30) << false;
    QTest::newRow("15 Dec, month on over the year")
        << QDate(2006, 12, 15) << "M+" << QDate(2007, 1, 15) << false;
    QTest::newRow("15 Jan, month back over the year")
        << QDate(2007, 1, 15) << "M-" << QDate(2006, 12, 15) << false;
    QTest::newRow("29 Feb, year on") << QDate(2008, 2, 29) << "Y+" << QDate(2009, 2, 28) << false;
    QTest::newRow("29 Feb, year back") << QDate(2008, 2, 29) << "Y-" << QDate(2007, 2, 28) << false;
    // The day number is what a step keeps, not the place at the month's end: 28 February 2007 does
    // not become the 29th in 2008.
    QTest::newRow("28 Feb, year on stays 28")
        << QDate(2007, 2, 28) << "Y+" << QDate(2008, 2, 28) << false;
    QTest::newRow("12 months on") << QDate(2006, 5, 20) << "M+ M+ M+ M+ M+ M+ M+ M+ M+ M+ M+ M+"
                                  << QDate(2007, 5, 20) << false;
    QTest::newRow("last month of range")
        << QDate(9999, 11, 30) << "M+" << QDate(9999, 12, 30) << false;
    // Dates run from year 1 to year 9999. This step would reach January 10000, so the row expects
    // its own start date back; the rows below do the same at the lower end.
    QTest::newRow("month past 9999") << QDate(9999, 12, 31) << "M+" << QDate(9999, 12, 31) << true;
    QTest::newRow("year past 9999") << QDate(9999, 1, 1) << "Y+" << QDate(9999, 1, 1) << true;
    QTest::newRow("first month of range") << QDate(1, 2, 1) << "M-" << QDate(1, 1, 1) << false;
    QTest::newRow("month before year 1") << QDate(1, 1, 31) << "M-" << QDate(1, 1, 31) << true;
    QTest::newRow("year before year 1") << QDate(1, 6, 5) << "Y-" << QDate(1, 6, 5) << true;
    QTest::newRow("year back into year 1") << QDate(2, 6, 5) << "Y-" << QDate(1, 6, 5) << false;
  }
  void steps() {
    QFETCH(QDate, start);
    QFETCH(QString, ops);
    QFETCH(QDate, expected);
    QFETCH(bool, fails);

    TCCalendar calendar;
    calendar.SetCalendarDate(start);
    QString error;
    // The error text stays empty unless a step raises, so the one comparison below catches both a
    // missing error and an unexpected one. A raise also leaves the loop, so steps after a failing
    // one are not run.
    try {
      // Whatever is not M+, M- or Y+ falls to the last branch and steps a year back, so a new kind
      // of step needs its own branch.
      for (const QString &op : ops.split(QLatin1Char(' '))) {
        if (op == QLatin1String("M+"))
          calendar.NextMonth();
        else if (op == QLatin1String("M-"))
          calendar.PrevMonth();
        else if (op == QLatin1String("Y+"))
          calendar.NextYear();
        else
          calendar.PrevYear();
      }
    } catch (const kel::TRaisedError &e) {
      error = e.text();
    }
    QCOMPARE(error, fails ? QStringLiteral("Invalid argument to date encode") : QString());
    QCOMPARE(calendar.CalendarDate(), expected);
    QCOMPARE(calendar.GetDateElement(1), expected.year());
    QCOMPARE(calendar.GetDateElement(2), expected.month());
    QCOMPARE(calendar.GetDateElement(3), expected.day());
  }

  void setDateOutOfRangeRaises() {
    TCCalendar calendar;
    calendar.SetCalendarDate(QDate(2006, 3, 5));
    // Two kinds of bad date are refused: a valid QDate past year 9999 and a null one. Neither may
    // disturb the date set before.
    QVERIFY_THROWS_EXCEPTION(kel::TRaisedError, calendar.SetCalendarDate(QDate(10000, 1, 1)));
    QVERIFY_THROWS_EXCEPTION(kel::TRaisedError, calendar.SetCalendarDate(QDate()));
    QCOMPARE(calendar.CalendarDate(), QDate(2006, 3, 5));
  }

  // Where a month's days stand: Sunday is the first column, day 1 in the first week row.
  void monthLayout_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    // The date picks only the month shown; the day is the one looked up. Row 0 is the header, so
    // weeks count from 1. For 28 February the month starts in column 3, and 3 + 27 = 30 gives
    // column 30 % 7 = 2 and row 30 / 7 + 1 = 5.
    QTest::newRow("1 Feb 2006, a Wednesday") << QDate(2006, 2, 10) << 1 << 3 << 1;
    QTest::newRow("28 Feb 2006, a Tuesday") << QDate(2006, 2, 10) << 28 << 2 << 5;
    QTest::newRow("1 Oct 2006, a Sunday") << QDate(2006, 10, 3) << 1 << 0 << 1;
    QTest::newRow("7 Oct 2006, a Saturday") << QDate(2006, 10, 3) << 7 << 6 << 1;
    // December 2007 starts on a Saturday, so the 31st has index 6 + 30 = 36: column 1, row 6, the
    // last row of the grid.
    QTest::newRow("31 Dec 2007 in the sixth week") << QDate(2007, 12, 3) << 31 << 1 << 6;
    QTest::newRow("1 Jan of year 1, a Monday") << QDate(1, 1, 1) << 1 << 1 << 1;
    QTest::newRow("31 Dec 9999, a Friday") << QDate(9999, 12, 1) << 31 << 5 << 5;
  }
  void monthLayout() {
    QFETCH(QDate, date);
    QFETCH(int, day);
    QFETCH(int, column);
    QFETCH(int, row);
    auto calendar = MakeCalendar(date);
    // The two lookups must be each other's inverse: DayAt goes from cell to day, DayRect from day
    // to cell.
    QCOMPARE(calendar->DayAt(column, row), day);
    QCOMPARE(calendar->DayRect(day), calendar->CellRect(column, row));
    // Every cell lies inside the 224 x 141 area, and the seven rows fill most of it.
    QVERIFY(QRect(0, 0, 224, 141).contains(calendar->CellRect(6, 6)));
    QVERIFY(calendar->CellRect(6, 6).bottom() >= 130);
    // The cells in front of day 1 are empty, and so is the header row.
    const int firstIndex = (QDate(date.year(), date.month(), 1).dayOfWeek() % 7);
    // QDate counts Monday as 1 and Sunday as 7, and the % 7 turns Sunday into column 0. October
    // 2006 starts on a Sunday, so there this loop has nothing to check.
    for (int c = 0; c < firstIndex; ++c)
      QCOMPARE(calendar->DayAt(c, 1), 0);
    for (int c = 0; c < 7; ++c)
      QCOMPARE(calendar->DayAt(c, 0), 0);
  }

  void singleClickMovesQuietly() {
    auto calendar = MakeCalendar(QDate(2006, 3, 5));
    QSignalSpy spy(calendar.get(), &TCCalendar::DblClick);
    QTest::mouseClick(calendar.get(), Qt::LeftButton, {}, calendar->DayRect(20).center());
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 20));
    QCOMPARE(spy.count(), 0);
    // Day 9 differs from the current 20, so a right click that moved the calendar would show.
    QTest::mouseClick(calendar.get(), Qt::RightButton, {}, calendar->DayRect(9).center());
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 20));
  }

  void doubleClickTellsAfterMoving() {
    auto calendar = MakeCalendar(QDate(2006, 3, 5));
    QList<QDate> seen;
    // The date is read while the signal is being delivered. A signal sent before the move would
    // record 5 March, and a second signal would lengthen the list; counting signals alone would
    // miss the wrong order.
    connect(calendar.get(), &TCCalendar::DblClick, this,
            [&] { seen.append(calendar->CalendarDate()); });
    QTest::mouseDClick(calendar.get(), Qt::LeftButton, {}, calendar->DayRect(20).center());
    QCOMPARE(seen, QList<QDate>{QDate(2006, 3, 20)});
  }

  // Clicks and double clicks outside the day cells: before day 1, after the last day, on the
  // header row and on a grid line.
  void emptyCellsChangeNothing_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    // March 2006 begins on a Wednesday (column 3) and ends on a Friday (row 5, column 5).
    QTest::newRow("before day 1") << 0 << 1;
    QTest::newRow("just before day 1") << 2 << 1;
    // This cell has index 4 * 7 + 6 = 34, which would be day 32. March's 31st has index 33, so row
    // 6 is blank throughout.
    QTest::newRow("after the last day") << 6 << 5;
    QTest::newRow("last row") << 3 << 6;
    QTest::newRow("header row") << 4 << 0;
  }
  void emptyCellsChangeNothing() {
    QFETCH(int, column);
    QFETCH(int, row);
    auto calendar = MakeCalendar(QDate(2006, 3, 5));
    QSignalSpy spy(calendar.get(), &TCCalendar::DblClick);
    const QPoint at = calendar->CellRect(column, row).center();
    QTest::mouseClick(calendar.get(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(calendar.get(), Qt::LeftButton, {}, at);
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 5));
    QCOMPARE(spy.count(), 0);
  }

  void gridLineIsNoCell() {
    auto calendar = MakeCalendar(QDate(2006, 3, 5));
    const QRect day15 = calendar->DayRect(15);
    // QRect::right() is the last pixel inside the cell, so one more lands on the line between the
    // 15th and the 16th. Taking it for either day would move the date off the 5th.
    QTest::mouseClick(calendar.get(), Qt::LeftButton, {},
                      QPoint(day15.right() + 1, day15.center().y()));
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 5));
  }

  void arrowKeys_data() {
    QTest::addColumn<QDate>("start");
    // Qt Test requires the fetched type to match the column's, hence the casts to int in the rows
    // and back to Qt::Key in the test.
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("right") << QDate(2006, 3, 5) << int(Qt::Key_Right) << QDate(2006, 3, 6);
    // 5 March 2006 is a Sunday in column 0, so this step also crosses from the start of one week
    // row to the end of the row above.
    QTest::newRow("left") << QDate(2006, 3, 5) << int(Qt::Key_Left) << QDate(2006, 3, 4);
    QTest::newRow("down") << QDate(2006, 3, 5) << int(Qt::Key_Down) << QDate(2006, 3, 12);
    QTest::newRow("up") << QDate(2006, 3, 12) << int(Qt::Key_Up) << QDate(2006, 3, 5);
    // Arrow keys never leave the month: a move that would is dropped whole, not cut to the nearest
    // day. Down from the 27th would be 34, and the date stays on the 27th.
    QTest::newRow("left from day 1 stays")
        << QDate(2006, 3, 1) << int(Qt::Key_Left) << QDate(2006, 3, 1);
    QTest::newRow("up in the first week stays")
        << QDate(2006, 3, 4) << int(Qt::Key_Up) << QDate(2006, 3, 4);
    QTest::newRow("right from the last day stays")
        << QDate(2006, 3, 31) << int(Qt::Key_Right) << QDate(2006, 3, 31);
    QTest::newRow("down in the last week stays")
        << QDate(2006, 3, 27) << int(Qt::Key_Down) << QDate(2006, 3, 27);
  }
  void arrowKeys() {
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(QDate, expected);
    auto calendar = MakeCalendar(start);
    QSignalSpy spy(calendar.get(), &TCCalendar::DblClick);
    QTest::keyClick(calendar.get(), Qt::Key(key));
    QCOMPARE(calendar->CalendarDate(), expected);
    QCOMPARE(spy.count(), 0);
  }

  // The current day is drawn selected, and the selection follows the date.
  void drawsSelectedDay() {
    auto calendar = MakeCalendar(QDate(2006, 3, 5));
    const QColor highlight(0, 0, 128);
    const QColor window(255, 255, 255);
    // Each call grabs the widget afresh, so it sees the current state. The pixel just inside the
    // cell's corner stands for the cell's background.
    auto corner = [&](int day) {
      const QImage image = calendar->grab().toImage();
      return QColor(image.pixel(calendar->DayRect(day).topLeft() + QPoint(1, 1)));
    };
    QCOMPARE(corner(5), highlight);
    QCOMPARE(corner(6), window);
    calendar->NextMonth(); // 5 April 2006 stands in another cell
    QCOMPARE(corner(5), highlight);
    // 1 April has index 6, so the 5th has index 10: column 3, row 2. In March the 5th stood in
    // column 0 of that row, so a selection left behind in the old cell would fail the check above.
    QCOMPARE(calendar->DayRect(5), calendar->CellRect(3, 2)); // 1 April is a Saturday
    QTest::mouseClick(calendar.get(), Qt::LeftButton, {}, calendar->DayRect(6).center());
    QCOMPARE(corner(6), highlight);
    // The day left behind must be drawn plain again, not just the new one highlighted.
    QCOMPARE(corner(5), window);
  }
};

// Supplies a main() with a QApplication, which widgets need before they can be constructed.
QTEST_MAIN(TstCCalendar)
#include "tst_ccalendar.moc"
