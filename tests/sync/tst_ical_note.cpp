// Tests of the notes as iCalendar objects: the notes objects from phones and other clients give,
// new objects for notes, a note's changes merged into the agreed object with every other line
// kept byte for byte, and the round trip ReadNoteObject(MergeIntoNoteObject(object, fields)) ==
// the filed fields over many changes. The tests run in the Europe/Berlin zone.

#include "sync/ical_lines.h"
#include "sync/ical_merge.h"
#include "sync/ical_note.h"
#include "tests/support/records.h"
#include "tests/sync/ical_objects.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>
#include <random>

using namespace kel;
using namespace kel::test;

namespace {

// Pads the split list, so a row may leave off its empty trailing fields: "Choir|05.01.2026|18:00"
// stands for a note with no text lines.
QByteArrayList Expected(const QByteArray &pipes) { return PaddedFields(pipes.split('|')); }

QByteArray Lf(QByteArray text) { return text.replace("\r\n", "\n"); }

// Each content line keyed by what it belongs to: the lines of a VTIMEZONE or a VALARM by that
// component, BEGIN and END lines by their component, others by their property name.
QList<QPair<QByteArray, QByteArray>> KeyedLines(const QByteArray &text) {
  // A stack of the open components decides the key. Inside a VEVENT a SUMMARY line gets the key
  // "SUMMARY" and the first line "BEGIN:VEVENT", while BEGIN:STANDARD within a zone gets just
  // "VTIMEZONE", so a test can allow or forbid a zone or an alarm as a whole.
  QList<QPair<QByteArray, QByteArray>> keyed;
  QByteArrayList open;
  for (const ical::TLine &line : ical::Lines(text)) {
    // Pushed before the key is chosen, so that the BEGIN:VTIMEZONE line itself already counts as
    // part of the zone.
    if (line.Name == "BEGIN")
      open.append(line.Component);
    QByteArray key =
        line.Name == "BEGIN" || line.Name == "END" ? line.Name + ':' + line.Component : line.Name;
    if (open.contains("VTIMEZONE"))
      key = "VTIMEZONE";
    else if (open.contains("VALARM"))
      key = "VALARM";
    keyed.append({key, line.Raw});
    // Popped only after the line has its key, so the END line still belongs to its component. The
    // empty check keeps a stray END from popping an empty list.
    if (line.Name == "END" && !open.isEmpty())
      open.removeLast();
  }
  return keyed;
}

// Drops the lines that a change may touch. When the results for the object before and after a
// merge are equal, every other line is still there, unchanged and in the same order.
QByteArrayList LinesBut(const QByteArray &text, const QByteArrayList &allowed) {
  QByteArrayList kept;
  for (const auto &[key, raw] : KeyedLines(text)) {
    if (!allowed.contains(key))
      kept.append(raw);
  }
  return kept;
}

// Applies changes written as "index=value" joined by '&': "1=&2=" empties the date and the time.
// Indexes are 0 for the title, 1 for the date, 2 for the time and 3 to 8 for the text lines.
TRecordFields Changed(TRecordFields fields, const QByteArray &changes) {
  for (const QByteArray &change : changes.split('&')) {
    // Each change must hold a '=', since first() and sliced() need a valid position. Only the
    // first one splits, so a value may contain '=' but never '&'.
    const qsizetype equals = change.indexOf('=');
    fields[static_cast<std::size_t>(change.first(equals).toInt())] = change.sliced(equals + 1);
  }
  return fields;
}

struct TNamed {
  const char *Name;
  QByteArray Object;
};

// Objects that ReadNoteObject must accept, as their users read the fields from each. The last one
// repeats the first with bare LF line ends.
QList<TNamed> Fixtures() {
  return {
      {"davx5", kDavx5}, {"recurring", kRecurring}, {"all-day", kAllDay},    {"new york", kNewYork},
      {"utc", kUtc},     {"journal", kJournal},     {"davx5 lf", Lf(kDavx5)}};
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name plus
// "_data" if there is one. A new test therefore has to be a private slot, and a helper must not
// be.
class TestIcalNote : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this before the other tests and skips them all if it fails, so no local time
  // below is checked in a wrong zone.
  void initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the new TZ value; the comparison after it proves that Qt sees
    // the same zone.
    tzset();
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
  }

  void readFromClients_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("fields");
    // Counts the description lines that do not fit the six text fields.
    QTest::addColumn<int>("moreLines");
    QTest::addColumn<bool>("journal");
    QTest::addColumn<bool>("recurring");
    // Shared by two rows, since the same object must read alike with CRLF and with LF line ends.
    const QByteArray dentist = "Dentist|15.01.2026|09:30|Bring the insurance card|Ask about the "
                               "crown on the upper left side, and the bill";
    QTest::newRow("davx5") << kDavx5 << dentist << 0 << false << false;
    QTest::newRow("davx5 as a multiget gives it") << Lf(kDavx5) << dentist << 0 << false << false;
    QTest::newRow("recurring: the series' first date, not the override")
        << kRecurring << QByteArray("Choir|05.01.2026|18:00") << 0 << false << true;
    QTest::newRow("all-day") << kAllDay << QByteArray("Ölund birthday|14.02.2026|") << 0 << false
                             << false;
    // 09:00 in New York in January is 14:00 UTC and so 15:00 in Berlin.
    QTest::newRow("new york, in local time")
        << kNewYork << QByteArray("Call with the NY office|20.01.2026|15:00") << 0 << false
        << false;
    // 00:30 in Berlin on 2 March is 23:30 UTC on 1 March, so the date has to be taken after the
    // change to local time, not before.
    QTest::newRow("utc, the next local day")
        << kUtc << QByteArray("Late UTC call|02.03.2026|00:30") << 0 << false << false;
    // The empty third line keeps its place among the six fields; the seventh and eighth lines show
    // up only in the count of 2.
    QTest::newRow("journal, eight lines")
        << kJournal << QByteArray("Ideas|||one|two||four|five|six") << 2 << true << false;
    // 12:00 at +05:30 is 06:30 UTC, which is 07:30 in Berlin. The name is in no zone database, so
    // the offset can come only from the VTIMEZONE.
    QTest::newRow("a zone named only in the object's VTIMEZONE")
        << Crlf("BEGIN:VCALENDAR\nBEGIN:VTIMEZONE\nTZID:Outlook Custom\nBEGIN:STANDARD\n"
                "DTSTART:16010101T000000\nTZOFFSETFROM:+0530\nTZOFFSETTO:+0530\nEND:STANDARD\n"
                "END:VTIMEZONE\nBEGIN:VEVENT\nUID:o\nSUMMARY:Standup\n"
                "DTSTART;TZID=Outlook Custom:20260115T120000\nEND:VEVENT\nEND:VCALENDAR\n")
        << QByteArray("Standup|15.01.2026|07:30") << 0 << false << false;
    // The name is no IANA id and the object does not define it, so it has to be mapped: 09:30 in a
    // British winter is 10:30 in Berlin.
    QTest::newRow("windows zone name without a VTIMEZONE")
        << Crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:w\nSUMMARY:Outlook\n"
                "DTSTART;TZID=GMT Standard Time:20260115T093000\nEND:VEVENT\nEND:VCALENDAR\n")
        << QByteArray("Outlook|15.01.2026|10:30") << 0 << false << false;
    // 23:00 UTC on 1 March is 00:00 on 2 March in Berlin, and midnight reads as an empty time. The
    // row also shows the title trimmed, '*' and '#' turned into blanks, and the blank lines at the
    // end dropped and not counted as further lines.
    QTest::newRow("local midnight is a day note")
        << Crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:m\nSUMMARY:  Night  \nDTSTART:20260301T230000Z"
                "\nDESCRIPTION:a*b#c\\n\\n\\n\nEND:VEVENT\nEND:VCALENDAR\n")
        << QByteArray("Night|02.03.2026||a b c") << 0 << false << false;
  }

  void readFromClients() {
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, fields);
    QString why;
    const std::optional<TNoteObject> read = ReadNoteObject(object, &why);
    // Has to come before the lines that use the result, because it leaves the test when the object
    // was refused.
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(FieldList(read->Fields), Expected(fields));
    QTEST(read->MoreLines, "moreLines");
    QTEST(read->Journal, "journal");
    QTEST(read->Recurring, "recurring");
  }

  // Objects read one after another, each with its own copy of a VTIMEZONE: every start is taken
  // in the zone its own object defines, whatever was read before, in any year.
  void zonesOfObjectsReadInTurn() {
    // Gives the same TZID with whatever offset is asked for. A zone remembered by name alone would
    // give the second object below the offset of the first, 07:30 instead of 12:00.
    const auto custom = [](const char *offset, const char *start) {
      return Crlf(QByteArray("BEGIN:VCALENDAR\nBEGIN:VTIMEZONE\nTZID:Outlook Custom\n"
                             "BEGIN:STANDARD\nDTSTART:16010101T000000\nTZOFFSETFROM:") +
                  offset + "\nTZOFFSETTO:" + offset +
                  "\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:o\nSUMMARY:Standup\n"
                  "DTSTART;TZID=Outlook Custom:" +
                  start + "\nEND:VEVENT\nEND:VCALENDAR\n");
    };
    // The New York object moved to a summer far from its first date: 15:00 EDT is 19:00 UTC, which
    // is 21:00 in Berlin's summer time.
    QByteArray summer = kNewYork;
    summer.replace("20260120T090000", "20350718T150000");
    // The order matters: the first zone comes back after the second and New York after its summer
    // copy, so a leftover from either side would show.
    const QList<QPair<QByteArray, QByteArray>> inTurn = {
        {custom("+0530", "20260115T120000"), "15.01.2026|07:30"},
        {custom("+0100", "20260115T120000"), "15.01.2026|12:00"},
        {custom("+0530", "20260115T120000"), "15.01.2026|07:30"},
        {kNewYork, "20.01.2026|15:00"},
        {summer, "18.07.2035|21:00"}, // EDT, years after the first object's start
        {kNewYork, "20.01.2026|15:00"}};
    for (const auto &[object, when] : inTurn) {
      const std::optional<TNoteObject> read = ReadNoteObject(object);
      QVERIFY(read);
      QCOMPARE(read->Fields[1] + '|' + read->Fields[2], when);
    }
  }

  void refused_data() {
    QTest::addColumn<QByteArray>("object");
    // Only a part of the expected reason, so the full message can be reworded as long as this word
    // stays in it.
    QTest::addColumn<QString>("why");
    QTest::newRow("task") << kTodo << "task";
    QTest::newRow("no summary") << Crlf("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\n"
                                        "DTSTART;VALUE=DATE:20260101\nEND:VEVENT\nEND:VCALENDAR\n")
                                << "summary";
    // The star counts as a blank, so nothing is left of this title after trimming and it is
    // refused like a missing one.
    QTest::newRow("blank summary") << Crlf("BEGIN:VCALENDAR\nBEGIN:VJOURNAL\nSUMMARY:  *\n"
                                           "END:VJOURNAL\nEND:VCALENDAR\n")
                                   << "summary";
    QTest::newRow("a card") << Crlf("BEGIN:VCARD\nFN:Ann\nEND:VCARD\n") << "no event";
    QTest::newRow("empty") << QByteArray() << "not an iCalendar";
  }

  void refused() {
    QFETCH(QByteArray, object);
    QFETCH(QString, why);
    QString reason;
    QVERIFY(!ReadNoteObject(object, &reason));
    QVERIFY2(reason.contains(why), qPrintable(reason));
  }

  // A note the book did not change gives the object back byte for byte, however its date and
  // time are typed.
  void unchangedGivesTheObjectBack_data() {
    QTest::addColumn<QByteArray>("object");
    for (const TNamed &fixture : Fixtures())
      QTest::newRow(fixture.Name) << fixture.Object;
  }

  void unchangedGivesTheObjectBack() {
    QFETCH(QByteArray, object);
    const std::optional<TNoteObject> read = ReadNoteObject(object);
    QVERIFY(read);
    // The row with LF line ends must come back with LF as well: line ends are put right only when
    // something changed, as multigetLineEnds shows.
    QCOMPARE(MergeIntoNoteObject(object, read->Fields), object);
    TRecordFields typed = read->Fields;
    // Takes off one leading zero, "05.01.2026" to "5.01.2026" and "09:30" to "9:30". An empty date
    // or time has none and stays as it is.
    if (typed[1].startsWith('0'))
      typed[1] = typed[1].sliced(1);
    if (typed[2].startsWith('0'))
      typed[2] = typed[2].sliced(1);
    // Blanks around the title are no change either, because filing trims them.
    typed[0] = "  " + typed[0] + " ";
    QCOMPARE(MergeIntoNoteObject(object, typed), object);
  }

  void filed_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("short date and time")
        << QByteArray(" Tea |1.2.2026|9:05") << QByteArray("Tea|01.02.2026|09:05");
    // The year 26 is filed as 2026, and 00:00 becomes an empty time, which makes it a day note.
    QTest::newRow("two-digit year, midnight")
        << QByteArray("Tea|01.02.26|00:00") << QByteArray("Tea|01.02.2026|");
    QTest::newRow("day note keeps a text time")
        << QByteArray("Tea|01.02.2026|lunch") << QByteArray("Tea|01.02.2026|lunch");
    // Without a date the time is kept as plain text, here just as it was typed.
    QTest::newRow("undated keeps both")
        << QByteArray("Tea|soon|10:00") << QByteArray("Tea|soon|10:00");
    // 31 February looks like a date but does not exist, so the field stays as typed and the note
    // counts as undated.
    QTest::newRow("no such day") << QByteArray("Tea|31.02.2026|10:00")
                                 << QByteArray("Tea|31.02.2026|10:00");
    // The six lines are trimmed as one text: the blanks before "a" and after "b" go, while those
    // after "a" and before "b" lie inside it and stay.
    QTest::newRow("blanks at the ends of the text, not inside")
        << QByteArray("Tea| soon |\tlater|  a  |||| b |  ")
        << QByteArray("Tea|soon|later|a  |||| b");
    // The star becomes a blank, the '#' at the end a blank that is then trimmed, and CR LF
    // together a single blank. The lone bytes E9 are no UTF-8 and are taken as Latin-1, which
    // gives é in two bytes.
    QTest::newRow("refused characters")
        << QByteArray("A*b#|||x\r\ny|\xE9t\xE9") << QByteArray("A b|||x y|\xC3\xA9t\xC3\xA9");
  }

  void filed() {
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, expected);
    const TRecordFields filed = FiledNote(Fields(fields.split('|')));
    QCOMPARE(FieldList(filed), Expected(expected));
    // Filing a filed note must change nothing, since other tests compare fields read back from an
    // object with the result of FiledNote.
    QCOMPARE(FiledNote(filed), filed);
  }

  void newObjects_data() {
    // Texts in "present" must be found in the new object and texts in "absent" must not. DTSTAMP
    // and PRODID are given without a value, so only their presence is checked.
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");
    QTest::newRow("timed") << QByteArray("Dentist|15.1.2026|9:30|card|||||")
                           << QByteArrayList{"BEGIN:VEVENT\r\n",
                                             "UID:u-1\r\n",
                                             "SUMMARY:Dentist\r\n",
                                             "DTSTART;TZID=Europe/Berlin:20260115T093000\r\n",
                                             "DURATION:PT30M\r\n",
                                             "BEGIN:VTIMEZONE\r\n",
                                             "TZID:Europe/Berlin\r\n",
                                             "DESCRIPTION:card\r\n",
                                             "DTSTAMP:",
                                             "VERSION:2.0\r\n",
                                             "PRODID:"}
                           << QByteArrayList{"VJOURNAL", "X-KELVADORE", "DTEND"};
    // The absent "T000000" makes sure that the typed 00:00 leads to a date value, not to a start
    // at midnight. The empty line between a and c is kept, those after c are not.
    QTest::newRow("day: a date, never a midnight time")
        << QByteArray("Fair|14.02.2026|00:00|a||c|||")
        << QByteArrayList{"DTSTART;VALUE=DATE:20260214\r\n", "DESCRIPTION:a\\n\\nc\r\n"}
        << QByteArrayList{"T000000", "DURATION", "VTIMEZONE", "X-KELVADORE"};
    // Four empty lines between "one" and "six" give five line breaks in the description.
    QTest::newRow("undated: a journal")
        << QByteArray("Ideas|||one|||||six")
        << QByteArrayList{"BEGIN:VJOURNAL\r\n", "DESCRIPTION:one\\n\\n\\n\\n\\nsix\r\n"}
        << QByteArrayList{"VEVENT", "DTSTART", "DURATION", "VTIMEZONE"};
    QTest::newRow("texts that are no date or time kept beside")
        << QByteArray("Call Bo|next week|after lunch|")
        << QByteArrayList{"BEGIN:VJOURNAL\r\n", "X-KELVADORE-DATE:next week\r\n",
                          "X-KELVADORE-TIME:after lunch\r\n"}
        << QByteArrayList{"DTSTART", "DESCRIPTION"};
    // The date exists in the calendar, yet the note is treated as undated, so its time has to move
    // to the text property along with it.
    QTest::newRow("a date libical cannot write kept as text")
        << QByteArray("Far|31.12.9999|10:00|")
        << QByteArrayList{"BEGIN:VJOURNAL\r\n", "X-KELVADORE-DATE:31.12.9999\r\n",
                          "X-KELVADORE-TIME:10:00\r\n"}
        << QByteArrayList{"DTSTART"};
    // "DESCRIPTION:" and 80 letters make 92 bytes, over the 75 that iCalendar advises for a line,
    // so the text goes on after a line break and one blank.
    QTest::newRow("escaped and folded text")
        << QByteArray("Lunch; with Ann, Bo|03.03.2026|12:00|" + QByteArray(80, 'x') + "\xC3\xA9")
        << QByteArrayList{"SUMMARY:Lunch\\; with Ann\\, Bo\r\n", "\r\n x"} << QByteArrayList{};
  }

  void newObjects() {
    QFETCH(QByteArray, fields);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    const TRecordFields note = Fields(fields.split('|'));
    const QByteArray object = NewNoteObject(note, "u-1");
    for (const QByteArray &text : present)
      QVERIFY2(object.contains(text), qPrintable(text + " missing in\n" + object));
    for (const QByteArray &text : absent)
      QVERIFY2(!object.contains(text), qPrintable(text + " found in\n" + object));
    const std::optional<TNoteObject> read = ReadNoteObject(object);
    QVERIFY(read);
    QCOMPARE(FieldList(read->Fields), FieldList(FiledNote(note)));
    QCOMPARE(UidOfNoteObject(object), QStringLiteral("u-1"));
    // Equal counts mean that every LF follows a CR, as iCalendar asks for.
    QVERIFY(!object.contains("\n\n") && object.count("\r\n") == object.count('\n'));
  }

  // A change rewrites only the lines of what changed: every line of the object whose key is
  // not allowed to change stands in the merged object as it was, in its order, and nothing
  // else is added or taken out.
  void editsKeepTheRest_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("changes");
    // Keys as KeyedLines gives them. A key covers the lines of that name in every event of the
    // object, so a row with an override has to check the override's own lines through "present".
    QTest::addColumn<QByteArrayList>("allowed");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");
    const QByteArrayList none;
    QTest::newRow("title") << kDavx5 << QByteArray("0=Dentist; Dr. Weiss")
                           << QByteArrayList{"SUMMARY"}
                           << QByteArrayList{"SUMMARY:Dentist\\; Dr. Weiss\r\n"} << none;
    // Field 4 is the second line of the description; the first has to be written again unchanged.
    QTest::newRow("a text line") << kDavx5 << QByteArray("4=Ask about the bill")
                                 << QByteArrayList{"DESCRIPTION"}
                                 << QByteArrayList{"DESCRIPTION:Bring the insurance card\\nAsk "
                                                   "about the bill\r\n"}
                                 << none;
    QTest::newRow("all text lines emptied")
        << kDavx5 << QByteArray("3=&4=") << QByteArrayList{"DESCRIPTION"} << none
        << QByteArrayList{"DESCRIPTION:Bring"};
    // The event lasts 45 minutes, so moving the start to 11:00 puts the end at 11:45.
    QTest::newRow("time, the end moved with it")
        << kDavx5 << QByteArray("2=11:00") << QByteArrayList{"DTSTART", "DTEND"}
        << QByteArrayList{"DTSTART;TZID=Europe/Berlin:20260115T110000\r\n",
                          "DTEND;TZID=Europe/Berlin:20260115T114500\r\n"}
        << none;
    // The timed end must go with the time, as a DTEND has to be of the same value type as its
    // DTSTART.
    QTest::newRow("timed to a day")
        << kDavx5 << QByteArray("2=") << QByteArrayList{"DTSTART", "DTEND"}
        << QByteArrayList{"DTSTART;VALUE=DATE:20260115\r\n"} << QByteArrayList{"DTEND", "DURATION"};
    // The end of an all-day event is the day after its last day, so one day on the 20th ends on
    // the 21st.
    QTest::newRow("all-day moved")
        << kAllDay << QByteArray("1=20.02.2026") << QByteArrayList{"DTSTART", "DTEND"}
        << QByteArrayList{"DTSTART;VALUE=DATE:20260220\r\n", "DTEND;VALUE=DATE:20260221\r\n"}
        << none;
    // The date-only end cannot stay beside a timed start. The half hour that new timed notes get
    // takes its place, and the zone named by the start has to be added.
    QTest::newRow("all-day to a time, with the zone")
        << kAllDay << QByteArray("2=08:15")
        << QByteArrayList{"DTSTART", "DTEND", "DURATION", "VTIMEZONE"}
        << QByteArrayList{"DTSTART;TZID=Europe/Berlin:20260214T081500\r\n", "DURATION:PT30M\r\n",
                          "TZID:Europe/Berlin\r\n"}
        << QByteArrayList{"DTEND"};
    QTest::newRow("new york, title only")
        << kNewYork << QByteArray("0=Call NY") << QByteArrayList{"SUMMARY"}
        << QByteArrayList{"DTSTART;TZID=America/New_York:20260120T090000\r\n"}
        << QByteArrayList{"Europe/Berlin"};
    // The start is now given in local time and needs the Berlin zone. The old zone stays, and the
    // length of one hour is kept: 16:00 to 17:00.
    QTest::newRow("new york moved: local zone added, its own kept")
        << kNewYork << QByteArray("2=16:00") << QByteArrayList{"DTSTART", "DTEND", "VTIMEZONE"}
        << QByteArrayList{"DTSTART;TZID=Europe/Berlin:20260120T160000\r\n",
                          "DTEND;TZID=Europe/Berlin:20260120T170000\r\n",
                          "TZID:America/New_York\r\n", "TZID:Europe/Berlin\r\n"}
        << none;
    // The series keeps its 90 minutes, 18:30 to 20:00. DTSTART is allowed to change, so only the
    // last text here proves that the override of 12 January still starts at 19:00.
    QTest::newRow("recurring moved: rule, exception and override stay")
        << kRecurring << QByteArray("2=18:30") << QByteArrayList{"DTSTART", "DTEND"}
        << QByteArrayList{"DTSTART;TZID=Europe/Berlin:20260105T183000\r\n",
                          "DTEND;TZID=Europe/Berlin:20260105T200000\r\n",
                          "DTSTART;TZID=Europe/Berlin:20260112T190000\r\n"}
        << none;
    // "Choir (late)" is the override's own title and must not follow that of the series.
    QTest::newRow("recurring retitled")
        << kRecurring << QByteArray("0=Choir practice") << QByteArrayList{"SUMMARY"}
        << QByteArrayList{"SUMMARY:Choir (late)\r\n", "SUMMARY:Choir practice\r\n"} << none;
    // Only the date changes, so the local time of 00:30 is kept, now written with the zone instead
    // of in UTC.
    QTest::newRow("utc moved") << kUtc << QByteArray("1=05.03.2026")
                               << QByteArrayList{"DTSTART", "VTIMEZONE"}
                               << QByteArrayList{"DTSTART;TZID=Europe/Berlin:20260305T003000\r\n"}
                               << QByteArrayList{"DTSTART:2026"};
    // A journal cannot become a timed event by a date alone; with the time empty it gets a
    // date-only start.
    QTest::newRow("journal dated: an all-day event")
        << kJournal << QByteArray("1=03.03.2026")
        << QByteArrayList{"BEGIN:VJOURNAL", "END:VJOURNAL", "BEGIN:VEVENT", "END:VEVENT", "DTSTART"}
        << QByteArrayList{"BEGIN:VEVENT\r\n", "DTSTART;VALUE=DATE:20260303\r\n", "END:VEVENT\r\n"}
        << QByteArrayList{"VJOURNAL"};
    // Lines seven and eight are in no field, so the merge has to take them from the old object
    // when it writes the description anew.
    QTest::newRow("journal line: the lines beyond six kept")
        << kJournal << QByteArray("3=ONE") << QByteArrayList{"DESCRIPTION"}
        << QByteArrayList{"DESCRIPTION:ONE\\ntwo\\n\\nfour\\nfive\\nsix\\nseven\\neight\r\n"}
        << none;
    QTest::newRow("journal, a date row that is no date")
        << kJournal << QByteArray("1=some day") << QByteArrayList{"X-KELVADORE-DATE"}
        << QByteArrayList{"X-KELVADORE-DATE:some day\r\n"} << QByteArrayList{"VEVENT"};
    // The absent text is "DTSTART;TZID" and not just "DTSTART", because the object's VTIMEZONE
    // stays and has DTSTART lines of its own.
    QTest::newRow("undated: the event a journal, its alarm gone")
        << kDavx5 << QByteArray("1=&2=")
        << QByteArrayList{"BEGIN:VEVENT", "END:VEVENT", "BEGIN:VJOURNAL", "END:VJOURNAL",
                          "DTSTART",      "DTEND",      "VALARM"}
        << QByteArrayList{"BEGIN:VJOURNAL\r\n", "END:VJOURNAL\r\n"}
        << QByteArrayList{"DTSTART;TZID", "DTEND", "VALARM", "VEVENT"};
    // Only the date is emptied, so 18:00 remains as a text time. UID, SUMMARY and DTSTAMP are in
    // the allowed list because the override's copies go with it; the texts below check lines of
    // the series that must stay.
    QTest::newRow("undated: the series a journal, the override gone")
        << kRecurring << QByteArray("1=") << QByteArrayList{"BEGIN:VEVENT",
                                                            "END:VEVENT",
                                                            "BEGIN:VJOURNAL",
                                                            "END:VJOURNAL",
                                                            "DTSTART",
                                                            "DTEND",
                                                            "VALARM",
                                                            "RRULE",
                                                            "EXDATE",
                                                            "RECURRENCE-ID",
                                                            "UID",
                                                            "SUMMARY",
                                                            "DTSTAMP",
                                                            "X-KELVADORE-TIME"}
        << QByteArrayList{"X-KELVADORE-TIME:18:00\r\n",
                          "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@example.com\r\n",
                          "SEQUENCE:3\r\n"}
        << QByteArrayList{"RRULE:FREQ=WEEKLY", "EXDATE", "RECURRENCE-ID", "Choir (late)", "VEVENT"};
  }

  void editsKeepTheRest() {
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, changes);
    QFETCH(QByteArrayList, allowed);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    // Uses the result of the read without a check, so a row's object must be one that
    // ReadNoteObject accepts.
    const TRecordFields fields = Changed(ReadNoteObject(object)->Fields, changes);
    const QByteArray merged = MergeIntoNoteObject(object, fields);
    const std::optional<TNoteObject> read = ReadNoteObject(merged);
    QVERIFY2(read, merged.constData());
    // Compared with the filed form, since the changes may hold text that filing trims or rewrites.
    QCOMPARE(FieldList(read->Fields), FieldList(FiledNote(fields)));
    QCOMPARE(LinesBut(merged, allowed), LinesBut(object, allowed));
    for (const QByteArray &text : present)
      QVERIFY2(merged.contains(text), qPrintable(text + " missing in\n" + merged));
    for (const QByteArray &text : absent)
      QVERIFY2(!merged.contains(text), qPrintable(text + " found in\n" + merged));
  }

  // An object as a multiget gives it (LF): the lines the merge leaves alone get their CR back,
  // as the server holds them.
  void multigetLineEnds() {
    const TRecordFields fields = Changed(ReadNoteObject(kDavx5)->Fields, "0=Dentist at 9");
    QCOMPARE(MergeIntoNoteObject(Lf(kDavx5), fields), MergeIntoNoteObject(kDavx5, fields));
    QVERIFY(MergeIntoNoteObject(kDavx5, fields).contains("X-DAVX5-COLOR:#FF3366\r\n"));
  }

  // Syncs one after another, each merging random changes into the object the last one left:
  // every object reads back to the note, and what the book cannot hold is still there.
  void manyChangesRoundTrip() {
    // The fixed seed gives the same changes on each run, so a failure can be repeated.
    std::mt19937 random(20260115);
    // These titles need escaping, folding or UTF-8: the 90 letters run past one line and end in a
    // character of three bytes.
    const QByteArrayList titles = {"Tea", "Ann; Bo, \\ and \"Cy\"",
                                   QByteArray(90, 'w') + "\xE2\x82\xAC", "Ölund"};
    // Together with the times these move a note between journal, day and timed event, back and
    // forth. 29.02.2028 is a real leap day, "soon" no date, and the last one can only be kept as
    // text.
    const QByteArrayList dates = {"", "15.01.2026", "1.7.2026", "29.02.2028", "soon", "31.12.9999"};
    const QByteArrayList times = {"", "00:00", "9:05", "23:59", "later", "12:00"};
    const QByteArrayList texts = {"",  "a,b;c\\d",        "  indented", QByteArray(100, 'l'),
                                  "é", "trailing blank ", " ",          "\t"};
    // Properties that no field of a note shows, so no change of the fields may lose them.
    const QByteArrayList keep = {
        "LOCATION",      "CATEGORIES",          "ATTENDEE",    "ORGANIZER", "X-MOZ-GENERATION",
        "X-DAVX5-COLOR", "X-GOOGLE-CONFERENCE", "X-JTX-COLOR", "UID"};
    for (const TNamed &fixture : Fixtures()) {
      QByteArray object = fixture.Object;
      QByteArrayList kept;
      // Taken with CRLF, because a merge that changes something gives the lines that form; raw
      // lines of the LF fixture would not be found later.
      for (const auto &[key, raw] : KeyedLines(WithCr(object))) {
        if (keep.contains(key))
          kept.append(raw);
      }
      for (int round = 0; round < 40; ++round) {
        // Read afresh in each round from the object of the last one, so small losses would add up
        // and show within the 40 rounds.
        TRecordFields fields = ReadNoteObject(object)->Fields;
        const auto pick = [&](const QByteArrayList &list) {
          return list[static_cast<qsizetype>(random() % list.size())];
        };
        switch (random() % 4) {
        case 0:
          fields[0] = pick(titles);
          break;
        case 1:
          fields[1] = pick(dates);
          break;
        case 2:
          fields[2] = pick(times);
          break;
        default:
          // 3 plus 0 to 5 picks one of the six text fields, 3 to 8.
          fields[3 + random() % 6] = pick(texts);
          break;
        }
        object = MergeIntoNoteObject(object, fields);
        const std::optional<TNoteObject> read = ReadNoteObject(object);
        QVERIFY2(read, object.constData());
        // The message gives the wanted fields, the fields read and the last 600 bytes of the
        // object, enough to follow a failing round.
        QVERIFY2(read->Fields == FiledNote(fields),
                 qPrintable(FieldList(FiledNote(fields)).join('|') + "\n" +
                            FieldList(read->Fields).join('|') + "\n" + object.right(600)));
        // One copy of a line is enough. A series that loses its override when undated still has
        // the UID line, which both share.
        for (const QByteArray &line : kept)
          QVERIFY2(object.contains(line), qPrintable(fixture.Name + (": lost " + line)));
      }
    }
  }

  // Descriptions with escapes iCalendar does not define and bytes that are no UTF-8, as the
  // fuzzer met them: a change of the first line reads back as the note.
  void oddDescriptionsTakeAChange_data() {
    QTest::addColumn<QByteArray>("description");
    // Six line breaks leave text beyond the sixth line, so the merge also has to carry over a line
    // that is in no field.
    QTest::newRow("backslash f") << QByteArray("one\\ntwo\\n\\nfour\\nfive\\nsix\\fseven\\neight");
    QTest::newRow("control bytes") << QByteArray("a\x01b\\n\x1B[0m\\nc\x7F");
  }
  void oddDescriptionsTakeAChange() {
    QFETCH(QByteArray, description);
    // The byte C9 in STATUS is no UTF-8 either: the merge must cope with such bytes in a line it
    // does not edit.
    const QByteArray object = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                              "BEGIN:VJOURNAL\r\nUID:odd-1\r\nDTSTAMP:20260105T101010Z\r\n"
                              "SUMMARY:Ideas\r\nDESCRIPTION:" +
                              description +
                              "\r\nSTATUS:\xC9INAL\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n";
    const std::optional<TNoteObject> read = ReadNoteObject(object);
    QVERIFY(read);
    TRecordFields fields = read->Fields;
    fields[3] = "first";
    const QByteArray merged = MergeIntoNoteObject(object, fields);
    const std::optional<TNoteObject> back = ReadNoteObject(merged);
    QVERIFY(back);
    QCOMPARE(FieldList(back->Fields), FieldList(FiledNote(fields)));
  }

  // Timed notes of early years, new and changed from a day note, read back as written.
  void earlyYears_data() {
    QTest::addColumn<QByteArray>("date");
    // Most of these lie before 1970 and so before time zero of Unix time. Berlin also used its own
    // mean time, 53 minutes and 28 seconds ahead of UTC, until 1893, which a conversion by whole
    // hours would miss.
    for (const char *date : {"14.02.0026", "01.01.1000", "15.06.1850", "15.06.1900", "15.06.1944",
                             "31.12.1969", "01.07.1970"})
      QTest::newRow(date) << QByteArray(date);
  }
  void earlyYears() {
    QFETCH(QByteArray, date);
    const TRecordFields timed = Fields({"Early", date, "07:45", "text"});
    const std::optional<TNoteObject> fresh = ReadNoteObject(NewNoteObject(timed, "early-1"));
    QVERIFY(fresh);
    QCOMPARE(FieldList(fresh->Fields), FieldList(FiledNote(timed)));
    // The second way to a timed note: a day note has neither a time nor a zone, so the merge has
    // to add both for the early date.
    const QByteArray day = NewNoteObject(Fields({"Early", date, "", "text"}), "early-2");
    const std::optional<TNoteObject> changed = ReadNoteObject(MergeIntoNoteObject(day, timed));
    QVERIFY(changed);
    QCOMPARE(FieldList(changed->Fields), FieldList(FiledNote(timed)));
  }

  void unreadableAgreedGivesANewObject() {
    // A task is refused by ReadNoteObject, so there is nothing to merge into and the fields alone
    // make the object.
    const TRecordFields fields = Fields({"Tea", "01.02.2026", "10:00"});
    const QByteArray fresh = MergeIntoNoteObject(kTodo, fields);
    QCOMPARE(FieldList(ReadNoteObject(fresh)->Fields), FieldList(fields));
    QVERIFY(!fresh.contains("VTODO"));
  }

  void sameNoteAndFileNames() {
    // Notes are the same when their filed forms agree, so blanks at the ends and missing zeros do
    // not count.
    QVERIFY(SameNote(Fields({"Tea ", "1.2.2026", "9:00", "x"}),
                     Fields({"Tea", "01.02.2026", "09:00", " x "})));
    // A missing time is a real difference: one note is timed, the other a day note.
    QVERIFY(!SameNote(Fields({"Tea", "01.02.2026", "09:00"}), Fields({"Tea", "01.02.2026"})));
    QVERIFY(!SameNote(Fields({"Tea", "", "", "a"}), Fields({"Tea", "", "", "b"})));
    // The slash has to be encoded, or it would split the name into two path segments. The ü is
    // encoded as its two UTF-8 bytes.
    QCOMPARE(HrefNameOfNote("a b/ü"), QStringLiteral("a%20b%2F%C3%BC.ics"));
  }

private:
  // Stands outside the private slots, so Qt Test does not take it for a test.
  static QByteArray WithCr(const QByteArray &object) { return ical::WithServerLineEnds(object); }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestIcalNote)
#include "tst_ical_note.moc"
