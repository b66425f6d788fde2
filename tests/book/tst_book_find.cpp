// Find without any window: a small book of address entries and notes in several scripts and
// phone shapes, a table of queries with the records each lists, paging past twelve, and a found
// note picked and edited where it stands.

#include "book/book_find.h"
#include "book/book_session.h"
#include "book/line_scan.h"
#include "book/record_line.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kel;
using namespace kel::test;

namespace {

QByteArray Line(const QStringList &values) {
  QByteArrayList bytes;
  for (const QString &value : values)
    bytes << value.toUtf8();
  return MakeRecordLine(Fields(bytes));
}

// The fixture: records put after their markers, the others in front of the first section.
QList<QByteArray> FixtureLines() {
  const QList<QPair<QByteArray, QStringList>> records = {
      {"", {u"Иван Петров"_qs, "+7 495 123-45-67"}},
      {"", {"Idea", "1.2.2026", "09:30", "buy milk"}},
      {"",
       {u"Σωκράτης Παπαδόπουλος"_qs, "+30 210 123 4567", "", "", u"Οδός Αθηνάς 3"_qs, u"Αθήνα"_qs}},
      {"1a", {u"Ægir Jónsson"_qs, "+354 555 1234", "", "", "", u"Reykjavík"_qs}},
      {"1a",
       {"Ann Lee", "555 0101", "", "", "12 Elm Road", "Springfield", "",
        "ann.lee@mail.example.org"}},
      {"1b", {"Bob Fax", "", "", "555 0147 ext. 12", "Main Street", "Oakham", "+1 (800) 555-0147"}},
      {"1c", {"Carla Cruz", "+1 (800) 555-0147"}},
      {"1d", {u"Dvořák Antonín"_qs, "+420 224 918 013"}},
      {"1f", {u"François Dupont"_qs, "01 23 45 67 89", "", "", "", "Paris"}},
      {"1h", {"Hans Weber", "+49 30 1234567", "", "", u"Hauptstraße 5"_qs, "Berlin"}},
      {"1l", {u"Łukasz Żółw"_qs, "", "", "", u"ul. Długa 5"_qs, u"Gdańsk"_qs}},
      {"1s", {u"Søren Kierkegaard"_qs, "+45 33 12 34 56", "", "", "", u"København"_qs}},
      {"1m1", {"Meeting", "5.3.2026", "09:30", "Room 4", u"with the Straße people"_qs}},
  };
  QList<QByteArray> lines = TemplateLines();
  int front = 0;
  for (const auto &[marker, values] : records) {
    if (marker.isEmpty())
      lines.insert(front++, Line(values));
    else
      lines.insert(lines.indexOf(marker) + 1, Line(values));
  }
  // As Add files them, a section's later record stands above its earlier one.
  return lines;
}

} // namespace

class TstBookFind : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  TBookSession s_;

  QString BookPath() const { return dir_.filePath(QStringLiteral("Test.txt")); }
  void Start(const QList<QByteArray> &lines) {
    QVERIFY(WriteBytes(BookPath(), Serialize(lines)));
    s_ = TBookSession();
    s_.ResetBookPath(dir_.path() + QLatin1Char('/'));
    s_.RecordKind = kAddressKind;
  }
  QStringList ShownNames() const { return kel::test::ShownNames(s_); }

private slots:
  // Every processor build of the scan finds the same.
  void queries_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("build");
    const QList<QPair<QString, QStringList>> cases = {
        {"dvorak", {u"Dvořák Antonín"_qs}},
        {"SOREN", {u"Søren Kierkegaard"_qs}},
        {"aegir", {u"Ægir Jónsson"_qs}},
        {"kobenhavn", {u"Søren Kierkegaard"_qs}},
        {"gdansk", {u"Łukasz Żółw"_qs}},
        {"lukasz zolw", {u"Łukasz Żółw"_qs}},
        {"dluga", {u"Łukasz Żółw"_qs}},
        {"francois", {u"François Dupont"_qs}},
        {"reykjavik", {u"Ægir Jónsson"_qs}},
        {"strasse", {"Hans Weber", "Meeting"}},
        {u"STRAẞE"_qs, {"Hans Weber", "Meeting"}},
        {"room 4", {"Meeting"}},
        {"buy milk", {"Idea"}},
        {"09:30", {"Idea", "Meeting"}},
        {"elm road", {"Ann Lee"}},
        {"mail.example", {"Ann Lee"}},
        {"  Ann  ", {"Ann Lee"}},
        {u"ИВАН"_qs, {u"Иван Петров"_qs}},
        {u"петров"_qs, {u"Иван Петров"_qs}},
        {u"ΣΩΚΡΆΤΗΣ"_qs, {u"Σωκράτης Παπαδόπουλος"_qs}},
        {u"αθηνα"_qs, {u"Σωκράτης Παπαδόπουλος"_qs}},
        {"8005550147", {"Bob Fax", "Carla Cruz"}},
        {"+1 (800) 555-0147", {"Bob Fax", "Carla Cruz"}},
        {"555.0147", {"Bob Fax", "Carla Cruz"}},
        // A phone's digits count, whatever stands between them.
        {"014712", {"Bob Fax"}},
        {"4951234567", {u"Иван Петров"_qs}},
        {"224918013", {u"Dvořák Antonín"_qs}},
        {"0123456789", {u"François Dupont"_qs}},
        {"301234567", {"Hans Weber"}},
        {"33123456", {u"Søren Kierkegaard"_qs}},
        // A date is not a phone: notes' fields match as text only.
        {"122026", {}},
        // Fewer than three digits match as text, never across a blank.
        {"78", {}},
        {"67",
         {u"Иван Петров"_qs, u"Σωκράτης Παπαδόπουλος"_qs, u"François Dupont"_qs, "Hans Weber"}},
        {"zzz", {}},
        {"", {}},
        {"*", {}},
        {"1a", {}},
        {"3*Ann", {}},
    };
    for (int build = 0; build < scan::Builds(); ++build) {
      for (const auto &[query, names] : cases) {
        QTest::addRow("%s build %d", qPrintable(query), build) << query << names << build;
      }
    }
  }
  void queries() {
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    QFETCH(int, build);
    scan::UseBuild(build);
    Start(FixtureLines());
    const TAnswer answer = s_.Find(query);
    scan::UseBuild(-1);
    QVERIFY2(answer.Error.isEmpty(), qPrintable(answer.Error));
    QVERIFY(answer.Rows);
    QCOMPARE(ShownNames(), names);
    QCOMPARE(answer.Rows->size(), names.size());
  }

  // The kind each found record is shown as: its section's, and in front of the first section
  // a note only when it holds a date and a time as the Date button writes them.
  void kinds() {
    Start(FixtureLines());
    QStringList kinds;
    for (const QString &query : {u"иван"_qs, u"a"_qs}) {
      s_.Find(query);
      for (const TPanelRow &row : s_.PanelRows) {
        if (row.Filled)
          kinds << QString::fromUtf8(ReadRecordLine(row.LineText)[0]) + '=' + row.Kind;
      }
    }
    // Latin "a" is not in the Cyrillic and Greek records.
    QCOMPARE(kinds, QStringList({u"Иван Петров=1"_qs, "Idea=3", "Ann Lee=1", u"Ægir Jónsson=1"_qs,
                                 "Bob Fax=1", "Carla Cruz=1", u"Dvořák Antonín=1"_qs,
                                 u"François Dupont=1"_qs, "Hans Weber=1", u"Łukasz Żółw=1"_qs,
                                 u"Søren Kierkegaard=1"_qs, "Meeting=3"}));
  }

  // Twelve at a time; F3 past the last page says so and keeps the page shown.
  void paging() {
    QList<QByteArray> lines = TemplateLines();
    for (int n = 30; n >= 1; --n)
      lines.insert(lines.indexOf("1p") + 1,
                   Line({QStringLiteral("Pat %1").arg(n, 2, 10, QChar('0'))}));
    lines.insert(lines.indexOf("1q") + 1, Line({"Quinn", "", "", "", "Patton Road"}));
    Start(lines);
    TAnswer answer = s_.Find("PAT");
    QCOMPARE(answer.Rows->size(), 12);
    QCOMPARE(ShownNames().first(), "Pat 01");
    QCOMPARE(*answer.Status, QString(u"Found 1 to 12 for “PAT”; F3 shows the next"_qs));
    answer = s_.FindNext();
    QCOMPARE(ShownNames().first(), "Pat 13");
    QCOMPARE(ShownNames().last(), "Pat 24");
    answer = s_.FindNext();
    QCOMPARE(ShownNames(),
             QStringList({"Pat 25", "Pat 26", "Pat 27", "Pat 28", "Pat 29", "Pat 30", "Quinn"}));
    QCOMPARE(*answer.Status, QString(u"Found 25 to 31 for “PAT”"_qs));
    answer = s_.FindNext();
    QVERIFY(!answer.Rows);
    QCOMPARE(*answer.Status, QString(u"No more records found for “PAT”"_qs));
    QCOMPARE(ShownNames().size(), 7);
    QCOMPARE(s_.FindPage, 2);
    // A new query starts at its first page.
    s_.Find("pat 0");
    QCOMPARE(ShownNames().size(), 9);
  }

  // A found note is shown as a note and edited where it stands, in its own section, whatever
  // kind the editor showed before; typing never wrote the book.
  void noteFoundAndEdited() {
    Start(FixtureLines());
    const QByteArray before = ReadBytes(BookPath());
    s_.Find("roo");
    s_.Find("room");
    QCOMPARE(ReadBytes(BookPath()), before);
    QCOMPARE(ShownNames(), QStringList({"Meeting"}));
    const TAnswer picked = s_.PickRow(1);
    QVERIFY(picked.Kind);
    QCOMPARE(picked.Kind->Title, "Notes");
    QCOMPARE(picked.Kind->Labels[1], " Date");
    QCOMPARE(s_.RecordKind, kNoteKind);
    TRecordFields fields = ReadRecordLine(*picked.Record);
    fields[3] = "Room 5";
    const TAnswer asked = s_.Edit(fields);
    QVERIFY(asked.Question);
    const TAnswer edited = s_.EditPicked(fields);
    QVERIFY2(edited.Error.isEmpty(), qPrintable(edited.Error));
    const QList<QByteArray> lines = ParseLines(ReadBytes(BookPath()));
    QCOMPARE(lines.at(lines.indexOf("1m1") + 1), MakeRecordLine(fields));
    QCOMPARE(lines.count(MakeRecordLine(fields)), 1);
    QVERIFY(!lines.contains(
        Line({"Meeting", "5.3.2026", "09:30", "Room 4", u"with the Straße people"_qs})));
    // The book in memory now has an edited piece: find still sees every record in order.
    s_.Find("room 5");
    QCOMPARE(ShownNames(), QStringList({"Meeting"}));
    for (const char *query : {"e", "o", "5"}) {
      s_.Find(query);
      const QStringList inMemory = ShownNames();
      TBookSession fresh;
      fresh.ResetBookPath(dir_.path() + QLatin1Char('/'));
      fresh.Find(query);
      QCOMPARE(inMemory, kel::test::ShownNames(fresh));
      QVERIFY(inMemory.contains("Meeting"));
    }
    // Its index in the edited book is right: picked again, it is deleted.
    s_.Find(u"Łukasz"_qs);
    s_.PickRow(1);
    QVERIFY(s_.Delete().Question);
    const TAnswer deleted = s_.DeletePicked();
    QVERIFY2(deleted.Error.isEmpty() && deleted.Notice.isEmpty(), qPrintable(deleted.Notice));
    QCOMPARE(ParseLines(ReadBytes(BookPath())).size(), lines.size() - 1);
    s_.Find("lukasz");
    QVERIFY(ShownNames().isEmpty());
  }

  // The book is read again when its file changed; Escape's EndFind puts the panel back.
  void changedFileAndEnd() {
    Start(FixtureLines());
    s_.Search("Ann Lee");
    const auto searched = s_.PanelRows;
    s_.Find("zed");
    QVERIFY(ShownNames().isEmpty());
    QList<QByteArray> lines = FixtureLines();
    lines.insert(lines.indexOf("1z") + 1, Line({"Zed Zephyr"}));
    QVERIFY(WriteBytes(BookPath(), Serialize(lines)));
    s_.Find("zed");
    QCOMPARE(ShownNames(), QStringList({"Zed Zephyr"}));
    const TAnswer ended = s_.EndFind();
    QVERIFY(ended.Rows);
    QCOMPARE(ended.Rows->size(), 2);
    for (int n = 0; n < kPanelRows; ++n) {
      QCOMPARE(s_.PanelRows[n].Filled, searched[n].Filled);
      QCOMPARE(s_.PanelRows[n].LineText, searched[n].LineText);
    }
  }
};

QTEST_GUILESS_MAIN(TstBookFind)
#include "tst_book_find.moc"
