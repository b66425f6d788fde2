// Two-way sync of the book's notes with a real CalDAV calendar (Radicale with a calendar of
// events only and one of events and journals, and Xandikos): both ways with objects as phones
// write them, no change, undated notes on a calendar of events only, edits and deletes on each
// side keeping what the book has no field for, conflicts, a lost or damaged state, and notes
// filed in front of the first section.

#include "tests/sync/note_sync_fixture.h"

using namespace kel;
using namespace kel::test;

namespace {

// The objects a phone put, by file name; the journal only where the calendar takes journals.
const std::map<QString, QByteArray> &PhoneObjects() {
  static const std::map<QString, QByteArray> objects{
      {"davx5.ics", kDavx5},      {"recurring.ics", kRecurring}, {"all-day.ics", kAllDay},
      {"new-york.ics", kNewYork}, {"journal.ics", kJournal},     {"task.ics", kTodo}};
  return objects;
}

const QByteArray kAnn = "3*Ann Lee*+1 555 1000******ann@example.com**#";
const QByteArrayList kDentist{"Dentist", "15.01.2026", "09:30", "Bring the insurance card",
                              "Ask about the crown on the upper left side, and the bill"};
const QByteArrayList kTea{"Tea", "03.03.2026", "16:00", "with Bo"};

// The notes of the book before the first sync: timed, a day, two undated.
QList<TRecordFields> BookNotes() {
  return {FiledNote(Fields(kTea)), FiledNote(Fields({"Market", "07.03.2026", "", "fruit"})),
          FiledNote(Fields({"Shopping", "", "", "milk", "bread"})),
          FiledNote(Fields({"Packing", "", "", "socks"}))};
}

// Every note of both sides after the first sync, as the book files them, sorted.
QList<QByteArray> AllNotes(bool journals) {
  QList<QByteArray> lines{NoteLine(kDentist), NoteLine({"Choir", "05.01.2026", "18:00"}),
                          NoteLine({"Ölund birthday", "14.02.2026"}),
                          NoteLine({"Call with the NY office", "20.01.2026", "15:00"})};
  for (const TRecordFields &note : BookNotes())
    lines << MakeRecordLine(note);
  if (journals)
    lines << NoteLine({"Ideas", "", "", "one", "two", "", "four", "five", "six"});
  std::sort(lines.begin(), lines.end());
  return lines;
}

QList<QByteArray> Sorted(QList<QByteArray> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

QList<QByteArray> Without(QList<QByteArray> lines, const QList<QByteArray> &gone) {
  for (const QByteArray &line : gone)
    lines.removeOne(line);
  return lines;
}

} // namespace

class TstNoteSync : public QObject, public TNoteSyncFixture {
  Q_OBJECT

  QHash<QString, QByteArray> put_; // href -> the phone's object as the server gave it back

  // A first sync of a book with an address entry and notes, and a calendar holding what phones
  // wrote; the book holds every note of both sides after it, the server every one it takes.
  void FirstSync(const QString &kind) {
    StartNotes(kind, {kAnn}, BookNotes());
    if (!ready_)
      return;
    ready_ = false; // until the first sync came through
    for (const auto &[name, object] : PhoneObjects()) {
      if (name != "journal.ics" || Journals())
        QVERIFY(!PutEvent(name, object).isEmpty());
    }
    put_.clear();
    for (const TDavResource &object : Events())
      put_.insert(object.Href, object.Data);
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Sent, 1);
    QCOMPARE(result.Notes.Fetched, Journals() ? 5 : 4);
    QCOMPARE(result.Notes.Sent, Journals() ? 4 : 2);
    QCOMPARE(result.Notes.UndatedKept, Journals() ? 0 : 2);
    QCOMPARE(result.Notes.LongerThere, Journals() ? 1 : 0);
    QCOMPARE(result.Summary().contains(
                 "\n2 undated notes kept on this machine: the calendar takes events only"),
             !Journals());
    ready_ = true;
  }

  // The book's records, cards and notes, sorted.
  QList<QByteArray> BookRecords() { return Records(BookFile()); }

private slots:
  void initTestCase() { UseBerlinTime(); }

  void servers_data() {
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"radicale-events", "radicale-journals", "xandikos"})
      QTest::newRow(kind) << kind;
  }

  // Both ways: the phones' events and journal filed as notes in local time, the task left
  // alone; the book's timed note an event in Berlin time lasting 30 minutes, its day note an
  // all-day event, its undated notes journals or, on a calendar of events only, kept here and
  // said so. The phones' objects stay byte for byte, and a second sync sends nothing.
  void firstSyncBothWaysThenNothing_data() { servers_data(); }
  void firstSyncBothWaysThenNothing() {
    QFETCH(QString, kind);
    FirstSync(kind);
    if (!ready_)
      return;
    QCOMPARE(BookRecords(), Sorted(AllNotes(Journals()) << kAnn));
    QList<QByteArray> sent = AllNotes(Journals());
    if (!Journals())
      sent = Without(sent, {MakeRecordLine(BookNotes()[2]), MakeRecordLine(BookNotes()[3])});
    QCOMPARE(ServerNotes(), sent);
    QCOMPARE(CardCount(), 1);

    const QHash<QString, TDavResource> objects = Events();
    for (auto it = put_.constBegin(); it != put_.constEnd(); ++it)
      QCOMPARE(objects.value(it.key()).Data, it.value());
    const QByteArray tea = objects.value(EventOf("Tea")).Data;
    for (const char *line : {"BEGIN:VTIMEZONE", "TZID:Europe/Berlin",
                             "DTSTART;TZID=Europe/Berlin:20260303T160000", "DURATION:PT30M"})
      QVERIFY2(tea.contains(line), tea.constData());
    const QByteArray market = objects.value(EventOf("Market")).Data;
    QVERIFY2(market.contains("BEGIN:VEVENT") && market.contains("DTSTART;VALUE=DATE:20260307"),
             market.constData());
    if (Journals())
      QVERIFY(objects.value(EventOf("Shopping")).Data.contains("BEGIN:VJOURNAL"));

    const QByteArray book = ReadBytes(BookFile());
    const QHash<QString, QByteArray> tags = EventTags();
    const QByteArray state = ReadBytes(NoteState());
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QVERIFY2(again.Summary().startsWith("The book and the server already agreed"),
             qPrintable(again.Summary()));
    QCOMPARE(again.Notes.UndatedKept, Journals() ? 0 : 2);
    QCOMPARE(ReadBytes(BookFile()), book);
    QCOMPARE(EventTags(), tags);
    QCOMPARE(ReadBytes(NoteState()), state);
  }

  void editsAndDeletesEachWay_data() { servers_data(); }
  // Edits and deletes go both ways; a change made in the book rewrites only the lines it
  // changed, and every other line of the phone's object stays byte for byte.
  void editsAndDeletesEachWay() {
    QFETCH(QString, kind);
    FirstSync(kind);
    if (!ready_)
      return;
    const QByteArray choir = Events().value(EventOf("Choir")).Data;
    const QByteArray dentist = Events().value(EventOf("Dentist")).Data;
    ChangeEvent("Ölund birthday", {{"DTSTART;VALUE=DATE:20260214", "DTSTART;VALUE=DATE:20260216"},
                                   {"DTEND;VALUE=DATE:20260215", "DTEND;VALUE=DATE:20260217"}});
    DeleteEvent("Call with the NY office");
    ReplaceInBook(NoteLine({"Choir", "05.01.2026", "18:00"}),
                  NoteLine({"Choir practice", "05.01.2026", "18:00"}));
    QByteArrayList later = kDentist;
    later[2] = "11:00";
    ReplaceInBook(NoteLine(kDentist), NoteLine(later));
    ReplaceInBook(NoteLine(kTea) + "\r\n", "");
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Notes.ChangedHere, 1);
    QCOMPARE(result.Notes.ChangedThere, 2);
    QCOMPARE(result.Notes.DeletedHere, 1);
    QCOMPARE(result.Notes.DeletedThere, 1);
    QCOMPARE(result.ChangedThere + result.DeletedThere + result.Sent, 0);

    QList<QByteArray> notes = Without(
        AllNotes(Journals()), {NoteLine({"Choir", "05.01.2026", "18:00"}), NoteLine(kDentist),
                               NoteLine(kTea), NoteLine({"Ölund birthday", "14.02.2026"}),
                               NoteLine({"Call with the NY office", "20.01.2026", "15:00"})});
    notes << NoteLine({"Choir practice", "05.01.2026", "18:00"}) << NoteLine(later)
          << NoteLine({"Ölund birthday", "16.02.2026"});
    QCOMPARE(BookRecords(), Sorted(QList<QByteArray>(notes) << kAnn));
    if (!Journals())
      notes = Without(notes, {MakeRecordLine(BookNotes()[2]), MakeRecordLine(BookNotes()[3])});
    QCOMPARE(ServerNotes(), Sorted(notes));

    // Only the lines of what changed: the recurring event's title (its override's untouched),
    // the start and end of the dentist's, moved together.
    QByteArray expected = choir;
    expected.replace("\nSUMMARY:Choir\n", "\nSUMMARY:Choir practice\n");
    QCOMPARE(Events().value(EventOf("Choir practice")).Data, expected);
    expected = dentist;
    expected.replace("DTSTART;TZID=Europe/Berlin:20260115T093000",
                     "DTSTART;TZID=Europe/Berlin:20260115T110000");
    expected.replace("DTEND;TZID=Europe/Berlin:20260115T101500",
                     "DTEND;TZID=Europe/Berlin:20260115T114500");
    QCOMPARE(Events().value(EventOf("Dentist")).Data, expected);
  }

  void conflictsKeepBoth_data() { servers_data(); }
  // The same note changed on both sides: both versions kept on both sides. A note deleted on
  // one side and changed on the other is kept as changed. The next sync agrees.
  void conflictsKeepBoth() {
    QFETCH(QString, kind);
    FirstSync(kind);
    if (!ready_)
      return;
    ChangeEvent("Dentist", {{"SUMMARY:Dentist", "SUMMARY:Dentist Weiss"}});
    QByteArrayList mine = kDentist;
    mine[3] = "Bring the new insurance card";
    ReplaceInBook(NoteLine(kDentist), NoteLine(mine));
    DeleteEvent("Choir");
    ReplaceInBook(NoteLine({"Choir", "05.01.2026", "18:00"}),
                  NoteLine({"Choir", "05.01.2026", "18:30"}));
    ChangeEvent("Ölund birthday", {{"SUMMARY:Ölund birthday", "SUMMARY:Ölund party"}});
    ReplaceInBook(NoteLine({"Ölund birthday", "14.02.2026"}) + "\r\n", "");
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Notes.KeptTwice, 1);
    QCOMPARE(result.Notes.DeletedHere + result.Notes.DeletedThere, 0);

    QByteArrayList theirs = kDentist;
    theirs[0] = "Dentist Weiss";
    QList<QByteArray> notes = Without(
        AllNotes(Journals()), {NoteLine(kDentist), NoteLine({"Choir", "05.01.2026", "18:00"}),
                               NoteLine({"Ölund birthday", "14.02.2026"})});
    notes << NoteLine(mine) << NoteLine(theirs) << NoteLine({"Choir", "05.01.2026", "18:30"})
          << NoteLine({"Ölund party", "14.02.2026"});
    QCOMPARE(BookRecords(), Sorted(QList<QByteArray>(notes) << kAnn));
    if (!Journals())
      notes = Without(notes, {MakeRecordLine(BookNotes()[2]), MakeRecordLine(BookNotes()[3])});
    QCOMPARE(ServerNotes(), Sorted(notes));

    const QByteArray book = ReadBytes(BookFile());
    const QHash<QString, QByteArray> tags = EventTags();
    QVERIFY(Sync().Summary().startsWith("The book and the server already agreed"));
    QCOMPARE(ReadBytes(BookFile()), book);
    QCOMPARE(EventTags(), tags);
  }

  void lostStatePairsByContent_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("damaged");
    for (const char *kind : {"radicale-journals", "xandikos"}) {
      QTest::addRow("%s-removed", kind) << kind << false;
      QTest::addRow("%s-damaged", kind) << kind << true;
    }
  }
  // A calendar state removed or damaged deletes and doubles nothing: notes and events are paired
  // by their content, the unpaired ones sent or fetched.
  void lostStatePairsByContent() {
    QFETCH(QString, kind);
    QFETCH(bool, damaged);
    FirstSync(kind);
    if (!ready_)
      return;
    if (damaged)
      QVERIFY(WriteBytes(NoteState(), ReadBytes(NoteState()).left(100)));
    else
      QVERIFY(QFile::remove(NoteState()));
    ReplaceInBook(NoteLine(kTea) + "\r\n", "");
    const TRecordFields swim = FiledNote(Fields({"Swim", "20.03.2026", "07:00", "lane 3"}));
    QVERIFY(!PutEvent("swim.ics", NewNoteObject(swim, "swim-1")).isEmpty());
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Notes.StateRebuilt, damaged);
    QCOMPARE(result.Notes.DeletedHere + result.Notes.DeletedThere, 0);
    const QList<QByteArray> notes = Sorted(AllNotes(Journals()) << MakeRecordLine(swim));
    QCOMPARE(BookRecords(), Sorted(QList<QByteArray>(notes) << kAnn));
    QCOMPARE(ServerNotes(), notes);
    QCOMPARE(CardCount(), 1);
    QCOMPARE(result.Notes.Fetched, 2);
    QCOMPARE(result.Notes.Sent, 0);
  }

  void notesInFrontOfTheSections_data() {
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"radicale-journals", "xandikos"})
      QTest::newRow(kind) << kind;
  }
  // Events whose titles begin with no letter file in front of the first section, where address
  // entries stand too: a day note and a journal among them stay notes on the next syncs, never
  // sent as cards nor deleted on the calendar, and a change made to one in the book goes to its
  // event.
  void notesInFrontOfTheSections() {
    QFETCH(QString, kind);
    StartNotes(kind, {});
    if (!ready_)
      return;
    const QList<TRecordFields> notes{
        FiledNote(Fields({"1st visit", "10.03.2026", "", "bring the forms"})),
        FiledNote(Fields({"2nd try", "11.03.2026", "12:00"})),
        FiledNote(Fields({"42 ideas", "", "", "a list"}))};
    QList<QByteArray> lines;
    for (const TRecordFields &note : notes) {
      QVERIFY(!PutEvent(QString::fromUtf8(note[0].left(2)) + ".ics",
                        NewNoteObject(note, QString::fromUtf8(note[0])))
                   .isEmpty());
      lines << MakeRecordLine(note);
    }
    std::sort(lines.begin(), lines.end());
    QVERIFY(Sync().Ok());
    QCOMPARE(BookRecords(), lines);
    for (const QByteArray &line : lines)
      QVERIFY2(ReadBytes(BookFile()).startsWith(line + "\r\n") ||
                   ReadBytes(BookFile()).indexOf("\r\n" + line + "\r\n") <
                       ReadBytes(BookFile()).indexOf("\r\n1a\r\n"),
               line.constData());

    const QHash<QString, QByteArray> tags = EventTags();
    const QByteArray book = ReadBytes(BookFile());
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QCOMPARE(again.Summary(), QStringLiteral("The book and the server already agreed"));
    QCOMPARE(CardCount(), 0);
    QCOMPARE(EventTags(), tags);
    QCOMPARE(ReadBytes(BookFile()), book);

    ReplaceInBook(lines[0], NoteLine({"1st visit", "10.03.2026", "", "bring the forms and a pen"}));
    const TSyncResult edited = Sync();
    QVERIFY2(edited.Ok(), qPrintable(edited.Reason()));
    QCOMPARE(edited.Notes.ChangedThere, 1);
    QCOMPARE(edited.Sent + edited.Fetched + edited.DeletedHere + edited.Notes.DeletedThere, 0);
    QCOMPARE(CardCount(), 0);
    lines[0] = NoteLine({"1st visit", "10.03.2026", "", "bring the forms and a pen"});
    QCOMPARE(ServerNotes(), Sorted(lines));
    QCOMPARE(BookRecords(), Sorted(lines));
  }
};

QTEST_GUILESS_MAIN(TstNoteSync)
#include "tst_note_sync.moc"
