// Reminders on a faked clock: what is due when, what counts as missed, and that nothing is
// reminded twice or lost, by one copy, two, or a copy started again; in Berlin time, across the
// daylight saving changes.
#include "book/book_session.h"
#include "book/reminders.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace kel;

namespace {

// The text is read in the zone the process has at the moment of the call, so after a change of TZ
// the same words name another instant.
QDateTime Local(const QString &text) {
  return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The record line of a note of the test books: title and "F1|F2".
QByteArray NoteLine(const QByteArray &title, const QByteArray &when) {
  // A missing part comes back empty from value(), so "18.12.2026|" gives a note with a date and an
  // empty time field.
  const QList<QByteArray> parts = when.split('|');
  TRecordFields fields;
  fields[0] = title;
  fields[1] = parts.value(0);
  fields[2] = parts.value(1);
  fields[3] = "about " + title.toLower();
  return MakeRecordLine(fields);
}

// A book of the template with the notes given as title -> "F1|F2".
void WriteBook(const QString &path, const QMap<QByteArray, QByteArray> &notes) {
  // Each call builds the whole book anew from the template and replaces the file, so the book
  // holds exactly the notes passed in. A note is deleted by leaving it out of the map.
  TRecordBook book;
  book.SetLines(TemplateLines());
  for (auto it = notes.begin(); it != notes.end(); ++it)
    book.InsertRecord(SectionKey(kNoteKind, it.key()), NoteLine(it.key(), it.value()));
  book.SaveBook(path);
}

// One copy of the program on the book: its session and its reminders.
struct TCopy {
  explicit TCopy(const QString &bookPath) {
    session.BookPath = bookPath;
    reminders = std::make_unique<TReminders>(session);
  }
  // Declared before the reminders that are built on it: members are destroyed in reverse order, so
  // the session outlives them.
  TBookSession session;
  std::unique_ptr<TReminders> reminders;
};

// Keeps the order of the round, so the expected texts fix the order as well as the titles. A round
// with nothing due gives an empty string.
QString Titles(const TReminderRound &round) {
  QStringList titles;
  for (const TDueNote &note : round.Due)
    titles << QString::fromUtf8(note.Title);
  return titles.join(QLatin1Char(','));
}

} // namespace

// Each test works on a book in a temporary folder of its own, so no kept instant passes from one
// test or row to the next. The time zone is the one thing they share: it belongs to the process,
// is set once before the first test, and must be put back by a test that changes it.
class TstReminders : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void DueInstants_data();
  void DueInstants();
  void Rounds_data();
  void Rounds();
  void ForkedCopiesRemindOnce();
  void OpenLoadsTheNote();
};

void TstReminders::initTestCase() {
  // CTest sets it too; set here so that the test binary alone runs in Berlin time as well.
  qputenv("TZ", "Europe/Berlin");
  // Makes the C library read TZ again; without it a zone looked up earlier could stay in force.
  tzset();
  // 7200 seconds is the summer offset of two hours. Where the zone could not be loaded, the run
  // stops here instead of failing later in rows that look unrelated.
  QCOMPARE(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
}

// Minutes count from local midnight, so 540 is 09:00 and 150 is 02:30; -1 stands for a note
// without a time of day. The expected instants are in UTC, which shows the offset used: 09:00 is
// 08:00Z in winter and 07:00Z in summer.
void TstReminders::DueInstants_data() {
  QTest::addColumn<QDate>("day");
  QTest::addColumn<int>("minute");
  QTest::addColumn<QString>("utc");
  QTest::newRow("winter 09:00") << QDate(2026, 3, 28) << 540 << "2026-03-28T08:00:00Z";
  QTest::newRow("day after spring change") << QDate(2026, 3, 30) << 540 << "2026-03-30T07:00:00Z";
  // On this day the clocks go from 02:00 straight to 03:00, so 02:30 does not exist. It is taken
  // with the offset from before the change, 02:30 less one hour, and so falls at 03:30 on the new
  // clock.
  QTest::newRow("in the skipped hour") << QDate(2026, 3, 29) << 150 << "2026-03-29T01:30:00Z";
  // The day begins before the change, still one hour ahead of UTC, so its midnight is 23:00Z of
  // the day before.
  QTest::newRow("day note: its day's start") << QDate(2026, 3, 29) << -1 << "2026-03-28T23:00:00Z";
  QTest::newRow("day after autumn change") << QDate(2026, 10, 26) << 540 << "2026-10-26T08:00:00Z";
}

void TstReminders::DueInstants() {
  QFETCH(QDate, day);
  QFETCH(int, minute);
  QFETCH(QString, utc);
  QCOMPARE(DueInstant(day, minute).toUTC(), QDateTime::fromString(utc, Qt::ISODate));
}

// Each step: "A 2026-12-18 09:00 = Dentist" (copy A checks at that local time and is given
// those notes; "=! ..." when they come as missed), "restart A" (copy A starts again), "set
// Title F1|F2" and "delete Title" (the book changes), "synced Title F1|F2 2026-12-18 12:30"
// (a sync files the note at that time), "damage" and "ahead" (the kept file holds rubbish, or
// an instant years ahead).
void TstReminders::Rounds_data() {
  QTest::addColumn<QStringList>("steps");
  const QString d = QStringLiteral("2026-12-18 ");
  QTest::newRow("due at its minute, once")
      << QStringList{"A " + d + "08:00 =", "A " + d + "08:59 =", "A " + d + "09:00 = Dentist",
                     "A " + d + "09:01 =", "A " + d + "11:59 =", "A " + d + "12:00 = Lunch"};
  QTest::newRow("day note when its day begins")
      << QStringList{"A " + d + "23:00 =", "A 2026-12-19 00:00 = Birthday", "A 2026-12-19 00:01 ="};
  // The day note is given ten hours after its day began, and not as missed, while the two timed
  // notes of the day before are left out.
  QTest::newRow("first start: nothing missed, today's day notes")
      << QStringList{"A 2026-12-19 10:00 = Birthday", "A 2026-12-19 10:01 ="};
  // The restart drops the copy but not the kept file, whose 08:00 puts both 09:00 and 12:00 inside
  // the gap. The second restart finds 12:31 kept and gathers nothing again.
  QTest::newRow("missed while closed, gathered once")
      << QStringList{"A " + d + "08:00 =", "restart A", "A " + d + "12:30 =! Dentist,Lunch",
                     "A " + d + "12:31 =", "restart A", "A " + d + "12:32 ="};
  QTest::newRow("missed day notes too")
      << QStringList{"A " + d + "13:00 =", "restart A", "A 2026-12-20 08:00 =! Birthday"};
  // The copies take turns: B uses up 09:00, so A gets nothing at the same minute, and then A uses
  // up 12:00 before B looks.
  QTest::newRow("two copies remind once between them")
      << QStringList{"A " + d + "08:00 =", "B " + d + "08:30 =",       "B " + d + "09:00 = Dentist",
                     "A " + d + "09:00 =", "A " + d + "12:00 = Lunch", "B " + d + "12:01 ="};
  QTest::newRow("edited to a later time")
      << QStringList{"A " + d + "08:00 =", "set Dentist 18.12.2026|10:30",
                     "A " + d + "09:00 =", "A " + d + "10:29 =", "A " + d + "10:30 = Dentist"};
  QTest::newRow("edited to another form of the day")
      << QStringList{"A " + d + "08:00 =", "set Dentist 18.12.26|9:15",
                     "A " + d + "09:14 =", "A " + d + "09:15 = Dentist"};
  QTest::newRow("deleted before its time") << QStringList{
      "A " + d + "08:00 =", "delete Dentist", "A " + d + "09:00 =", "A " + d + "12:00 = Lunch"};
  // The first check at 09:00 already passes over Dentist as a first start, so going back to 08:00
  // and through 09:00 again must not bring it up.
  QTest::newRow("clock stepped back: nothing twice")
      << QStringList{"A " + d + "09:00 =", "A " + d + "09:05 =", "A " + d + "08:00 =",
                     "A " + d + "09:00 =", "A " + d + "09:06 =", "A " + d + "12:00 = Lunch"};
  // Seven hours pass between two checks of the same running copy, so the notes come as due and not
  // as missed; only a restart in between makes them missed.
  QTest::newRow("clock stepped forward or suspend: nothing skipped")
      << QStringList{"A " + d + "08:00 =", "A " + d + "15:00 = Dentist,Lunch"};
  QTest::newRow("09:00 local the day after the spring change") << QStringList{
      "set Standup 30.03.2026|09:00",
      "A 2026-03-28 20:00 =", "A 2026-03-30 08:59 =", "A 2026-03-30 09:00 = Standup"};
  QTest::newRow("09:00 local the day after the autumn change") << QStringList{
      "set Standup 26.10.2026|09:00",
      "A 2026-10-24 20:00 =", "A 2026-10-26 08:59 =", "A 2026-10-26 09:00 = Standup"};
  // The zone changes while the program runs (Berlin is UTC+1 in December).
  QTest::newRow("time zone moved east: nothing skipped")
      << QStringList{"A " + d + "08:00 =", "zone Europe/Moscow", "A " + d + "10:30 = Dentist",
                     "A " + d + "12:00 = Lunch"};
  // 09:30 in Berlin is 08:30 UTC and 09:10 in London is 09:10 UTC, so London's 09:00 lies between
  // the two checks in UTC. By the wall clock it was already passed, and Dentist must stay silent.
  QTest::newRow("time zone moved west: nothing twice")
      << QStringList{"A " + d + "08:00 =",      "A " + d + "09:00 = Dentist", "A " + d + "09:30 =",
                     "zone Europe/London",      "A " + d + "09:10 =",         "A " + d + "09:31 =",
                     "A " + d + "12:00 = Lunch"};
  // Without a readable instant the copy acts as on a first start: Dentist at 09:00 is passed over
  // without a word, and Lunch still comes at its time.
  QTest::newRow("damaged kept file: nothing missed, nothing stops")
      << QStringList{"A " + d + "08:00 =", "damage", "restart A",
                     "A " + d + "10:00 =", "A " + d + "12:00 = Lunch"};
  QTest::newRow("synced in after its time: no missed reminder, the book's own still missed")
      << QStringList{"A " + d + "08:00 =", "restart A",
                     "synced Swim 18.12.2026|10:00 " + d + "12:30",
                     "A " + d + "12:30 =! Dentist,Lunch", "A " + d + "12:31 ="};
  QTest::newRow("synced in while running, after its time: not reminded")
      << QStringList{"A " + d + "10:00 =", "synced Swim 18.12.2026|10:02 " + d + "10:05",
                     "A " + d + "10:06 =", "A " + d + "12:00 = Lunch"};
  QTest::newRow("synced in before its time: reminded at it")
      << QStringList{"A " + d + "08:00 =", "synced Swim 18.12.2026|14:00 " + d + "12:30",
                     "A " + d + "12:30 = Dentist,Lunch", "A " + d + "14:00 = Swim"};
  // The bar with nothing after it leaves the time empty, which makes Fair a day note. Its day
  // began at 00:00, before it was filed at 08:30, so only Dentist is missed.
  QTest::newRow("synced day note of today after the day began: not missed")
      << QStringList{"A 2026-12-17 20:00 =", "restart A", "synced Fair 18.12.2026| " + d + "08:30",
                     "A " + d + "09:00 =! Dentist"};
  QTest::newRow("kept instant years ahead is not believed")
      << QStringList{"ahead", "A " + d + "10:00 =", "A " + d + "12:00 = Lunch"};
}

void TstReminders::Rounds() {
  QFETCH(QStringList, steps);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Test.txt"));
  // The notes each row starts from. "Undated" has a time but no readable date and appears in no
  // expected list, so a round that gave it would fail its row.
  QMap<QByteArray, QByteArray> notes{{"Dentist", "18.12.2026|09:00"},
                                     {"Lunch", "18.12.2026|12:00"},
                                     {"Birthday", "19.12.2026|00:00"},
                                     {"Undated", "soon|09:00"}};
  WriteBook(path, notes);
  // Shared pointers because a QMap needs values it can copy, and a TCopy holds a unique_ptr.
  QMap<QString, std::shared_ptr<TCopy>> copies;
  // A failed check returns from the function at once; the guard restores the zone on that way out
  // too, so later rows do not run in Moscow or London time.
  const auto berlin = qScopeGuard([] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
  });
  // A copy starts at its first check, not at the start of the row, so "ahead" can write the kept
  // file before copy A exists, and a restarted copy comes back at its next check.
  const auto copy = [&](const QString &name) {
    if (!copies.contains(name))
      copies.insert(name, std::make_shared<TCopy>(path));
    return copies.value(name);
  };
  for (const QString &step : std::as_const(steps)) {
    const QStringList words = step.split(QLatin1Char(' '));
    if (words[0] == QLatin1String("restart")) {
      copies.remove(words[1]);
    } else if (words[0] == QLatin1String("set")) {
      notes.insert(words[1].toUtf8(), words[2].toUtf8());
      WriteBook(path, notes);
    } else if (words[0] == QLatin1String("synced")) {
      notes.insert(words[1].toUtf8(), words[2].toUtf8());
      WriteBook(path, notes);
      // The book is written first, then the note is marked with the very line that was filed,
      // built by the same NoteLine.
      MarkNotesReminded(path, {NoteLine(words[1].toUtf8(), words[2].toUtf8())},
                        Local(words[3] + ' ' + words[4]));
    } else if (words[0] == QLatin1String("delete")) {
      notes.remove(words[1].toUtf8());
      WriteBook(path, notes);
    } else if (words[0] == QLatin1String("zone")) {
      // Running copies stay as they are; only the meaning of local times changes. In the row that
      // moves east, Moscow's 09:00 is 06:00 UTC, earlier than the last check at 07:00 UTC, so
      // comparing instants in UTC would lose Dentist.
      qputenv("TZ", words[1].toLatin1());
      tzset();
    } else if (words[0] == QLatin1String("damage") || words[0] == QLatin1String("ahead")) {
      QFile kept(ReminderFilePath(path));
      QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
      kept.write(words[0] == QLatin1String("damage") ? "\x01garbage 2026-99\n"
                                                     : "2031-01-01T00:00:00.000\n");
    } else {
      const TReminderRound round =
          copy(words[0])->reminders->Check(Local(words[1] + ' ' + words[2]));
      // What follows the first "=" loses one character, the space or the "!", and is then trimmed:
      // both "= Dentist" and "=! Dentist" give "Dentist", and a bare "=" gives an empty text.
      const QString expected = step.section(QLatin1Char('='), 1).mid(1).trimmed();
      // Checked before the titles, as a busy round could otherwise pass for one that rightly had
      // nothing due.
      QVERIFY2(!round.Busy, qPrintable(step));
      QCOMPARE(Titles(round), expected);
      QCOMPARE(round.Missed, step.contains(QLatin1String("=!")));
    }
  }
  // Whatever happened, the kept file, hidden beside the book, reads back as an instant.
  QCOMPARE(ReminderFilePath(path), dir.filePath(QStringLiteral(".Test.txt.reminded")));
  QVERIFY(ReadRemindedInstant(ReminderFilePath(path)).isValid());
}

// Copies in processes of their own, checking at the same instant: one of them reminds.
void TstReminders::ForkedCopiesRemindOnce() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Test.txt"));
  WriteBook(path, {{"Dentist", "18.12.2026|09:00"}});
  // Leaves 08:00 in the kept file before the forks. Without it the children would be first starts,
  // which pass over a note whose time has come.
  TCopy(path).reminders->Check(Local(QStringLiteral("2026-12-18 08:00")));
  constexpr int kCopies = 6;
  std::vector<pid_t> children;
  // A common start 300 ms ahead gives the forks time to finish, so that the children check
  // together and compete for the note.
  const qint64 start = QDateTime::currentMSecsSinceEpoch() + 300;
  for (int n = 0; n < kCopies; ++n) {
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      TCopy copy(path);
      // Long enough for each child to wait for the others' turns, so that none gives up as busy.
      copy.reminders->LockWaitMs = 5000;
      while (QDateTime::currentMSecsSinceEpoch() < start)
        usleep(1000);
      const TReminderRound round = copy.reminders->Check(Local(QStringLiteral("2026-12-18 09:00")));
      // The exit status carries the count to the parent, with 100 kept for busy; one note in the
      // book keeps the count well below that. _exit skips destructors and exit handlers, so a
      // child neither removes the parent's temporary folder nor goes on with the tests.
      _exit(round.Busy ? 100 : static_cast<int>(round.Due.size()));
    }
    children.push_back(child);
  }
  int reminded = 0;
  for (const pid_t child : children) {
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QVERIFY(WEXITSTATUS(status) != 100);
    reminded += WEXITSTATUS(status);
  }
  // A sum of 0 would mean the reminder was lost, 2 or more that it was given twice.
  QCOMPARE(reminded, 1);
}

// "Open" of a reminder: the note is found again after the book moved it, loaded as a note and
// picked; a note deleted meanwhile gives a notice.
void TstReminders::OpenLoadsTheNote() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Test.txt"));
  WriteBook(path, {{"Dentist", "18.12.2026|09:00"}});
  TCopy copy(path);
  const TReminderRound round = copy.reminders->Check(Local(QStringLiteral("2026-12-18 09:00")));
  QCOMPARE(round.Due.size(), 0); // first start: nothing missed
  QTest::qWait(5);
  TCopy later(path);
  later.reminders->Check(Local(QStringLiteral("2026-12-18 08:00")));
  WriteBook(path, {{"Dentist", "18.12.2026|09:00"}, {"Dance", "19.12.2026|20:00"}});
  // Dentist is absent although its 09:00 lies between this copy's two checks: the first copy had
  // already passed it.
  const TReminderRound due = later.reminders->Check(Local(QStringLiteral("2026-12-19 20:00")));
  QCOMPARE(Titles(due), QStringLiteral("Dance"));
  const TDueNote note = due.Due.first();
  WriteBook(path, {{"Dentist", "18.12.2026|09:00"},
                   {"Dance", "19.12.2026|20:00"},
                   {"Dawn", "20.12.2026|06:00"}}); // files in front of Dance: its line moves
  // Set to the other kind on purpose, so that the check of RecordKind below shows that picking
  // switches the session to notes.
  later.session.RecordKind = kAddressKind;
  TAnswer answer = PickNote(later.session, note.Line, note.LineText);
  QVERIFY(answer.Notice.isEmpty());
  QCOMPARE(answer.Record, std::optional<QByteArray>(note.LineText));
  QCOMPARE(later.session.RecordKind, kNoteKind);
  QVERIFY(later.session.RecordSelected);
  QCOMPARE(later.session.Book.Line(later.session.SelectedLine), note.LineText);
  // Shows that the line number from the round is out of date and the note was found by its text.
  QVERIFY(later.session.SelectedLine != note.Line);
  WriteBook(path, {{"Dentist", "18.12.2026|09:00"}});
  // The same stale number and text as before, but the line is gone from the book: the answer
  // carries a notice and no record, rather than whatever stands at that number now.
  answer = PickNote(later.session, note.Line, note.LineText);
  QVERIFY(!answer.Notice.isEmpty());
  QVERIFY(!answer.Record);
}

QTEST_GUILESS_MAIN(TstReminders)
#include "tst_reminders.moc"
