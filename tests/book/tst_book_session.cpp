// The organizer's commands on the book without any window: whole sessions of Add, Search, Next,
// picks, Delete, Edit and the File commands run on a book file in a temporary folder, and the
// file's bytes are checked after every step.

#include "book/book_session.h"
#include "book/record_line.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kel;
using namespace kel::test;

namespace {

QByteArray Line(const QByteArrayList &values) { return MakeRecordLine(Fields(values)); }

// The template book with the given record lines put directly after their markers, in order.
QByteArray BookWith(const QList<QPair<QByteArray, QByteArray>> &records) {
  QList<QByteArray> lines = TemplateLines();
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    lines.insert(lines.indexOf(it->first) + 1, it->second);
  return Serialize(lines);
}

// A view that answers from a script: the replies to the questions and file dialogs in turn,
// and everything shown, asked and opened noted.
class TScriptedView : public TAnswerView {
public:
  QList<bool> Replies;
  QStringList Paths;
  QList<TAnswer> Shown;
  QStringList Asked; // "caption|text"
  QList<TFileChoice> Dialogs;
  int Steps = 0;

  void Show(const TAnswer &answer) override { Shown.append(answer); }
  bool Ask(const TQuestion &question) override {
    Asked.append(question.Caption + QLatin1Char('|') + question.Text);
    return !Replies.isEmpty() && Replies.takeFirst();
  }
  QString ChooseFile(const TFileChoice &choice) override {
    Dialogs.append(choice);
    return Paths.isEmpty() ? QString() : Paths.takeFirst();
  }
  TAnswer RunStep(const std::function<TAnswer()> &step) override {
    ++Steps;
    return step();
  }
  QString Notices() const {
    QStringList notices;
    for (const TAnswer &answer : Shown)
      notices << answer.Notice;
    return notices.join(QLatin1Char('|'));
  }
};

} // namespace

class TstBookSession : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  TBookSession s_;

  QString Path(const char *name) const { return dir_->filePath(QString::fromLatin1(name)); }
  QString TestTxt() const { return Path("Test.txt"); }
  QList<QByteArray> FileLines(const QString &path) const { return ParseLines(ReadBytes(path)); }
  // A fresh session over a data folder whose Test.txt holds book.
  void Start(const QByteArray &book) {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(WriteBytes(TestTxt(), book));
    QVERIFY(WriteBytes(Path("Db0.txt"), QByteArray()));
    s_ = TBookSession();
    s_.ResetBookPath(dir_->path() + QLatin1Char('/'));
    s_.RecordKind = kAddressKind;
  }
  // Delete's or Edit's answer when the pick does not stand: the notice, and no question.
  static void VerifyChooseRecord(const TAnswer &answer) {
    QCOMPARE(answer.Notice, QString::fromLatin1(kChooseRecordNotice));
    QVERIFY(!answer.Question);
  }
  QStringList ShownNames() const { return kel::test::ShownNames(s_); }

private slots:
  // Where Add files a record, and what it refuses (the file then stays byte for byte).
  void add_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("after"); // the line the record follows; empty: front of book
    QTest::addColumn<QString>("notice");
    const QString noKey = QString::fromLatin1(kNoKeyNotice);
    QTest::newRow("address") << kAddressKind << QByteArray("Ann Lee") << QByteArray("555 0101")
                             << QByteArray("1a") << QString();
    QTest::newRow("capital Z") << kAddressKind << QByteArray("Zoe") << QByteArray()
                               << QByteArray("1z") << QString();
    QTest::newRow("note") << kNoteKind << QByteArray("Meeting") << QByteArray("5.3.2006")
                          << QByteArray("1m1") << QString();
    QTest::newRow("letter i") << kNoteKind << QByteArray("Idea") << QByteArray() << QByteArray()
                              << QString();
    QTest::newRow("empty name") << kAddressKind << QByteArray() << QByteArray("1") << QByteArray()
                                << noKey;
    // Leading blanks are passed over when filing; the name is stored as typed.
    QTest::newRow("leading blank")
        << kAddressKind << QByteArray(" Ann") << QByteArray() << QByteArray("1a") << QString();
    QTest::newRow("blanks only") << kAddressKind << QByteArray("   ") << QByteArray()
                                 << QByteArray() << noKey;
    // A Latin letter with a diacritic, or a ligature, files under its base letter.
    QTest::newRow("Ölund") << kAddressKind << QByteArray("\xc3\x96lund") << QByteArray()
                           << QByteArray("1o") << QString();
    QTest::newRow("Ölund in Latin-1, note")
        << kNoteKind << QByteArray("\xd6lund") << QByteArray() << QByteArray("1o1") << QString();
    QTest::newRow("Łukasz") << kAddressKind << QByteArray("\xc5\x81ukasz") << QByteArray()
                            << QByteArray("1l") << QString();
    QTest::newRow("Ærø") << kAddressKind << QByteArray("\xc3\x86r\xc3\xb8") << QByteArray()
                         << QByteArray("1a") << QString();
    QTest::newRow("Ðan, note") << kNoteKind
                               << QByteArray("\xc3\x90"
                                             "an")
                               << QByteArray() << QByteArray("1d1") << QString();
    // Any other first character: in front of the first section, like the letter i.
    QTest::newRow("digit") << kAddressKind << QByteArray("1st") << QByteArray() << QByteArray()
                           << QString();
    QTest::newRow("Иван") << kAddressKind << QByteArray("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd")
                          << QByteArray() << QByteArray() << QString();
    QTest::newRow("王, note") << kNoteKind << QByteArray("\xe7\x8e\x8b") << QByteArray()
                              << QByteArray() << QString();
    QTest::newRow("sign") << kAddressKind << QByteArray("+x") << QByteArray() << QByteArray()
                          << QString();
    QTest::newRow("007, note") << kNoteKind << QByteArray("007") << QByteArray() << QByteArray()
                               << QString();
    QTest::newRow("star and hash")
        << kAddressKind << QByteArray("Ann*") << QByteArray("#5") << QByteArray()
        << "A field cannot hold these characters: \"*\", \"#\". "
           "Nothing was filed.";
    QTest::newRow("line break and NUL")
        << kAddressKind << QByteArray("Ann\nLee") << QByteArray("555\0 1", 5) << QByteArray()
        << "A field cannot hold these characters: LF (line break), NUL (zero byte). Nothing was "
           "filed.";
  }
  void add() {
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, after);
    QFETCH(QString, notice);
    const QByteArray book = BookWith({{"1a", Line({"Adam Ross"})}});
    Start(book);
    s_.RecordKind = kind;
    TRecordFields fields;
    fields[0] = name;
    fields[1] = phone;
    const TAnswer answer = s_.AddRecord(fields);
    QCOMPARE(answer.Notice, notice);
    QCOMPARE(answer.Error, QString());
    if (!notice.isEmpty()) {
      QCOMPARE(ReadBytes(TestTxt()), book);
      return;
    }
    const QList<QByteArray> lines = FileLines(TestTxt());
    const int at = after.isEmpty() ? 0 : lines.indexOf(after) + 1;
    QCOMPARE(lines.value(at), MakeRecordLine(fields));
    QList<QByteArray> expected = ParseLines(book);
    expected.insert(at, MakeRecordLine(fields));
    QCOMPARE(lines, expected);
  }

  // Search lists a section newest first and loads the record whose name matches; Next moves the
  // shown window one record down. Neither writes the book.
  void searchAndNext() {
    QList<QPair<QByteArray, QByteArray>> records;
    for (int k = 1; k <= 15; ++k) {
      const QByteArray name = "M" + QByteArray::number(k);
      records.append({"1m", Line({name.constData(), "555"})});
    }
    records.append({"1m1", Line({"Meeting"})});
    const QByteArray book = BookWith(records);
    Start(book);
    const QDateTime written = QFileInfo(TestTxt()).lastModified();
    const int marker = ParseLines(book).indexOf("1m");

    const TAnswer found = s_.Search("M5");
    QCOMPARE(found.Notice, QString());
    QCOMPARE(found.Error, QString());
    QCOMPARE(ShownNames().size(), 12);
    QCOMPARE(ShownNames().first(), QStringLiteral("M1"));
    QCOMPARE(ShownNames().last(), QStringLiteral("M12"));
    QCOMPARE(found.Record, std::optional<QByteArray>(Line({"M5", "555"})));
    // The answer shows the twelve filled rows, the fifth one marked.
    QVERIFY(found.Rows);
    QCOMPARE(found.Rows->size(), 12);
    QCOMPARE(found.Rows->at(4).Row, 5);
    QCOMPARE(found.Rows->at(4).Columns, (std::array<QByteArray, 3>{"M5", "555", ""}));
    QVERIFY(found.Rows->at(4).Marked);
    QVERIFY(!found.Rows->at(3).Marked);
    QCOMPARE(s_.SelectedLine, marker + 5);
    QVERIFY(s_.PanelRows[4].Marked);
    QVERIFY(!s_.PanelRows[3].Marked);
    QVERIFY(!s_.RecordSelected); // the automatic pick is no pick by the user
    QCOMPARE(s_.ResumeLine, marker + 1);

    for (int first = 2; first <= 15; ++first) {
      const TAnswer next = s_.Next("M");
      QCOMPARE(next.Error, QString());
      QCOMPARE(ShownNames().first(), QStringLiteral("M%1").arg(first));
      QCOMPARE(ShownNames().size(), std::min(12, 16 - first));
    }
    s_.Next("M");
    QCOMPARE(ShownNames(), QStringList());
    QCOMPARE(s_.ResumeLine, marker + 15);

    // Notes: the walk runs over "1m1" only.
    s_.RecordKind = kNoteKind;
    s_.Search("m");
    QCOMPARE(ShownNames(), QStringList{"Meeting"});

    const TAnswer noKey = s_.Search(" M");
    QCOMPARE(noKey.Notice, QString::fromLatin1(kNoKeyNotice));
    QCOMPARE(noKey.Rows, std::optional<QList<TShownRow>>(QList<TShownRow>())); // panel emptied
    QCOMPARE(ShownNames(), QStringList());
    QCOMPARE(ReadBytes(TestTxt()), book);
    QCOMPARE(QFileInfo(TestTxt()).lastModified(), written);
  }

  // Search by a name filed under its base letter, or in front of the book, walks where Add filed
  // it and loads the record; Edit files an edited record again by the same rule. Search keeps
  // its own rule for a leading blank.
  void searchNamesBeyondAToZ() {
    const QByteArray olund = "\xc3\x96lund";
    const QByteArray olundLatin1 = "\xd6lund";
    const QByteArray ivan = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd";
    Start(Serialize(TemplateLines()));
    for (const QByteArray &name : {QByteArray("Otto"), olund, QByteArray("Ivy"), ivan, olundLatin1})
      QCOMPARE(s_.AddRecord(Fields({name, "555"})).Notice, QString());
    QList<QByteArray> lines = FileLines(TestTxt());
    const int o = static_cast<int>(lines.indexOf("1o"));
    QCOMPARE(lines.mid(o, 5),
             (QList<QByteArray>{"1o", Line({olundLatin1, "555"}), Line({olund, "555"}),
                                Line({"Otto", "555"}), "1p"}));
    QCOMPARE(lines.mid(0, 3), (QList<QByteArray>{Line({ivan, "555"}), Line({"Ivy", "555"}), "1a"}));
    const QByteArray book = ReadBytes(TestTxt());

    struct TCase {
      QByteArray Name;
      QStringList Shown;
      int Loaded; // the line loaded into the editor; -1: none
    };
    const QString olundText = QString::fromUtf8(olund);
    const QString ivanText = QString::fromUtf8(ivan);
    const QList<TCase> cases = {
        {olund, {QString::fromUtf8(olundLatin1), olundText, "Otto"}, o + 2},
        {olundLatin1, {QString::fromUtf8(olundLatin1), olundText, "Otto"}, o + 1},
        {"o", {QString::fromUtf8(olundLatin1), olundText, "Otto"}, -1},
        {ivan, {ivanText, "Ivy"}, 0},
        {"007", {ivanText, "Ivy"}, -1},
        {"ivy", {ivanText, "Ivy"}, -1},
    };
    for (const TCase &c : cases) {
      const TAnswer found = s_.Search(c.Name);
      QCOMPARE(found.Notice, QString());
      QCOMPARE(found.Error, QString());
      QCOMPARE(ShownNames(), c.Shown);
      if (c.Loaded < 0) {
        QCOMPARE(found.Record, std::nullopt);
      } else {
        QCOMPARE(found.Record, std::optional<QByteArray>(lines.at(c.Loaded)));
        QCOMPARE(s_.SelectedLine, c.Loaded);
      }
    }
    // Next walks on in the front as in a section.
    s_.Search(ivan);
    s_.Next(ivan);
    QCOMPARE(ShownNames(), QStringList{"Ivy"});

    // Search takes the name as typed: a leading blank, or blanks only, give the notice.
    for (const QByteArray &name : {QByteArray(" ") + olund, QByteArray(" ") + ivan,
                                   QByteArray("\xc2\xa0"
                                              "Ann"),
                                   QByteArray("  "), QByteArray()}) {
      const TAnswer refused = s_.Search(name);
      QCOMPARE(refused.Notice, QString::fromLatin1(kNoKeyNotice));
      QCOMPARE(ShownNames(), QStringList());
    }
    QCOMPARE(ReadBytes(TestTxt()), book);

    // Edit files the record again by its new name: Otto becomes Иван Otto, in front of the book.
    s_.Search("Otto");
    QCOMPARE(s_.PickRow(3).Record, std::optional<QByteArray>(Line({"Otto", "555"})));
    const QByteArray renamed = ivan + " Otto";
    const TAnswer asked = s_.Edit(Fields({renamed, "555"}));
    QVERIFY(asked.Question);
    QCOMPARE(s_.Proceed(asked.Question->OnYes).Notice, QString());
    lines = FileLines(TestTxt());
    QCOMPARE(lines.first(), Line({renamed, "555"}));
    QCOMPARE(lines.count(Line({"Otto", "555"})), 0);
    QCOMPARE(lines.value(o + 1 + 3), QByteArray("1p"));
    // ... and back under its base letter as Ørjan.
    s_.Search(renamed);
    QCOMPARE(s_.PickRow(1).Record, std::optional<QByteArray>(Line({renamed, "555"})));
    const QByteArray orjan = "\xc3\x98rjan";
    const TAnswer again = s_.Edit(Fields({orjan}));
    QCOMPARE(s_.Proceed(again.Question->OnYes).Notice, QString());
    lines = FileLines(TestTxt());
    QCOMPARE(lines.value(lines.indexOf("1o") + 1), Line({orjan}));
    QCOMPARE(lines.first(), Line({ivan, "555"}));
  }

  // A section that runs off the end of the book: the rows met so far stay and can be picked,
  // and the index error is reported.
  void searchOffTheEnd() {
    const QByteArray book =
        "1a\r\n3*Ann Lee*1********#\r\n1b\r\n3*Bob*2********#\r\n3*Bea*3********#\r\n";
    Start(book);
    const TAnswer outcome = s_.Search("b");
    QCOMPARE(outcome.Error, QStringLiteral("List index out of bounds (5)"));
    QCOMPARE(ShownNames(), (QStringList{"Bob", "Bea"}));
    QCOMPARE(outcome.Rows.value_or(QList<TShownRow>()).size(), 2);
    const TAnswer picked = s_.PickRow(2);
    QCOMPARE(picked.Record, std::optional<QByteArray>("3*Bea*3********#"));
    QCOMPARE(picked.PickedRow, 2);
    QCOMPARE(ReadBytes(TestTxt()), book);
  }

  // Picks, and Delete and Edit on them: they act on the picked line only, and a pick the book no
  // longer holds is refused before any question.
  void pickDeleteEdit() {
    const QByteArray ann = Line({"Ann Lee", "555 0101"});
    const QByteArray adam = Line({"Adam Ross"});
    Start(BookWith({{"1a", adam}, {"1a", ann}}));
    VerifyChooseRecord(s_.Delete());
    s_.Search("a");
    QCOMPARE(s_.PickRow(13).Record, std::nullopt);
    QCOMPARE(s_.PickRow(3).Record, std::nullopt); // an empty row
    QCOMPARE(s_.PickRow(2).Record, std::optional<QByteArray>(ann));
    QVERIFY(s_.RecordSelected);

    // Edit moves the record to the section of its new name, after Yes to its question.
    const TAnswer asked = s_.Edit(Fields({"Zoe Lee", "555 0101"}));
    QCOMPARE(asked.Notice, QString());
    QVERIFY(asked.Question);
    QCOMPARE(asked.Question->Text, QStringLiteral("Edit?"));
    QCOMPARE(asked.Question->Caption, QStringLiteral("Edit record"));
    QCOMPARE(s_.Proceed(asked.Question->OnYes).Notice, QString());
    QVERIFY(!s_.RecordSelected);
    QList<QByteArray> lines = FileLines(TestTxt());
    QCOMPARE(lines.count(ann), 0);
    QCOMPARE(lines.value(lines.indexOf("1z") + 1), Line({"Zoe Lee", "555 0101"}));

    // An Add in front of the picked line makes the pick stale: refused, the file untouched.
    s_.Search("a");
    QCOMPARE(s_.PickRow(1).Record, std::optional<QByteArray>(adam));
    QCOMPARE(s_.AddRecord(Fields({"Al"})).Notice, QString());
    const QByteArray before = ReadBytes(TestTxt());
    VerifyChooseRecord(s_.Edit(Fields({"Al"})));
    QVERIFY(!s_.RecordSelected);
    QCOMPARE(ReadBytes(TestTxt()), before);

    // Edit with a name that gives no key changes nothing and keeps the pick.
    s_.Search("a");
    s_.PickRow(2);
    QCOMPARE(s_.EditPicked(Fields({"", "1"})).Notice, QString::fromLatin1(kNoKeyNotice));
    QVERIFY(s_.RecordSelected);
    QCOMPARE(ReadBytes(TestTxt()), before);

    const TAnswer deleting = s_.Delete();
    QVERIFY(deleting.Question);
    QCOMPARE(deleting.Question->Text, QStringLiteral("Delete?"));
    QCOMPARE(deleting.Question->Caption, QStringLiteral("Delete record"));
    QCOMPARE(ReadBytes(TestTxt()), before); // asking changes nothing
    QCOMPARE(s_.Proceed(deleting.Question->OnYes).Notice, QString());
    lines = FileLines(TestTxt());
    QCOMPARE(lines.count(adam), 0);
    QCOMPARE(lines.count(Line({"Al"})), 1);
    VerifyChooseRecord(s_.Delete());

    // Next drops a pick.
    s_.Search("a");
    s_.PickRow(1);
    s_.Next("a");
    QVERIFY(!s_.RecordSelected);
  }

  // New builds in the scratch book, Open switches the book, Save As copies the book in memory,
  // closing empties the scratch book; a book that cannot be opened is reported and kept.
  void fileCommands() {
    const QByteArray book = BookWith({{"1a", Line({"Ann Lee"})}});
    Start(book);
    // Right after start Save As loads the book first instead of writing an empty one.
    QCOMPARE(s_.SaveBookAs(Path("copy.txt")).Error, QString());
    QCOMPARE(ReadBytes(Path("copy.txt")), book);

    QCOMPARE(s_.NewBook().Status,
             std::optional<QString>(QDir::toNativeSeparators(Path("Db0.txt"))));
    QCOMPARE(s_.BookPath, Path("Db0.txt"));
    QCOMPARE(FileLines(Path("Db0.txt")), TemplateLines());
    QCOMPARE(s_.AddRecord(Fields({"Bob"})).Notice, QString());
    QCOMPARE(ReadBytes(TestTxt()), book);

    QCOMPARE(s_.OpenBook(Path("copy.txt")).Error, QString());
    QCOMPARE(s_.Book.Count(), ParseLines(book).size());
    s_.Search("a");
    QCOMPARE(ShownNames(), QStringList{"Ann Lee"});

    const QString missing = Path("missing.txt");
    const TAnswer opened = s_.OpenBook(missing);
    QCOMPARE(opened.Error, "Cannot open file " + missing);
    // The status line names the book in use, also when it could not be opened.
    QCOMPARE(opened.Status, std::optional<QString>(QDir::toNativeSeparators(missing)));
    QCOMPARE(s_.BookPath, missing);
    QCOMPARE(s_.AddRecord(Fields({"Cy"})).Error, "Cannot open file " + missing);
    QVERIFY(!QFile::exists(missing));

    s_.ResetBookPath(dir_->path() + QLatin1Char('/'));
    QCOMPARE(s_.CloseBook().Error, QString());
    QCOMPARE(ReadBytes(Path("Db0.txt")), QByteArray());
    QCOMPARE(ReadBytes(TestTxt()), book);
  }
  // New, Open and Save As start on the default book in the data folder, whatever book was in
  // use, with the status line naming it; then the question or the dialog, and the step its
  // reply takes.
  void fileCommandAnswers_data() {
    QTest::addColumn<int>("command"); // 0 New, 1 Open, 2 Save As
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("step");
    QTest::newRow("New") << 0 << "New address book ?|New"
                         << ""
                         << "" << int(TStepKind::skNewBook);
    QTest::newRow("Open") << 1 << "Open"
                          << "Text(*txt)"
                          << "" << int(TStepKind::skOpenBook);
    QTest::newRow("Save As") << 2 << "Save  As"
                             << "Text(*.txt)"
                             << "txt" << int(TStepKind::skSaveBookAs);
  }
  void fileCommandAnswers() {
    QFETCH(int, command);
    QFETCH(QString, asked);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(int, step);
    Start(BookWith({}));
    QCOMPARE(s_.OpenBook(Path("Db0.txt")).Error, QString());
    const QString dir = dir_->path() + QLatin1Char('/');
    const TAnswer answer = command == 0   ? s_.New(dir)
                           : command == 1 ? s_.Open(dir)
                                          : s_.SaveAs(dir);
    QCOMPARE(s_.BookPath, TestTxt());
    QCOMPARE(s_.DataDir, dir);
    QCOMPARE(answer.Status, std::optional<QString>(QDir::toNativeSeparators(TestTxt())));
    if (command == 0) {
      QVERIFY(answer.Question && !answer.FileChoice);
      QCOMPARE(answer.Question->Caption + QLatin1Char('|') + answer.Question->Text, asked);
      QCOMPARE(int(answer.Question->OnYes.Kind), step);
      return;
    }
    QVERIFY(answer.FileChoice && !answer.Question);
    const TFileChoice &dialog = *answer.FileChoice;
    QCOMPARE(dialog.Kind, command == 1 ? TDialogKind::dkOpen : TDialogKind::dkSave);
    QCOMPARE(dialog.Caption, asked);
    QCOMPARE(dialog.Filter, filter);
    QCOMPARE(dialog.Directory, dir);
    QCOMPARE(dialog.DefaultSuffix, suffix);
    QCOMPARE(int(dialog.OnChosen.Kind), step);
  }

  // The kind buttons and the window's activation: the kind, what the editor and the panel's
  // headers show, the pick.
  void kindsAndActivation() {
    Start(BookWith({{"1a", Line({"Ann Lee"})}}));
    const TAnswer notes = s_.ChooseKind(kNoteKind, QStringLiteral("Xy"));
    QCOMPARE(s_.RecordKind, kNoteKind);
    QVERIFY(notes.Kind);
    QCOMPARE(notes.Kind->Title, QStringLiteral("Notes"));
    QCOMPARE(notes.Kind->Labels[0], QStringLiteral(" Title"));
    QCOMPARE(notes.Kind->Labels[8], QStringLiteral(" "));
    QCOMPARE(notes.NewEntry, std::optional<QString>(QStringLiteral("Xy")));
    QCOMPARE(notes.Headers.Name, std::optional<QString>(QStringLiteral("        Title")));
    QCOMPARE(notes.Headers.Second, std::optional<QString>(QStringLiteral(" Date")));
    QCOMPARE(notes.Headers.Third, std::optional<QString>(QStringLiteral(" Time")));
    QCOMPARE(notes.Status, std::optional<QString>(QStringLiteral("Notes")));
    QVERIFY(!notes.Rows); // the panel keeps its rows

    const TAnswer address = s_.ChooseKind(kAddressKind, QString());
    QCOMPARE(s_.RecordKind, kAddressKind);
    QCOMPARE(address.Kind->Title, QStringLiteral("Address Book"));
    QCOMPARE(address.Kind->Labels[1], QStringLiteral(" Home Fhone"));
    QCOMPARE(address.Headers.Name, std::optional<QString>(QStringLiteral("        Full name")));
    QCOMPARE(address.Headers.Second, std::optional<QString>(QStringLiteral("Home. Fhone")));
    QCOMPARE(address.Status, std::optional<QString>(QStringLiteral("Address Book")));

    // Activation: address entries, the pick dropped, the rows hidden but kept, the name header
    // and the status line left alone.
    s_.ChooseKind(kNoteKind, QString());
    s_.RecordKind = kAddressKind;
    s_.Search("a");
    s_.PickRow(1);
    s_.RecordKind = kNoteKind;
    const TAnswer active = s_.Activate();
    QCOMPARE(s_.RecordKind, kAddressKind);
    QVERIFY(!s_.RecordSelected);
    QCOMPARE(active.Kind->Title, QStringLiteral("Address Book"));
    QCOMPARE(active.Rows, std::optional<QList<TShownRow>>(QList<TShownRow>()));
    QVERIFY(s_.PanelRows[0].Filled);
    QVERIFY(!active.Headers.Name && !active.Status && !active.NewEntry);
    QCOMPARE(active.Headers.Third, std::optional<QString>(QStringLiteral("Pers. Fhone")));
  }

  // FollowAnswer asks what the answer asks and takes the step only after Yes or a chosen file,
  // as one step of work; No and Cancel end the command.
  void followAnswer() {
    const QByteArray ann = Line({"Ann Lee"});
    const QByteArray book = BookWith({{"1a", ann}});
    Start(book);
    s_.Search("a");
    s_.PickRow(1);

    TScriptedView view;
    view.Replies = {false};
    FollowAnswer(s_, s_.Delete(), view);
    QCOMPARE(view.Asked, QStringList{"Delete record|Delete?"});
    QCOMPARE(view.Steps, 0);
    QCOMPARE(ReadBytes(TestTxt()), book);

    view.Replies = {true};
    FollowAnswer(s_, s_.Delete(), view);
    QCOMPARE(view.Steps, 1);
    QCOMPARE(FileLines(TestTxt()).count(ann), 0);
    FollowAnswer(s_, s_.Delete(), view); // the pick went with its record
    QCOMPARE(view.Asked.size(), 2);
    QVERIFY(view.Notices().endsWith(QString::fromLatin1(kChooseRecordNotice)));

    // Open: cancelled, then a file chosen; the status line shows each book in turn.
    const QString dir = dir_->path() + QLatin1Char('/');
    FollowAnswer(s_, s_.Open(dir), view);
    QCOMPARE(view.Dialogs.size(), 1);
    QCOMPARE(view.Steps, 1);
    QVERIFY(WriteBytes(Path("other.txt"), book));
    view.Paths = {Path("other.txt")};
    view.Shown.clear();
    FollowAnswer(s_, s_.Open(dir), view);
    QCOMPARE(view.Steps, 2);
    QCOMPARE(s_.BookPath, Path("other.txt"));
    QCOMPARE(s_.Book.Lines(), ParseLines(book));
    QCOMPARE(view.Shown.size(), 2);
    QCOMPARE(view.Shown[0].Status, std::optional<QString>(QDir::toNativeSeparators(TestTxt())));
    QCOMPARE(view.Shown[1].Status,
             std::optional<QString>(QDir::toNativeSeparators(Path("other.txt"))));
  }
};

QTEST_GUILESS_MAIN(TstBookSession)
#include "tst_book_session.moc"
