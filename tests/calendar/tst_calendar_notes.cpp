// The calendar and the book's dated notes in the real main window: the marked days after every
// kind of change, a day's notes and the coming notes listed in the panel twelve at a time, and
// the picked note's Edit and Delete.

#include "calendar/today.h"
#include "organizer/ccalendar.h"
#include "tests/records/records_window.h"

#include <QAction>

using namespace kel;
using namespace kel::test;

namespace {

const QDate kToday(2026, 12, 18);

QByteArray Note(const QByteArray &title, const QByteArray &date, const QByteArray &time) {
  return MakeRecordLine({title, date, time, "text", {}, {}, {}, {}, {}});
}

// A book from the template with the note lines under their titles' sections.
QByteArray BookWith(const QList<QByteArray> &notes) {
  QList<QByteArray> lines = TemplateLines();
  for (const QByteArray &note : notes) {
    const TSectionKey key = SectionKey(kNoteKind, ReadRecordLine(note)[0]);
    lines.insert(lines.indexOf(key.Marker) + 1, note);
  }
  return Serialize(lines);
}

} // namespace

class TstCalendarNotes : public QObject {
  Q_OBJECT

  TRecordsWindow w_;

  TCCalendar *Calendar() { return w_.Control<TCCalendar>("CCalendar1"); }
  // The notes the calendar counts on days 20 and 21 of the shown month (December 2026).
  QList<int> Marks() { return {Calendar()->NoteCount(20), Calendar()->NoteCount(21)}; }
  QString Status() { return w_.Control<QLabel>("StatusPanel")->text(); }
  void Trigger(const char *item) { w_.Control<QAction>(item)->trigger(); }
  void DoubleClickDay(int day) {
    QTest::mouseDClick(Calendar(), Qt::LeftButton, {}, Calendar()->DayRect(day).center());
  }
  // Notes mode, the fields typed, "Add".
  void AddNote(const QString &title, const QString &date, const QString &time) {
    w_.Notes();
    w_.Type(0, title);
    w_.Type(1, date);
    w_.Type(2, time);
    w_.Add();
  }

private slots:
  void init() { DateSeam::SetToday(kToday); }
  void cleanup() {
    w_.Close();
    DateSeam::Reset();
  }

  // The marks follow each kind of change at once; a change another copy made on disk shows at
  // the next activation.
  void marksFollowEveryChange_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("add") << "add" << QList<int>{2, 0};
    QTest::newRow("edit to another day") << "edit" << QList<int>{0, 1};
    QTest::newRow("delete") << "delete" << QList<int>{0, 0};
    QTest::newRow("undo of an add") << "undo" << QList<int>{1, 0};
    QTest::newRow("redo of an add") << "redo" << QList<int>{2, 0};
    QTest::newRow("restore") << "restore" << QList<int>{1, 0};
    QTest::newRow("another copy") << "other copy" << QList<int>{1, 3};
  }
  void marksFollowEveryChange() {
    QFETCH(QString, change);
    QFETCH(QList<int>, after);
    QVERIFY(w_.Start(BookWith({Note("Meeting", "20.12.2026", "09:30")})));
    QCOMPARE(Marks(), QList<int>({1, 0}));
    if (change == "add" || change == "undo" || change == "redo") {
      AddNote("Party", "20.12.26", "18:00");
      if (change != "add")
        Trigger("Undo1");
      if (change == "redo")
        Trigger("Redo1");
    } else if (change == "edit" || change == "delete") {
      w_.Notes();
      w_.SearchFor("Meeting");
      QVERIFY(w_.ClickRow(1));
      MessageSeam::QueueAnswer(true);
      if (change == "edit") {
        w_.Type(1, "21.12.2026");
        w_.Edit();
      } else {
        w_.Delete();
      }
    } else if (change == "restore") {
      AddNote("Party", "20.12.2026", "18:00");
      QCOMPARE(Marks(), QList<int>({2, 0}));
      MessageSeam::QueueChoice(0); // the newest backup: the book before the add
      MessageSeam::QueueAnswer(true);
      Trigger("Restore1");
    } else if (change == "other copy") {
      QVERIFY(w_.WriteBook(
          BookWith({Note("Meeting", "20.12.2026", "09:30"), Note("Call", "21.12.2026", "00:00"),
                    Note("Cake", "21.12.2026", "15:00"), Note("Card", "21.12.2026", "")})));
      QCOMPARE(Marks(), QList<int>({1, 0})); // not before the window looks again
      w_.Reactivate();
    }
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(Marks(), after);
  }

  // Another copy's change also shows at the next clock tick, with no activation.
  void marksFollowTheFileAtTheClockTick() {
    QVERIFY(w_.Start(BookWith({})));
    QCOMPARE(Marks(), QList<int>({0, 0}));
    QVERIFY(w_.WriteBook(BookWith({Note("Call", "21.12.2026", "10:00")})));
    QTRY_COMPARE_WITH_TIMEOUT(Marks(), QList<int>({0, 1}), 3000);
  }

  // A double click on a day, and Enter on the calendar, write the date read-outs and list the
  // day's notes: day notes first, then by time; the status counts them.
  void dayListAndItsStatus_data() {
    QTest::addColumn<QList<QByteArray>>("notes");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("status");
    QTest::newRow("none") << QList<QByteArray>{Note("Other", "21.12.2026", "09:00")}
                          << QStringList{} << "No notes on 20.12.2026";
    QTest::newRow("one") << QList<QByteArray>{Note("Only", "20.12.2026", "")} << QStringList{"Only"}
                         << "1 note on 20.12.2026";
    QTest::newRow("three") << QList<QByteArray>{Note("Late", "20.12.2026", "18:00"),
                                                Note("Day", "20.12.26", "00:00"),
                                                Note("Early", "20.12.2026", "7:15"),
                                                Note("Next", "21.12.2026", "")}
                           << QStringList{"Day", "Early", "Late"} << "3 notes on 20.12.2026";
  }
  void dayListAndItsStatus() {
    QFETCH(QList<QByteArray>, notes);
    QFETCH(QStringList, titles);
    QFETCH(QString, status);
    QVERIFY(w_.Start(BookWith(notes)));
    DoubleClickDay(20);
    QCOMPARE(w_.Control<QLabel>("Label2")->text(), QStringLiteral("20.12.26"));
    QCOMPARE(w_.ShownNames(), titles);
    QCOMPARE(Status(), status);
    // Enter on the calendar lists the selected day the same way.
    w_.Reactivate();
    QCOMPARE(w_.ShownNames(), QStringList());
    Calendar()->setFocus();
    QTest::keyClick(Calendar(), Qt::Key_Return);
    QCOMPARE(w_.ShownNames(), titles);
    QCOMPARE(Status(), status);
  }

  // Fourteen notes on a day: twelve, then F3 the last two, then F3 says there are no more and
  // leaves the panel. A picked row loads its note as a note, and Delete takes out its line.
  void dayListPagesAndPicks() {
    QList<QByteArray> notes;
    for (int k = 0; k < 14; ++k)
      notes << Note("N" + QByteArray::number(k).rightJustified(2, '0'), "20.12.2026",
                    QByteArray::number(10 + k) + ":00");
    QVERIFY(w_.Start(BookWith(notes)));
    DoubleClickDay(20);
    QCOMPARE(w_.ShownNames().size(), 12);
    QCOMPARE(w_.ShownNames().first(), QStringLiteral("N00"));
    QCOMPARE(Status(), QStringLiteral("14 notes on 20.12.2026: 1 to 12; F3 shows the next"));
    Trigger("FindNext1");
    QCOMPARE(w_.ShownNames(), QStringList({"N12", "N13"}));
    QCOMPARE(Status(), QStringLiteral("14 notes on 20.12.2026: 13 to 14"));
    Trigger("FindNext1");
    QCOMPARE(w_.ShownNames(), QStringList({"N12", "N13"}));
    QCOMPARE(Status(), QStringLiteral("No more notes on 20.12.2026"));

    QVERIFY(w_.ClickRow(2));
    QCOMPARE(w_.Control<QLabel>("Panel2")->text(), QStringLiteral("Notes"));
    QCOMPARE(w_.Values().mid(0, 3), QStringList({"N13", "20.12.2026", "23:00"}));
    MessageSeam::QueueAnswer(true);
    w_.Delete();
    QVERIFY(!w_.BookBytes().contains("N13"));
    QVERIFY(w_.BookBytes().contains("N12"));
    QCOMPARE(Calendar()->NoteCount(20), 13);
  }

  // Edit > Coming Notes: from today on (all of today, its day notes first), by date and time,
  // twelve at a time.
  void comingNotes() {
    QList<QByteArray> notes = {
        Note("Past", "17.12.2026", "23:00"), Note("Today late", "18.12.2026", "21:00"),
        Note("Today early", "18.12.2026", "00:30"), Note("Today all day", "18.12.2026", "")};
    for (int k = 0; k < 11; ++k)
      notes << Note("Later " + QByteArray::number(k).rightJustified(2, '0'),
                    QByteArray::number(1 + k) + ".1.2027", "08:00");
    QVERIFY(w_.Start(BookWith(notes)));
    Trigger("ComingNotes1");
    const QStringList first = w_.ShownNames();
    QCOMPARE(first.mid(0, 4),
             QStringList({"Today all day", "Today early", "Today late", "Later 00"}));
    QCOMPARE(first.size(), 12);
    QCOMPARE(Status(), QStringLiteral("14 notes from 18.12.2026 on: 1 to 12; F3 shows the next"));
    Trigger("FindNext1");
    QCOMPARE(w_.ShownNames(), QStringList({"Later 09", "Later 10"}));
    // The next activation empties the panel and ends the list.
    w_.Reactivate();
    QCOMPARE(w_.ShownNames(), QStringList());
    QVERIFY(!w_.Session().NotesListed());
  }
};

QTEST_MAIN(TstCalendarNotes)
#include "tst_calendar_notes.moc"
