// The calendar, the clock and the "Date" button in the real main window, driven offscreen with
// today's date and the time of day fixed.

#include "calendar/today.h"
#include "organizer/ccalendar.h"
#include "organizer/field_editor.h"
#include "organizer/main_window.h"
#include "tests/support/main_window_fixture.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace kel;

class TstCalendarWindow : public QObject {
  Q_OBJECT

  test::TMainWindowFixture window_;

  // The program's start on a given day: the window is created, shown and activated.
  void Start(const QDate &today) {
    DateSeam::SetToday(today);
    window_.Open();
  }

  template <class W> W *Control(const char *name) { return window_.Control<W>(name); }
  QPushButton *Button(const char *name) { return Control<QPushButton>(name); }
  QLineEdit *Edit(const char *name) { return Control<QLineEdit>(name); }
  QComboBox *Box(const char *name) { return Control<QComboBox>(name); }
  TCCalendar *Calendar() { return Control<TCCalendar>("CCalendar1"); }
  QTableWidget *Grid() { return Control<QTableWidget>("StringGrid1"); }
  QString Value(int row) {
    auto *item = Grid()->item(row, kValueColumn);
    return item ? item->text() : QString();
  }
  void SetValue(int row, const QString &text) { Grid()->item(row, kValueColumn)->setText(text); }
  // Label2, Edit1, Edit2 in one text, for compact comparisons.
  QString ReadOuts() {
    return Control<QLabel>("Label2")->text() + QLatin1Char('|') + Edit("Edit1")->text() +
           QLatin1Char('|') + Edit("Edit2")->text();
  }
  // Runs button steps by their captions: Y< Y> M< M> and T for "Today".
  void Press(const QString &steps) {
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const char *name = step == QLatin1String("Y<")   ? "Button4"
                         : step == QLatin1String("Y>") ? "Button5"
                         : step == QLatin1String("M<") ? "Button3"
                         : step == QLatin1String("M>") ? "Button2"
                                                       : "Button16";
      QPushButton *button = Button(name);
      QTest::mouseClick(button, Qt::LeftButton);
    }
  }
  QPoint DayPoint(int day) { return Calendar()->DayRect(day).center(); }

private slots:
  void init() { QVERIFY(window_.Prepare()); }
  void cleanup() {
    window_.Close();
    DateSeam::Reset();
  }

  void calendarInItsPlace() {
    Start(QDate(2006, 3, 5));
    TCCalendar *calendar = Calendar();
    QCOMPARE(calendar->geometry(), QRect(8, 69, 224, 141));
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 5));
    // Panel1 lies over the calendar's weekday row; the day rows below it take the clicks.
    QWidget *client = Control<QWidget>("Client");
    QLabel *panel1 = Control<QLabel>("Panel1");
    QCOMPARE(client->childAt(QPoint(8 + 40, 69 + 8)), panel1);
    QCOMPARE(client->childAt(QPoint(8, 69) + DayPoint(20)), calendar);
    QCOMPARE(panel1->text(), QStringLiteral(" San    Mon    Tue   Wed    Thu      Fri      Sat"));
  }

  // Activation writes the year and month edits from today and the date label from the
  // calendar's date without leading zeros.
  void activation() {
    Start(QDate(2006, 3, 5));
    QCOMPARE(ReadOuts(), QStringLiteral("5.3.2006|2006|03"));

    // With the calendar elsewhere, the edits still follow today and the label the calendar.
    Press(QStringLiteral("Y> M> M>"));
    QTest::mouseClick(Calendar(), Qt::LeftButton, {}, DayPoint(9));
    QCOMPARE(ReadOuts(), QStringLiteral("05.05.07|2007|05"));
    window_.Reactivate(); // another form was active, then the main window again
    QCOMPARE(ReadOuts(), QStringLiteral("9.5.2007|2006|03"));
  }

  void buttons_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("readOuts");
    QTest::addColumn<QDate>("calendar");

    QTest::newRow("31 Jan, month on") << QDate(2006, 1, 31) << "M>"
                                      << "28.02.06|2006|02" << QDate(2006, 2, 28);
    QTest::newRow("31 Jan, month on and back") << QDate(2006, 1, 31) << "M> M<"
                                               << "28.01.06|2006|01" << QDate(2006, 1, 28);
    QTest::newRow("29 Feb, year on") << QDate(2008, 2, 29) << "Y>"
                                     << "28.02.09|2009|02" << QDate(2009, 2, 28);
    QTest::newRow("29 Feb, year back") << QDate(2008, 2, 29) << "Y<"
                                       << "28.02.07|2007|02" << QDate(2007, 2, 28);
    // Month buttons write only the month edit, so the year edit keeps the old year.
    QTest::newRow("15 Dec, month on") << QDate(2006, 12, 15) << "M>"
                                      << "15.01.07|2006|01" << QDate(2007, 1, 15);
    QTest::newRow("15 Dec, month and year on") << QDate(2006, 12, 15) << "M> Y>"
                                               << "15.01.08|2008|01" << QDate(2008, 1, 15);
    QTest::newRow("5 Jan, year back then month back") << QDate(2006, 1, 5) << "Y< M<"
                                                      << "05.12.04|2005|12" << QDate(2004, 12, 5);
    QTest::newRow("Today from February of another year")
        << QDate(2006, 3, 30) << "Y> M<"
        << "28.02.07|2007|02" << QDate(2007, 2, 28);
    QTest::newRow("Today lands on the 30th") << QDate(2006, 3, 30) << "Y> M< T"
                                             << "30.03.06|2006|03" << QDate(2006, 3, 30);
    QTest::newRow("years keep four digits") << QDate(5, 6, 7) << "Y< Y<"
                                            << "07.06.03|0003|06" << QDate(3, 6, 7);
  }
  void buttons() {
    QFETCH(QDate, today);
    QFETCH(QString, steps);
    QFETCH(QString, readOuts);
    QFETCH(QDate, calendar);
    Start(today);
    Press(steps);
    QCOMPARE(ReadOuts(), readOuts);
    QCOMPARE(Calendar()->CalendarDate(), calendar);
    QCOMPARE(MessageSeam::Errors(), QStringList());
  }

  // A step past 31 December 9999 shows the date error; the calendar and the read-outs stay.
  void stepPastTheEnd_data() {
    QTest::addColumn<QString>("steps");
    QTest::newRow("month on") << "M>";
    QTest::newRow("year on") << "Y>";
  }
  void stepPastTheEnd() {
    QFETCH(QString, steps);
    Start(QDate(9999, 12, 31));
    Press(QStringLiteral("Y< Y>")); // the read-outs now in the dd.mm.yy form
    QCOMPARE(ReadOuts(), QStringLiteral("31.12.99|9999|12"));
    Edit("Edit1")->setText(QStringLiteral("typed"));
    Press(steps);
    QCOMPARE(MessageSeam::Errors(),
             QStringList{QStringLiteral("Invalid argument to date encode.")});
    QCOMPARE(ReadOuts(), QStringLiteral("31.12.99|typed|12"));
    QCOMPARE(Calendar()->CalendarDate(), QDate(9999, 12, 31));
  }

  // The year and month buttons write only their own edit; text typed into the edits changes
  // nothing and is overwritten only by a step that writes that edit.
  void editsWrittenOnlyAsTheirButtonsSay() {
    Start(QDate(2006, 3, 5));
    QTest::keyClicks(Edit("Edit1"), QStringLiteral("1999"));
    Edit("Edit2")->setText(QStringLiteral("xx"));
    QCOMPARE(Calendar()->CalendarDate(), QDate(2006, 3, 5));
    Press(QStringLiteral("Y>"));
    QCOMPARE(ReadOuts(), QStringLiteral("05.03.07|2007|xx"));
    Edit("Edit1")->setText(QStringLiteral("yy"));
    Press(QStringLiteral("M<"));
    QCOMPARE(ReadOuts(), QStringLiteral("05.02.07|yy|02"));
  }

  // A single click moves the calendar quietly; a double click writes the date it moved to.
  void clickAndDoubleClick() {
    Start(QDate(2006, 3, 5));
    Edit("Edit1")->setText(QStringLiteral("a"));
    Edit("Edit2")->setText(QStringLiteral("b"));
    TCCalendar *calendar = Calendar();
    QTest::mouseClick(calendar, Qt::LeftButton, {}, DayPoint(20));
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 20));
    QCOMPARE(ReadOuts(), QStringLiteral("5.3.2006|a|b"));

    // Before day 1 (1 March 2006 is a Wednesday): nothing moves and nothing is written.
    const QPoint empty = calendar->CellRect(1, 1).center();
    QTest::mouseClick(calendar, Qt::LeftButton, {}, empty);
    QTest::mouseDClick(calendar, Qt::LeftButton, {}, empty);
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 20));
    QCOMPARE(ReadOuts(), QStringLiteral("5.3.2006|a|b"));

    QTest::mouseDClick(calendar, Qt::LeftButton, {}, DayPoint(27));
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 27));
    QCOMPARE(ReadOuts(), QStringLiteral("27.03.06|2006|03"));

    // Arrow keys move quietly too.
    QTest::keyClick(calendar, Qt::Key_Up);
    QCOMPARE(calendar->CalendarDate(), QDate(2006, 3, 20));
    QCOMPARE(ReadOuts(), QStringLiteral("27.03.06|2006|03"));
  }

  // "Date": row 2 the hour and minute boxes joined by ":", row 1 the date label as it stands,
  // row 3 emptied, in either record kind; other rows untouched.
  void dateButton_data() {
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("at start, address mode") << false << "00"
                                            << "00"
                                            << ""
                                            << "5.3.2006"
                                            << "00:00";
    QTest::newRow("after a month step") << false << "00"
                                        << "00"
                                        << "M>"
                                        << "05.04.06"
                                        << "00:00";
    QTest::newRow("23:55, notes") << true << "23"
                                  << "55"
                                  << ""
                                  << "5.3.2006"
                                  << "23:55";
    QTest::newRow("09 and a typed 7") << true << "09"
                                      << "7"
                                      << "Y<"
                                      << "05.03.05"
                                      << "09:7";
    QTest::newRow("anything typed") << false << "x"
                                    << ""
                                    << "T"
                                    << "05.03.06"
                                    << "x:";
  }
  void dateButton() {
    QFETCH(bool, notes);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QString, steps);
    QFETCH(QString, date);
    QFETCH(QString, time);
    Start(QDate(2006, 3, 5));
    if (notes)
      QTest::mouseClick(Button("Button9"), Qt::LeftButton);
    for (int row = 0; row < 9; ++row)
      SetValue(row, QStringLiteral("v%1").arg(row));
    Box("ComboBox1")->setCurrentText(hour);
    Box("ComboBox2")->setCurrentText(minute);
    Press(steps);
    QTest::mouseClick(Button("Button15"), Qt::LeftButton);
    QCOMPARE(Value(1), date);
    QCOMPARE(Value(2), time);
    QCOMPARE(Value(3), QString());
    for (int row : {0, 4, 5, 6, 7, 8})
      QCOMPARE(Value(row), QStringLiteral("v%1").arg(row));
    QCOMPARE(window_.Session().RecordKind, notes ? QByteArray("3") : QByteArray("1"));
    QCOMPARE(Grid()->item(1, 0)->text(),
             notes ? QStringLiteral(" Date") : QStringLiteral(" Home Fhone"));
  }

  // A value still being typed into row 3 must not come back over the emptied row.
  void dateButtonWhileACellIsEdited() {
    Start(QDate(2006, 3, 5));
    QTableWidget *grid = Grid();
    grid->setCurrentCell(3, kValueColumn);
    grid->editItem(grid->item(3, kValueColumn));
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("stale"));
    QTest::mouseClick(Button("Button15"), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(Value(3), QString());
    QCOMPARE(Value(1), QStringLiteral("5.3.2006"));
  }

  void clock() {
    DateSeam::SetTimeOfDay(QTime(14, 5, 9));
    Start(QDate(2006, 3, 5));
    QTimer *timer = Control<QTimer>("Timer1");
    QLabel *clock = Control<QLabel>("Label19");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(clock->text(), QString()); // empty until the first tick
    QTRY_COMPARE_WITH_TIMEOUT(clock->text(), QStringLiteral("14:05:09"), 3000);
    DateSeam::SetTimeOfDay(QTime(9, 7, 3));
    QTRY_COMPARE_WITH_TIMEOUT(clock->text(), QStringLiteral("09:07:03"), 3000);
  }
};

QTEST_MAIN(TstCalendarWindow)
#include "tst_calendar_window.moc"
