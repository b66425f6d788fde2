// Which F1/F2 texts date a note, and to what day and minute.
#include "book/note_date.h"

#include <QTest>

using namespace kel;

// Runs pairs of F1 and F2 texts through NoteWhen and checks the day and minute that come back. Qt
// Test pairs the two slots by name: it fills the table from the _data slot, then calls the test
// slot once per row, so column names and types must match what the test fetches. F1 alone decides
// the day: an unreadable F2 still leaves a day note, while an unreadable F1 discards even a valid
// time.
class TstNoteDate : public QObject {
  Q_OBJECT
private slots:
  void Dates_data();
  void Dates();
};

void TstNoteDate::Dates_data() {
  QTest::addColumn<QByteArray>("f1");
  QTest::addColumn<QByteArray>("f2");
  QTest::addColumn<QDate>("day");  // invalid: undated
  QTest::addColumn<int>("minute"); // -1: a day note (or undated)
  const QDate d20(2026, 12, 20);
  // Minutes count from midnight: 9:05 is 9 * 60 + 5 = 545.
  QTest::newRow("d.m.yyyy") << QByteArray("20.12.2026") << QByteArray("9:05") << d20 << 545;
  QTest::newRow("no zeros") << QByteArray("5.3.2006") << QByteArray("14:30") << QDate(2006, 3, 5)
                            << 870;
  QTest::newRow("dd.mm.yy") << QByteArray("05.03.06") << QByteArray("") << QDate(2006, 3, 5) << -1;
  QTest::newRow("yy is 20yy") << QByteArray("31.12.99") << QByteArray("23:59")
                              << QDate(2099, 12, 31) << 1439;
  // Four digits are taken literally, so 0001 is year 1, not 2001; 00:01 is the earliest time that
  // still counts as one.
  QTest::newRow("dd.mm.yyyy") << QByteArray("01.01.0001") << QByteArray("00:01") << QDate(1, 1, 1)
                              << 1;
  QTest::newRow("blanks aside") << QByteArray("  20.12.2026 ") << QByteArray(" 09:00 ") << d20
                                << 540;
  QTest::newRow("00:00 is a day note")
      << QByteArray("20.12.2026") << QByteArray("00:00") << d20 << -1;
  QTest::newRow("0:00 too") << QByteArray("20.12.2026") << QByteArray("0:00") << d20 << -1;
  // From here to "time with text", F2 is no valid time, yet the date stands and the minute falls
  // back to -1.
  QTest::newRow("hour 24") << QByteArray("20.12.2026") << QByteArray("24:00") << d20 << -1;
  QTest::newRow("minute 60") << QByteArray("20.12.2026") << QByteArray("10:60") << d20 << -1;
  QTest::newRow("one-digit minute") << QByteArray("20.12.2026") << QByteArray("10:5") << d20 << -1;
  QTest::newRow("time with text") << QByteArray("20.12.2026") << QByteArray("10:00 am") << d20
                                  << -1;
  QTest::newRow("leap day") << QByteArray("29.2.2024") << QByteArray("") << QDate(2024, 2, 29)
                            << -1;
  QTest::newRow("no leap day") << QByteArray("29.02.2023") << QByteArray("10:00") << QDate() << -1;
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  QTest::newRow("1900 no leap") << QByteArray("29.2.1900") << QByteArray("") << QDate() << -1;
  QTest::newRow("31 April") << QByteArray("31.4.2026") << QByteArray("") << QDate() << -1;
  QTest::newRow("month 13") << QByteArray("01.13.2026") << QByteArray("") << QDate() << -1;
  QTest::newRow("day 0") << QByteArray("0.1.2026") << QByteArray("") << QDate() << -1;
  QTest::newRow("year 0") << QByteArray("1.1.0000") << QByteArray("") << QDate() << -1;
  // A two-digit year needs two-digit day and month: 05.03.06 above is a date, 5.3.06 is not.
  QTest::newRow("d.m.yy") << QByteArray("5.3.06") << QByteArray("") << QDate() << -1;
  QTest::newRow("three-digit year") << QByteArray("05.03.206") << QByteArray("") << QDate() << -1;
  QTest::newRow("five-digit year") << QByteArray("05.03.20266") << QByteArray("") << QDate() << -1;
  QTest::newRow("slashes") << QByteArray("20/12/2026") << QByteArray("") << QDate() << -1;
  QTest::newRow("trailing dot") << QByteArray("20.12.2026.") << QByteArray("") << QDate() << -1;
  QTest::newRow("inner blank") << QByteArray("20. 12.2026") << QByteArray("") << QDate() << -1;
  // A valid time cannot date a note by itself, so the minute is -1 here too.
  QTest::newRow("phone number") << QByteArray("555-0101") << QByteArray("9:00") << QDate() << -1;
  QTest::newRow("empty") << QByteArray("") << QByteArray("9:00") << QDate() << -1;
  QTest::newRow("blanks") << QByteArray("   ") << QByteArray("") << QDate() << -1;
}

void TstNoteDate::Dates() {
  QFETCH(QByteArray, f1);
  QFETCH(QByteArray, f2);
  QFETCH(QDate, day);
  QFETCH(int, minute);
  const TNoteWhen when = NoteWhen(f1, f2);
  QCOMPARE(when.Day, day);
  QCOMPARE(when.Minute, minute);
  QCOMPARE(when.Dated(), day.isValid());
  // NoteDate sees only F1 and must give the same day as NoteWhen, whatever F2 holds.
  QCOMPARE(NoteDate(f1), day);
}

QTEST_APPLESS_MAIN(TstNoteDate)
#include "tst_note_date.moc"
