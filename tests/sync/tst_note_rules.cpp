// The book's notes through the shared sync rules with the note kind, without a server: a first
// sync pairs a note with the event that holds the same note, sends a new note, files a journal
// and leaves a task alone; the next sync with no change on either side sends nothing; a note
// changed in the book goes out as the agreed event with only its start changed, the alarm and
// the phone's own properties kept.

#include "book/record_line.h"
#include "sync/ical_note.h"
#include "sync/note_kind.h"
#include "sync/sync_rules.h"
#include "tests/sync/ical_objects.h"

#include <QTest>

using namespace kel;
using namespace kel::test;

namespace {

const QString kFolder = QStringLiteral("/ann/calendars/notes/");

void Add(std::vector<TSyncEntry> &entries, const TRecordFields &fields) {
  entries.push_back({static_cast<int>(entries.size()), MakeRecordLine(fields), fields});
}

} // namespace

class TestNoteRules : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  void notesThroughTheRules() {
    const TItemKind &kind = NoteKind();
    std::vector<TSyncEntry> entries;
    // The dentist's note as the book holds it, typed with the short forms.
    TRecordFields dentist = *kind.FieldsOf(kDavx5);
    dentist[1] = "15.1.2026";
    dentist[2] = "9:30";
    Add(entries, dentist);
    Add(entries, {"Tea with Bo", "03.03.2026", "16:00"});
    TServerItems items;
    const QString davx5 = kFolder + QStringLiteral("dentist.ics");
    items.insert(davx5, {"\"d\"", kDavx5, true});
    items.insert(kFolder + QStringLiteral("ideas.ics"), {"\"j\"", kJournal, true});
    items.insert(kFolder + QStringLiteral("milk.ics"), {"\"t\"", kTodo, true});

    TSyncPlan plan = PlanSync(kind, entries, TSyncState(), items, kFolder);
    QCOMPARE(plan.Sent, 1);
    QCOMPARE(plan.Fetched, 1);
    QCOMPARE(plan.File.size(), size_t(1));
    QCOMPARE(plan.File.front()[0], QByteArray("Ideas"));
    QCOMPARE(plan.Unreadable.size(), 1);
    QVERIFY2(plan.Unreadable.front().contains("task"), qPrintable(plan.Unreadable.front()));
    QCOMPARE(plan.Server.size(), size_t(1));
    const TServerChange sent = plan.Server.front();
    QCOMPARE(sent.Kind, TServerChangeKind::sckCreate);
    QVERIFY(sent.Href.startsWith(kFolder) && sent.Href.endsWith(QStringLiteral(".ics")));
    QVERIFY(sent.Item.contains("DTSTART;TZID=Europe/Berlin:20260303T160000\r\n"));

    TSyncState state = plan.State;
    ConfirmChange(state, sent, "\"s\"");
    items.insert(sent.Href, {"\"s\"", sent.Item, true});
    Add(entries, plan.File.front());
    const TSyncPlan again = PlanSync(kind, entries, state, items, kFolder);
    QVERIFY(!again.BookChanges());
    QVERIFY(again.Server.empty());

    entries[0].Fields[2] = "10:00";
    entries[0].Line = MakeRecordLine(entries[0].Fields);
    const TSyncPlan changed = PlanSync(kind, entries, state, items, kFolder);
    QCOMPARE(changed.ChangedThere, 1);
    QCOMPARE(changed.Server.size(), size_t(1));
    const TServerChange update = changed.Server.front();
    QCOMPARE(update.Href, davx5);
    QCOMPARE(update.IfMatch, QByteArray("\"d\""));
    QByteArray expected = kDavx5;
    expected.replace("DTSTART;TZID=Europe/Berlin:20260115T093000",
                     "DTSTART;TZID=Europe/Berlin:20260115T100000");
    expected.replace("DTEND;TZID=Europe/Berlin:20260115T101500",
                     "DTEND;TZID=Europe/Berlin:20260115T104500");
    QCOMPARE(update.Item, expected);
  }
};

QTEST_GUILESS_MAIN(TestNoteRules)
#include "tst_note_rules.moc"
