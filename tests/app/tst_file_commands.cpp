// The File menu's New, Open and Save As in the real main window over a temporary data folder:
// which file the record operations use afterwards, what each command writes, and their errors.

#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "exchange/vcard.h"
#include "organizer/field_editor.h"
#include "organizer/main_window.h"
#include "tests/support/main_window_fixture.h"
#include "ui/messages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kel;
using namespace kel::test;

namespace {

const QByteArray kAnn = "3*Ann Lee*555 0101********#";
const QByteArray kAdam = "3*Adam Ross*555 0202********#";

// A book made from the template with one record in the section of b.
QByteArray BookWith(const QByteArray &record) {
  QList<QByteArray> lines = TemplateLines();
  lines.insert(lines.indexOf("1b") + 1, record);
  return Serialize(lines);
}

} // namespace

class TstFileCommands : public QObject {
  Q_OBJECT

  test::TMainWindowFixture window_;

  QString Path(const QString &name) const { return window_.DataPath(name); }
  QString TestTxt() const { return Path(QStringLiteral("Test.txt")); }
  QString Db0() const { return Path(QStringLiteral("Db0.txt")); }
  const TBookSession &Session() const { return window_.Session(); }
  QString StatusText() { return window_.Control<QLabel>("StatusPanel")->text(); }
  // File, "New" (Exit1), "Open" (Open1), "Save As" (SaveAs1), "Import..." (Import1), "Export..."
  // (Export1).
  void Trigger(const char *item) { window_.Control<QAction>(item)->trigger(); }

  // "Add" with the fields of a record line in the editor (address mode).
  void Add(const QByteArray &recordLine) {
    const TRecordFields fields = ReadRecordLine(recordLine);
    QTableWidget *grid = window_.Control<QTableWidget>("StringGrid1");
    for (int row = 0; row < kFieldCount; ++row)
      grid->item(row, kValueColumn)->setText(QString::fromUtf8(fields[static_cast<size_t>(row)]));
    QTest::mouseClick(window_.Control<QPushButton>("Button6"), Qt::LeftButton);
  }
  // The book path is the default book and the status bar shows it.
  void VerifyOnDefaultBook() {
    QCOMPARE(Session().BookPath, TestTxt());
    QCOMPARE(StatusText(), QDir::toNativeSeparators(TestTxt()));
  }

private slots:
  void init() {
    QVERIFY(window_.Prepare());
    QVERIFY(WriteBytes(TestTxt(), BookWith("3*Bob Test*1*2*******#")));
    QVERIFY(WriteBytes(Db0(), QByteArray()));
    window_.Open();
  }
  void cleanup() { window_.Close(); }

  // New, Yes: the template goes after whatever "Db0.txt" held, and the record operations work
  // on "Db0.txt" while the status bar keeps the default book's path.
  void newYes_data() {
    QTest::addColumn<QByteArray>("oldDb0");
    QTest::newRow("empty scratch book") << QByteArray();
    QTest::newRow("lines left from an earlier run")
        << QByteArray("1a\r\n3*Old Entry*********#\r\n1010105\r\n");
  }
  void newYes() {
    QFETCH(QByteArray, oldDb0);
    QVERIFY(WriteBytes(Db0(), oldDb0));
    const QByteArray test = ReadBytes(TestTxt());
    MessageSeam::QueueAnswer(true);
    Trigger("Exit1");
    QCOMPARE(MessageSeam::Questions(), QStringList{QStringLiteral("New address book ?|New")});
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(ReadBytes(Db0()), oldDb0 + Serialize(TemplateLines()));
    QCOMPARE(Session().BookPath, Db0());
    // The status bar names the book that record operations now use.
    QCOMPARE(StatusText(), QDir::toNativeSeparators(Db0()));

    // Add files into the scratch book, under the first "1a" it holds.
    Add(kAnn);
    QCOMPARE(MessageSeam::Errors(), QStringList());
    const QList<QByteArray> oldLines = ParseLines(oldDb0);
    QList<QByteArray> lines = FileLines(Db0());
    QCOMPARE(lines.value(0), QByteArray("1a"));
    QCOMPARE(lines.value(1), kAnn);
    lines.removeAt(1);
    QCOMPARE(lines, oldLines + TemplateLines());
    QCOMPARE(ReadBytes(TestTxt()), test);
  }

  // New, No: both book files stay byte for byte, the book in memory stays, and the path is
  // the default book again even after another book was opened.
  void newNo() {
    const QString other = Path(QStringLiteral("other.txt"));
    QVERIFY(WriteBytes(other, BookWith("3*Bea Other*********#")));
    QVERIFY(WriteBytes(Db0(), "1a\r\n"));
    MessageSeam::QueueFileName(other);
    Trigger("Open1");
    QCOMPARE(Session().BookPath, other);
    const QList<QByteArray> inMemory = Session().Book.Lines();
    const QByteArray test = ReadBytes(TestTxt());

    MessageSeam::QueueAnswer(false);
    Trigger("Exit1");
    QCOMPARE(MessageSeam::Questions().size(), 1);
    VerifyOnDefaultBook();
    QCOMPARE(ReadBytes(TestTxt()), test);
    QCOMPARE(ReadBytes(Db0()), QByteArray("1a\r\n"));
    QCOMPARE(Session().Book.Lines(), inMemory);
  }

  void newNoRightAfterStart() {
    const QByteArray test = ReadBytes(TestTxt());
    MessageSeam::QueueAnswer(false);
    Trigger("Exit1");
    VerifyOnDefaultBook();
    QCOMPARE(ReadBytes(TestTxt()), test);
    QCOMPARE(ReadBytes(Db0()), QByteArray());
    // The calendar's marks had the default book loaded at start; New, No leaves it so.
    QCOMPARE(Session().Book.Lines(), ParseLines(test));
  }

  // New with no "Db0.txt": the open error, no file made, and the path stays on the missing
  // scratch book, so the next Add reports the same error.
  void newWithoutScratchBook() {
    QVERIFY(QFile::remove(Db0()));
    const QByteArray test = ReadBytes(TestTxt());
    MessageSeam::QueueAnswer(true);
    Trigger("Exit1");
    const QString error =
        QStringLiteral("Cannot open file %1.").arg(QDir::toNativeSeparators(Db0()));
    QCOMPARE(MessageSeam::Errors(), QStringList{error});
    QVERIFY(!QFile::exists(Db0()));
    QCOMPARE(Session().BookPath, Db0());
    Add(kAnn);
    QCOMPARE(MessageSeam::Errors(), (QStringList{error, error}));
    QVERIFY(!QFile::exists(Db0()));
    QCOMPARE(ReadBytes(TestTxt()), test);
  }

  // Open a book and Add: the record goes into the opened file. Save As a name without an
  // extension writes the opened book's lines to name.txt, and the next Add goes to "Test.txt".
  void openAddSaveAs() {
    const QString other = Path(QStringLiteral("other.txt"));
    QVERIFY(WriteBytes(other, BookWith("3*Bea Other*********#")));
    const QByteArray test = ReadBytes(TestTxt());

    MessageSeam::QueueFileName(other);
    Trigger("Open1");
    const QList<TFileDialogRequest> dialogs = MessageSeam::FileDialogs();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].Caption, QStringLiteral("Open"));
    QCOMPARE(dialogs[0].Filter, QStringLiteral("Text(*txt)"));
    QCOMPARE(dialogs[0].Directory, Session().DataDir);
    QCOMPARE(Session().BookPath, other);
    QCOMPARE(StatusText(), QDir::toNativeSeparators(other));
    QCOMPARE(Session().Book.Lines(), FileLines(other));

    Add(kAnn);
    QCOMPARE(FileLines(other).value(1), kAnn);
    QCOMPARE(ReadBytes(TestTxt()), test);
    const QByteArray otherBytes = ReadBytes(other);

    MessageSeam::QueueFileName(Path(QStringLiteral("copy")));
    Trigger("SaveAs1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(MessageSeam::FileDialogs().size(), 2);
    const TFileDialogRequest save = MessageSeam::FileDialogs()[1];
    QCOMPARE(save.Caption, QStringLiteral("Save  As"));
    QCOMPARE(save.Filter, QStringLiteral("Text(*.txt)"));
    QCOMPARE(save.Directory, Session().DataDir);
    QCOMPARE(save.DefaultSuffix, QStringLiteral("txt"));
    QCOMPARE(ReadBytes(Path(QStringLiteral("copy.txt"))), otherBytes);
    QVERIFY(!QFile::exists(Path(QStringLiteral("copy"))));
    VerifyOnDefaultBook();

    Add(kAdam);
    QCOMPARE(FileLines(TestTxt()).value(1), kAdam);
    QCOMPARE(ReadBytes(other), otherBytes);
  }

  // Cancelling Open after another book was opened sends the work back to "Test.txt".
  void openCancelled() {
    const QString other = Path(QStringLiteral("other.txt"));
    QVERIFY(WriteBytes(other, BookWith("3*Bea Other*********#")));
    MessageSeam::QueueFileName(other);
    Trigger("Open1");
    QCOMPARE(Session().BookPath, other);
    const QByteArray otherBytes = ReadBytes(other);

    MessageSeam::QueueFileName(QString());
    Trigger("Open1");
    VerifyOnDefaultBook();
    Add(kAnn);
    QCOMPARE(FileLines(TestTxt()).value(1), kAnn);
    QCOMPARE(ReadBytes(other), otherBytes);
  }

  // A name that does not exist: the open error, no file made, the path keeps that name.
  void openMissingFile() {
    const QString missing = Path(QStringLiteral("missing.txt"));
    MessageSeam::QueueFileName(missing);
    Trigger("Open1");
    QCOMPARE(
        MessageSeam::Errors(),
        QStringList{QStringLiteral("Cannot open file %1.").arg(QDir::toNativeSeparators(missing))});
    QCOMPARE(Session().BookPath, missing);
    QVERIFY(!QFile::exists(missing));
  }

  // Save As before any book was loaded writes the default book, not an empty one; when the
  // default book cannot be read, it writes nothing at all.
  void saveAsRightAfterStart_data() {
    QTest::addColumn<bool>("testTxtPresent");
    QTest::addColumn<QString>("target");
    QTest::newRow("over an existing file") << true << "keep.txt";
    QTest::newRow("to a new name") << true << "new.txt";
    QTest::newRow("no default book, existing file") << false << "keep.txt";
    QTest::newRow("no default book, new name") << false << "new.txt";
  }
  void saveAsRightAfterStart() {
    QFETCH(bool, testTxtPresent);
    QFETCH(QString, target);
    const QByteArray test = ReadBytes(TestTxt());
    if (!testTxtPresent) { // missing from the start on, so that not even the marks could load it
      window_.Close();
      QVERIFY(QFile::remove(TestTxt()));
      window_.Open();
    }
    const QByteArray kept = "3*Kept*********#\r\n";
    QVERIFY(WriteBytes(Path(QStringLiteral("keep.txt")), kept));

    MessageSeam::QueueFileName(Path(target));
    Trigger("SaveAs1");
    VerifyOnDefaultBook();
    if (testTxtPresent) {
      QCOMPARE(MessageSeam::Errors(), QStringList());
      QCOMPARE(ReadBytes(Path(target)), test);
    } else {
      QCOMPARE(
          MessageSeam::Errors(),
          QStringList{
              QStringLiteral("Cannot open file %1.").arg(QDir::toNativeSeparators(TestTxt()))});
      QCOMPARE(QFile::exists(Path(target)), target == QLatin1String("keep.txt"));
      QCOMPARE(ReadBytes(Path(QStringLiteral("keep.txt"))), kept);
    }
  }

  // Once a book was loaded, Save As writes the book in memory as it stands, even when that is
  // not what "Test.txt" holds.
  void saveAsWritesTheBookInMemory() {
    MessageSeam::QueueAnswer(true);
    Trigger("Exit1"); // memory: the template from "Db0.txt"
    QVERIFY(WriteBytes(TestTxt(), "1a\r\n"));
    MessageSeam::QueueFileName(Path(QStringLiteral("fresh.txt")));
    Trigger("SaveAs1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(FileLines(Path(QStringLiteral("fresh.txt"))), TemplateLines());
  }

  void saveAsNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "notes"
                                  << "notes.txt";
    QTest::newRow("with .txt") << "notes.txt"
                               << "notes.txt";
    QTest::newRow("another extension") << "book.dat"
                                       << "book.dat";
  }
  void saveAsNames() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    MessageSeam::QueueFileName(Path(typed));
    Trigger("SaveAs1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(ReadBytes(Path(written)), ReadBytes(TestTxt()));
    // Test.txt, Db0.txt, the copy
    QCOMPARE(QDir(window_.DataDir()).entryList(QDir::Files).size(), 3);
  }

  void saveAsCancelled() {
    const QString other = Path(QStringLiteral("other.txt"));
    QVERIFY(WriteBytes(other, BookWith("3*Bea Other*********#")));
    MessageSeam::QueueFileName(other);
    Trigger("Open1");
    MessageSeam::QueueFileName(QString());
    Trigger("SaveAs1");
    VerifyOnDefaultBook();
    QCOMPARE(QDir(window_.DataDir()).entryList(QDir::Files).size(), 3);
    QCOMPARE(MessageSeam::Errors(), QStringList());
  }

  void saveAsToAPlaceThatCannotBeWritten() {
    const QString target = Path(QStringLiteral("no such folder/book.txt"));
    MessageSeam::QueueFileName(target);
    Trigger("SaveAs1");
    QCOMPARE(MessageSeam::Errors(),
             QStringList{
                 QStringLiteral("Cannot create file %1.").arg(QDir::toNativeSeparators(target))});
    VerifyOnDefaultBook();
  }

  // File, "Import..." with a vCard file files the cards into the book in use and says what it
  // did; "Export..." writes that book's address entries as vCard by default; a .vcf file that is
  // no vCard changes nothing.
  void vCardImportAndExport() {
    const QString cards = QStringLiteral(KEL_FIXTURES "/vcard/v30_groups.vcf");
    const QByteArray before = ReadBytes(TestTxt());
    const QString fake = Path(QStringLiteral("fake.vcf"));
    QVERIFY(WriteBytes(fake, ReadBytes(QStringLiteral(KEL_FIXTURES "/vcard/not_vcard.txt"))));
    MessageSeam::QueueFileName(fake);
    Trigger("Import1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(MessageSeam::Notices().size(), 1);
    QVERIFY2(MessageSeam::Notices().value(0).contains(QStringLiteral("not a vCard")),
             qPrintable(MessageSeam::Notices().value(0)));
    QCOMPARE(ReadBytes(TestTxt()), before);

    MessageSeam::Reset();
    MessageSeam::QueueFileName(cards);
    Trigger("Import1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(MessageSeam::FileDialogs().value(0).Caption, QStringLiteral("Import"));
    QVERIFY(MessageSeam::FileDialogs().value(0).MustExist);
    for (const char *pattern : {"*.vcf", "*.vcard", "*.csv", "*.ldif", "*.ldi"})
      QVERIFY(MessageSeam::FileDialogs().value(0).Filter.contains(QLatin1String(pattern)));
    TRecordBook expected;
    expected.LoadBook(TestTxt());
    QVERIFY(expected.Count() > ParseLines(before).size());
    QVERIFY2(MessageSeam::Notices().value(0).contains(QStringLiteral("imported")),
             qPrintable(MessageSeam::Notices().value(0)));

    MessageSeam::Reset();
    const QString out = Path(QStringLiteral("out"));
    MessageSeam::QueueFileName(out);
    Trigger("Export1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QVERIFY(MessageSeam::FileDialogs().value(0).ConfirmOverwrite);
    QCOMPARE(ReadBytes(out + QStringLiteral(".vcf")), WriteVCards(AddressEntries(expected)));

    // An empty book exports nothing and says so.
    MessageSeam::Reset();
    QVERIFY(WriteBytes(TestTxt(), Serialize(TemplateLines())));
    MessageSeam::QueueFileName(Path(QStringLiteral("none.vcf")));
    Trigger("Export1");
    QVERIFY(!QFile::exists(Path(QStringLiteral("none.vcf"))));
    QCOMPARE(MessageSeam::Notices().size(), 1);
  }

  // A CSV file no known layout names (abook writes no header line) opens the column dialog
  // with a preview; Cancel files nothing, the chosen mapping files every row, one undoable step.
  void csvColumnDialog() {
    const QString csv = QStringLiteral(KEL_FIXTURES "/csv/abook.csv");
    const QByteArray before = ReadBytes(TestTxt());
    MessageSeam::QueueFileName(csv);
    MessageSeam::QueueColumnsCancelled();
    Trigger("Import1");
    QCOMPARE(MessageSeam::ColumnDialogs().size(), 1);
    const TColumnsRequest shown = MessageSeam::ColumnDialogs().constFirst();
    QCOMPARE(shown.Preview.size(), 3);
    QCOMPARE(shown.Preview.value(1).value(0), QStringLiteral("Bob \"Bobby\" Stone"));
    QVERIFY(!shown.FirstRowIsHeader);
    QCOMPARE(shown.Fields.value(0), 0); // names
    QCOMPARE(shown.Fields.value(1), 7); // e-mail addresses
    QCOMPARE(ReadBytes(TestTxt()), before);
    QCOMPARE(MessageSeam::Notices(), QStringList());

    MessageSeam::Reset();
    MessageSeam::QueueFileName(csv);
    MessageSeam::QueueColumns({0, 7, 1, -1, -1});
    Trigger("Import1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(
        MessageSeam::Notices().value(0),
        QStringLiteral("3 entries imported.\n1 row had more than one e-mail; the first was kept."));
    TRecordBook book;
    book.LoadBook(TestTxt());
    const QList<TRecordFields> entries = AddressEntries(book);
    QStringList names;
    for (const TRecordFields &fields : entries)
      names << QString::fromUtf8(fields[0]) + u'|' + QString::fromUtf8(fields[1]) + u'|' +
                   QString::fromUtf8(fields[7]);
    QVERIFY2(names.contains(QStringLiteral("Ann Lee|0113 496 0000|ann@example.org")),
             qPrintable(names.join(u'\n')));
    QVERIFY2(names.contains(QStringLiteral("Zo\u00eb \u00c5ngstr\u00f6m||zoe@example.se")),
             qPrintable(names.join(u'\n')));
    QVERIFY(names.contains(QStringLiteral("Bob \"Bobby\" Stone||bob@example.com")));

    // Undo takes the whole import back.
    MessageSeam::Reset();
    QAction *undo = nullptr;
    for (QAction *action : window_.Form().findChildren<QAction *>()) {
      if (Caption(action->text()).startsWith(QStringLiteral("Undo")))
        undo = action;
    }
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(ReadBytes(TestTxt()), before);
  }

  // Export with the Outlook filter writes Outlook's layout with a byte-order mark; a name typed
  // without an extension gets .csv; the file reads back to the same entries.
  void csvExportByFilter() {
    QVERIFY(
        WriteBytes(TestTxt(), BookWith("3*Bea Lee*111*222*333*1 Road*Town*444*bea@x.org*w.org*#")));
    const QString out = Path(QStringLiteral("contacts"));
    MessageSeam::QueueFileName(out);
    MessageSeam::QueueFilter(QStringLiteral("CSV, Outlook (*.csv)"));
    Trigger("Export1");
    QCOMPARE(MessageSeam::Errors(), QStringList());
    const QByteArray written = ReadBytes(out + QStringLiteral(".csv"));
    QVERIFY(written.startsWith("\xEF\xBB\xBF"
                               "First Name,"));
    QVERIFY(written.contains("Bea Lee"));

    MessageSeam::Reset();
    QVERIFY(WriteBytes(TestTxt(), Serialize(TemplateLines())));
    MessageSeam::QueueFileName(out + QStringLiteral(".csv"));
    Trigger("Import1");
    QCOMPARE(MessageSeam::ColumnDialogs().size(), 0);
    TRecordBook book;
    book.LoadBook(TestTxt());
    QCOMPARE(AddressEntries(book).size(), 1);
    QCOMPARE(MakeRecordLine(AddressEntries(book).value(0)),
             QByteArray("3*Bea Lee*111*222*333*1 Road*Town*444*bea@x.org*w.org*#"));
  }
};

QTEST_MAIN(TstFileCommands)
#include "tst_file_commands.moc"
