// The note sync against Radicale where a sync is taken back or cut off: a sync that brought
// cards and notes is one undo step, and undone it deletes nothing on the servers; a server
// stopped while events are fetched or while notes are sent, after which the next sync finishes
// with nothing lost or doubled; and notes synced in after their time, which no check gives as
// missed reminders.

#include "book/book_change.h"
#include "book/reminders.h"
#include "tests/sync/note_sync_fixture.h"

using namespace kel;
using namespace kel::test;

namespace {

// The steps the session hands its history.
class TStepLog : public TChangeLog {
public:
  std::vector<TBookChange> Steps;
  void Record(TBookChange change) override { Steps.push_back(std::move(change)); }
  void Reset() override { Steps.clear(); }
};

// count timed notes "Visit 0".. on one day, as the book files them, sorted.
QList<TRecordFields> Visits(int count) {
  QList<TRecordFields> notes;
  for (int i = 0; i < count; ++i)
    notes << FiledNote(Fields(
        {"Visit " + QByteArray::number(i), "02.03.2026", QByteArray::number(8 + i % 10) + ":15"}));
  return notes;
}

QList<QByteArray> Lines(const QList<TRecordFields> &notes) {
  QList<QByteArray> lines;
  for (const TRecordFields &note : notes)
    lines << MakeRecordLine(note);
  std::sort(lines.begin(), lines.end());
  return lines;
}

} // namespace

class TstNoteSyncCut : public QObject, public TNoteSyncFixture {
  Q_OBJECT

private slots:
  void initTestCase() { UseBerlinTime(); }

  // A sync that brought cards and notes is one step of the history; undone, the next sync takes
  // the records and notes it brought for none deleted and fetches them again: both servers keep
  // every item.
  void undoneSyncDeletesNothing() {
    StartNotes("radicale-journals", {"3*Ann Lee*+1 555 1000******ann@example.com**#"},
               {FiledNote(Fields({"Tea", "03.03.2026", "16:00", "with Bo"}))});
    if (!ready_)
      return;
    TStepLog log;
    session_->History = &log;
    QVERIFY(!PutCard("zoe", PhoneCard("zoe-1", "Zoe Server", "+1 555 0100")).isEmpty());
    QVERIFY(!PutEvent("davx5.ics", kDavx5).isEmpty());
    QVERIFY(!PutEvent("journal.ics", kJournal).isEmpty());
    const QByteArray before = ReadBytes(BookFile());
    const TSyncResult first = Sync();
    QVERIFY2(first.Ok(), qPrintable(first.Reason()));
    QCOMPARE(first.Fetched, 1);
    QCOMPARE(first.Notes.Fetched, 2);
    QCOMPARE(first.Notes.Sent, 1);
    QCOMPARE(log.Steps.size(), size_t(1));
    QCOMPARE(log.Steps.front().Name, QStringLiteral("Sync"));
    const QList<QByteArray> records = Records(BookFile());
    const QList<QByteArray> notes = ServerNotes();
    const QHash<QString, QByteArray> tags = EventTags();
    QCOMPARE(notes.size(), 3);

    TChangeOutcome outcome = TChangeOutcome::coNotDone;
    QCOMPARE(session_->ApplyChange(log.Steps.front(), TChangeWay::cwUndo, outcome, {}).Error,
             QString());
    QCOMPARE(outcome, TChangeOutcome::coApplied);
    QCOMPARE(ReadBytes(BookFile()), before);
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QVERIFY(result.SyncUndone);
    QVERIFY(result.Notes.SyncUndone);
    QCOMPARE(result.DeletedThere + result.Notes.DeletedThere, 0);
    QCOMPARE(result.Fetched, 1);
    QCOMPARE(result.Notes.Fetched, 2);
    QCOMPARE(result.Sent + result.Notes.Sent, 0);
    QCOMPARE(Records(BookFile()), records);
    QCOMPARE(ServerNames(), (QList<QByteArray>{"Ann Lee", "Zoe Server"}));
    QCOMPARE(EventTags(), tags);
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
  }

  // The server stopped while a first sync fetches 2 000 events, and started again: the sync
  // fails with a reason and files the events it fetched, once each; the next one fetches and
  // files only the rest, and sends none back.
  void serverStoppedWhileFetching() {
    StartNotes("radicale-journals", {});
    if (!ready_)
      return;
    const QList<TRecordFields> visits = Visits(2000);
    server_->Stop();
    for (int i = 0; i < visits.size(); ++i)
      QVERIFY(WriteBytes(server_->StorageFolder("notes") + QStringLiteral("v%1.ics").arg(i),
                         NewNoteObject(visits[i], QStringLiteral("visit-%1").arg(i))));
    QVERIFY2(server_->Start(), qPrintable(server_->Error()));
    {
      // Radicale reads the objects it did not store itself on the first listing, for longer
      // than a sync waits; a listing of its own lets it do that first.
      TDavClient client = DavClient(CalDavProtocol());
      client.SetIdleTimeout(600'000);
      TDavError error;
      QByteArray token;
      QCOMPARE(client.List(calendar_, token, error).size(), size_t(2000));
    }
    bool stopped = false;
    const TSyncResult cut = SyncStoppedAt(QStringLiteral("Fetching events"), 250, stopped);
    QVERIFY(stopped);
    QVERIFY(!cut.Ok());
    QCOMPARE(cut.Error.Failure, TDavFailure::dfNetwork);
    QVERIFY(!cut.Reason().isEmpty());
    QVERIFY2(cut.Notes.Fetched >= 250 && cut.Notes.Fetched < 2000, qPrintable(cut.Reason()));
    const QList<QByteArray> filed = Records(BookFile());
    QCOMPARE(filed.size(), cut.Notes.Fetched);
    QCOMPARE(QSet<QByteArray>(filed.begin(), filed.end()).size(), filed.size());

    QVERIFY2(server_->Start(), qPrintable(server_->Error()));
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QCOMPARE(again.Notes.Fetched, 2000 - cut.Notes.Fetched);
    QCOMPARE(again.Notes.Sent, 0);
    QCOMPARE(Records(BookFile()), Lines(visits));
    QCOMPARE(ServerNotes(), Lines(visits));
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
  }

  // The server stopped while a first sync sends 300 notes, and started again: the next sync
  // sends the rest, and a put the server took but did not answer is not doubled.
  void serverStoppedWhileSending() {
    StartNotes("radicale-journals", {});
    if (!ready_)
      return;
    const QList<TRecordFields> visits = Visits(300);
    {
      QByteArray bytes = ReadBytes(BookFile());
      QList<QByteArray> lines;
      for (const TRecordFields &note : visits)
        lines << MakeRecordLine(note);
      bytes.insert(bytes.indexOf("\r\n1v1\r\n") + 7, lines.join("\r\n") + "\r\n");
      QVERIFY(WriteBytes(BookFile(), bytes));
    }
    bool stopped = false;
    const TSyncResult cut = SyncStoppedAt(QStringLiteral("Sending changes"), 100, stopped);
    QVERIFY(stopped);
    QVERIFY(!cut.Ok());
    QCOMPARE(cut.Error.Failure, TDavFailure::dfNetwork);
    QVERIFY2(server_->Start(), qPrintable(server_->Error()));
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QCOMPARE(again.Notes.Fetched + again.Notes.DeletedHere + again.Notes.DeletedThere, 0);
    QCOMPARE(ServerNotes(), Lines(visits));
    QCOMPARE(Records(BookFile()), Lines(visits));
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
  }

  // A note synced in whose time passed after the last check is no missed reminder; a note of
  // the book due in the same while still is.
  void notesSyncedInAreNoMissedReminders() {
    const QDateTime now = QDateTime::currentDateTime();
    const auto at = [&](int minutes, const QByteArray &title) {
      const QDateTime when = now.addSecs(minutes * 60);
      return FiledNote(Fields({title, when.toString("dd.MM.yyyy").toLatin1(),
                               when.toString("HH:mm").toLatin1(), "due"}));
    };
    StartNotes("radicale-journals", {}, {at(-30, "Local due")});
    if (!ready_)
      return;
    WriteRemindedInstant(ReminderFilePath(BookFile()), now.addSecs(-3 * 3600));
    QVERIFY(!PutEvent("past.ics", NewNoteObject(at(-60, "Past call"), "past-1")).isEmpty());
    QVERIFY(!PutEvent("soon.ics", NewNoteObject(at(120, "Later call"), "later-1")).isEmpty());
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Notes.Fetched, 2);
    TReminders reminders(*session_);
    const TReminderRound round = reminders.Check(QDateTime::currentDateTime());
    QVERIFY(!round.Busy);
    QStringList titles;
    for (const TDueNote &note : round.Due)
      titles << QString::fromUtf8(note.Title);
    QCOMPARE(titles, QStringList{"Local due"});
    // The note synced in still comes due at its time.
    const TReminderRound later = reminders.Check(now.addSecs(121 * 60));
    QCOMPARE(later.Due.size(), 1);
    QCOMPARE(later.Due.front().Title, QByteArray("Later call"));
  }
};

QTEST_GUILESS_MAIN(TstNoteSyncCut)
#include "tst_note_sync_cut.moc"
