// Tests of the CSV exchange: the reader on the shapes RFC 4180 allows and the ones programs
// write anyway, the files of each known program filed field by field, the column dialog's path
// for files no table knows, Import... on a real book (what is filed, what the notice says, what
// leaves the book unchanged), and exports read back by Python's csv module and by our importer.

#include "book/book_session.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "exchange/csv.h"
#include "exchange/csv_table.h"
#include "exchange/exchange_commands.h"
#include "exchange/ldif.h"
#include "exchange/vcard.h"
#include "tests/support/book_maker.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kel;
using namespace kel::test;

// Takes CSV bytes through the steps of an import and back out through an export. ReadCsv splits
// the bytes into rows, CsvLayoutOf tells the program from the header row, and CsvEntries or
// MappedCsvEntries turns rows into record fields. The tests on a real book call Start first, which
// makes a new folder, a book file and a session. Import then drives the session with a view that
// stands in for the window and collects what it would show. Results are compared as record lines,
// or as bytes and folder snapshots.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// KEL_FIXTURES must be a string literal given by the build, since it is joined to the folder name
// at compile time.
QString Fixture(const QString &name) { return QStringLiteral(KEL_FIXTURES "/csv/") + name; }

// Values stand in field order: 0 name, 1 home phone, 2 mobile, 3 business phone, 4 street, 5 city,
// 6 fax, 7 e-mail, 8 web page. Fields at the end may be left out.
QByteArray Line(const QByteArrayList &values) { return MakeRecordLine(Fields(values)); }

// Turns entries into the same form as Line gives, so that expected and actual records go through
// one MakeRecordLine.
QList<QByteArray> Lines(const QList<TRecordFields> &entries) {
  QList<QByteArray> lines;
  for (const TRecordFields &fields : entries)
    lines.append(MakeRecordLine(fields));
  return lines;
}

// A view that answers the column dialog with Reply (nothing: cancelled) and records the rest.
class TColumnView : public TAnswerView {
public:
  // Left unset, it makes ChooseColumns answer as a user who cancels.
  std::optional<TColumnReply> Reply;
  QList<TColumnChoice> Asked;
  QStringList Notices, Errors;

  // Empty texts are not recorded, so a test can count the messages a user would really see.
  void Show(const TAnswer &answer) override {
    if (!answer.Notice.isEmpty())
      Notices << answer.Notice;
    if (!answer.Error.isEmpty())
      Errors << answer.Error;
  }
  bool Ask(const TQuestion &) override { return false; }
  QString ChooseFile(const TFileChoice &) override { return QString(); }
  // The question is noted before the answer is given, so Asked counts a cancelled dialog too.
  std::optional<TColumnReply> ChooseColumns(const TColumnChoice &choice) override {
    Asked << choice;
    return Reply;
  }
};

} // namespace

class TstCsv : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Declared after dir_ and so destroyed before it: the session goes while its folder still
  // exists.
  std::unique_ptr<TBookSession> s_;

  QString BookFile() const { return dir_->filePath(QStringLiteral("Test.txt")); }

  // The book file is on disk before the session is pointed at its folder. The folder is new on
  // each call, so nothing from an earlier row shows up in a snapshot.
  void Start(const QByteArray &book) {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(WriteBytes(BookFile(), book));
    s_ = std::make_unique<TBookSession>();
    s_->ResetBookPath(dir_->path() + QLatin1Char('/'));
    s_->RecordKind = kAddressKind;
  }
  // Import... of path on the session, its column dialog answered by the view.
  void Import(const QString &path, TColumnView &view) {
    // ImportFileStep gives the first answer, and FollowAnswer carries it on through the view until
    // nothing is left to ask or show.
    FollowAnswer(*s_, ImportFileStep(*s_, path), view);
  }

private slots:
  // Each row gives the raw bytes, the cells expected from them and the separator the reader must
  // settle on.
  void readCsv_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("separator");
    using R = QList<QStringList>;
    QTest::newRow("plain, LF") << QByteArray("a,b\nc,d\n") << R{{"a", "b"}, {"c", "d"}} << ",";
    QTest::newRow("CR LF, no final line end")
        << QByteArray("a,b\r\nc,d") << R{{"a", "b"}, {"c", "d"}} << ",";
    QTest::newRow("CR alone") << QByteArray("a,b\rc,d\r") << R{{"a", "b"}, {"c", "d"}} << ",";
    // Inside quotes the comma is text, a doubled quote gives one quote, and the CR LF comes out as
    // a single LF.
    QTest::newRow("quoted separator, doubled quote, line break")
        << QByteArray("n,m\r\n\"Lee, Ann\",\"say \"\"hi\"\"\r\nthere\"\r\n")
        << R{{"n", "m"}, {"Lee, Ann", "say \"hi\"\nthere"}} << ",";
    // A line of separators alone, such as the two commas here, is passed over like a blank one. A
    // row with one filled cell keeps all its empty cells, so a,,c, gives four.
    QTest::newRow("empty cells kept, blank lines passed over")
        << QByteArray("a,,c,\n\n\r\n,,\nx,\"\",z,\n") << R{{"a", "", "c", ""}, {"x", "", "z", ""}}
        << ",";
    // A mark left in place would become part of the first header cell, and Name would no longer
    // match.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBFName\nAnn\n") << R{{"Name"}, {"Ann"}} << ",";
    QTest::newRow("semicolons sniffed; a comma is text")
        << QByteArray("First Name;Notes\nAnn;a, b\n") << R{{"First Name", "Notes"}, {"Ann", "a, b"}}
        << ";";
    // The first line has two tabs and one comma, so the tab wins and the comma stays text. Rows
    // may differ in width: three cells, then two.
    QTest::newRow("tabs sniffed") << QByteArray("a\tb,c\td\n1\t2\n")
                                  << R{{"a", "b,c", "d"}, {"1", "2"}} << "\t";
    // The two semicolons lie inside quotes, so the single comma outside them decides.
    QTest::newRow("separators inside quotes do not count")
        << QByteArray("\"a;b;c\",d\n") << R{{"a;b;c", "d"}} << ",";
    // The byte E7 followed by a plain o is not valid UTF-8, so the text is read as Windows-1252.
    // There the byte 80 is the euro sign, which Latin-1 would not give.
    QTest::newRow("Windows-1252 when not UTF-8")
        << QByteArray("Fran\xE7ois;M\xFCller;\x80 5\n")
        << R{{QString::fromUtf8("Fran\u00e7ois"), QString::fromUtf8("M\u00fcller"),
              QString::fromUtf8("\u20ac 5")}}
        << ";";
    QTest::newRow("UTF-8") << QByteArray("Zo\xC3\xAB,\xE2\x82\xAC\n")
                           << R{{QString::fromUtf8("Zo\u00eb"), QString::fromUtf8("\u20ac")}}
                           << ",";
    // A quote that is followed by neither a separator nor a line end does not close its cell. In
    // the first cell the quotes around Bobby are followed by B and by a blank, so both stay; the
    // one after Stone meets the comma and closes.
    QTest::newRow("stray quotes kept (abook)")
        << QByteArray("\"Bob \"Bobby\" Stone\",\"x\"\n\"\"Bo\" S\",y\n")
        << R{{"Bob \"Bobby\" Stone", "x"}, {"\"Bo\" S", "y"}} << ",";
    // The rest of the input, line break included, becomes the last cell, and the row is still
    // given.
    QTest::newRow("unclosed quote runs to the end")
        << QByteArray("a,\"b\nc") << R{{"a", "b\nc"}} << ",";
    // The empty cell after the last separator counts even when no line end follows it.
    QTest::newRow("trailing separator at the end") << QByteArray("a,") << R{{"a", ""}} << ",";
  }
  void readCsv() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, separator);
    const TCsvRows read = ReadCsv(bytes);
    QCOMPARE(read.Rows, rows);
    QCOMPARE(QString(read.Separator), separator);
    QVERIFY(!read.Empty);
  }

  void readCsvNothing() {
    QVERIFY(ReadCsv(QByteArray()).Empty);
    // A byte-order mark, blank lines, a line of one blank and a line of separators add up to no
    // rows at all.
    QVERIFY(ReadCsv("\xEF\xBB\xBF\r\n \n,,\n").Empty);
    // The length is given because the text holds a zero byte; without it the array would end after
    // a,b and the byte under test would be lost.
    QVERIFY(ReadCsv(QByteArray("a,b\0c", 5)).Binary);
  }

  // Each known program's file: the layout told from the header, the record each row gives,
  // and the notice lines for values that could not be kept.
  void knownFiles_data() {
    QTest::addColumn<QString>("file");
    // The layout travels as an int, so the enum needs no metatype declaration of its own.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QStringList>("dropped");
    // The third row has a phone but no name. CsvEntries still gives it as a record; it is the
    // import that skips it, as importNotice shows with two entries added.
    QTest::newRow("Google")
        << "google.csv" << int(TCsvLayout::clGoogle)
        << QList<QByteArray>{Line({"Ann Lee", "0113 496 0000", "+44 7700 900123", "",
                                   "12 Hill Road", "Leeds", "0113 496 0001", "ann@example.org",
                                   "https://ann.example.org"}),
                             Line({"Carl Maria von Weber, Jr.", "", "", "030 1234",
                                   "Unter den Linden 1", "Berlin", "", "carl@example.de"}),
                             Line({"", "555 1000"})}
        << QStringList{"2 rows had more than one e-mail; the first was kept.",
                       "1 row had more than one business phone; the first was kept."};
    QTest::newRow("Google, older")
        << "google_old.csv" << int(TCsvLayout::clGoogleOld)
        << QList<QByteArray>{Line({"Dora Old", "040 222", "0170 111", "", "Elbchaussee 3",
                                   "Hamburg", "", "dora@example.net", "http://dora.example.net"}),
                             Line({"Eli Young", "", "", "", "", "", "040 333"})}
        << QStringList{"1 row had more than one fax number; the first "
                       "was kept."};
    // Expected values are UTF-8 although the file is not. The literal for the second name is split
    // because a hex escape takes every hex digit after it, and the e that follows B1 would be read
    // as part of the escape.
    QTest::newRow("Outlook, Windows-1252, semicolons")
        << "outlook.csv" << int(TCsvLayout::clOutlook)
        << QList<QByteArray>{Line({"Fran\xC3\xA7ois M\xC3\xBCller", "021 300", "079 400", "022 200",
                                   "Chemin 2", "Lausanne", "022 100", "fm@example.ch",
                                   "www.example.ch"}),
                             Line({"Greta Nu\xC3\xB1"
                                   "ez",
                                   "02 500", "", "02 600", "Via 5\nPiano 2", "Milano"})}
        << QStringList{"1 row had more than one e-mail; the first was kept.",
                       "1 row had more than one address; the first was kept.",
                       "1 row had more than one business phone; the first was kept."};
    QTest::newRow("Thunderbird, byte-order mark")
        << "thunderbird.csv" << int(TCsvLayout::clThunderbird)
        << QList<QByteArray>{Line({"Hana Sato", "03 2222", "090 4444", "03 1111", "1-2 Ginza",
                                   "Tokyo", "03 3333", "hana@example.jp",
                                   "https://hana.example.jp"}),
                             Line({"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1"
                                   "\x80\xD0\xBE\xD0\xB2",
                                   "", "", "", "Tverskaya 1", "Moskva", "", "ivan@example.ru"})}
        << QStringList{"1 row had more than one e-mail; the first was kept."};
  }
  void knownFiles() {
    QFETCH(QString, file);
    QFETCH(int, layout);
    QFETCH(QList<QByteArray>, records);
    QFETCH(QStringList, dropped);
    const TCsvRows read = ReadCsv(ReadBytes(Fixture(file)));
    // value(0) gives an empty list when there are no rows, so a file that was not read fails the
    // comparison and does not stop the program.
    QCOMPARE(int(CsvLayoutOf(read.Rows.value(0))), layout);
    // The header row goes in as well, since CsvEntries finds its columns by it. MappedCsvEntries,
    // used for unknown files, takes rows without the header.
    const TCsvEntries entries = CsvEntries(TCsvLayout(layout), read.Rows);
    QCOMPARE(Lines(entries.Entries), records);
    QCOMPARE(entries.Dropped, dropped);
  }

  // Headers no table knows, or none: the guess the dialog opens with, and the entries of the
  // mapping the user chose.
  void unknownFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QList<int>>("guess");
    QTest::addColumn<QList<QByteArray>>("records");
    // The guess holds one field number per column: name, e-mail, home phone, and -1 for a column
    // that is left out.
    QTest::newRow("abook, no header")
        << "abook.csv" << false << QList<int>{0, 7, 1, -1, -1}
        << QList<QByteArray>{
               Line({"Ann Lee", "0113 496 0000", "", "", "", "", "", "ann@example.org"}),
               Line({"Bob \"Bobby\" Stone", "", "", "", "", "", "", "bob@example.com"}),
               Line({"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "", "", "", "", "", "",
                     "zoe@example.se"})};
    QTest::newRow("own header, tabs")
        << "unknown_tabs.csv" << true << QList<int>{0, 7, 1}
        << QList<QByteArray>{Line({"Ida Lund", "22 33 44", "", "", "", "", "", "ida@example.no"})};
  }
  void unknownFiles() {
    QFETCH(QString, file);
    QFETCH(bool, header);
    QFETCH(QList<int>, guess);
    QFETCH(QList<QByteArray>, records);
    const TCsvRows read = ReadCsv(ReadBytes(Fixture(file)));
    // No table may claim these headers, for a known layout would be filed without the dialog.
    QCOMPARE(CsvLayoutOf(read.Rows.value(0)), TCsvLayout::clUnknown);
    QCOMPARE(CsvLooksLikeHeader(read.Rows), header);
    QCOMPARE(GuessCsvColumns(read.Rows), guess);
    // The header row is cut off first, or its column titles would be filed as a person.
    const TCsvEntries entries = MappedCsvEntries(header ? read.Rows.mid(1) : read.Rows, guess);
    QCOMPARE(Lines(entries.Entries), records);
  }

  // Several columns of one field: name columns join, the first other value wins.
  void mappedColumns() {
    const QList<QStringList> rows{{"Ann", "Lee", "1", "2", "a@x", "b@x", "Road", "Town"}};
    // Columns 0 and 1 both go to the name and join to Ann Lee. Columns 2 and 3 both go to the home
    // phone, where 1 stays and 2 is dropped; the two e-mail columns work the same way.
    const TCsvEntries entries = MappedCsvEntries(rows, {0, 0, 1, 1, 7, 7, 4, 5});
    QCOMPARE(Lines(entries.Entries),
             QList<QByteArray>{Line({"Ann Lee", "1", "", "", "Road", "Town", "", "a@x"})});
    // The joined name loses nothing and so has no line here. Each other field that lost a value
    // has one line.
    QCOMPARE(entries.Dropped,
             QStringList({"1 row had more than one home phone; the first was kept.",
                          "1 row had more than one e-mail; the first was kept."}));
  }

  // Import... on a book: what each file files, and the notice; the row without a name is
  // skipped with its reason.
  void importNotice_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("notice");
    // Three rows come in, two are filed and one is skipped. The notice gives the entries first,
    // then the skipped rows, then the dropped values.
    QTest::newRow("Google") << "google.csv" << 2
                            << "2 entries imported.\n1 row skipped: no name in any name column.\n"
                               "2 rows had more than one e-mail; the first was kept.\n"
                               "1 row had more than one business phone; the first was kept.";
    QTest::newRow("Thunderbird") << "thunderbird.csv" << 2
                                 << "2 entries imported.\n1 row had more than one e-mail; the "
                                    "first was kept.";
    // The slash marks a whole path rather than a name under the CSV fixtures, and the ending makes
    // the test copy the file under a .csv name.
    QTest::newRow("a vCard named .csv is read as vCard")
        << QStringLiteral(KEL_FIXTURES "/vcard/v21_phone.vcf") << 3 << "3 entries imported.";
  }
  void importNotice() {
    QFETCH(QString, file);
    QFETCH(int, added);
    QFETCH(QString, notice);
    Start(Serialize(TemplateLines()));
    QString path = file.contains(u'/') ? file : Fixture(file);
    if (!file.endsWith(QLatin1String(".csv"))) {
      // The copy puts vCard text under a CSV name, so the row passes only if the content outweighs
      // the extension.
      const QString renamed = dir_->filePath(QStringLiteral("cards.csv"));
      QVERIFY(WriteBytes(renamed, ReadBytes(path)));
      path = renamed;
    }
    TColumnView view;
    Import(path, view);
    QCOMPARE(view.Errors, QStringList());
    // Neither a known header nor a vCard may open the column dialog.
    QCOMPARE(view.Asked.size(), 0);
    QCOMPARE(view.Notices, QStringList{notice});
    // One line per added entry, on top of the template's own lines. The file is read rather than
    // the session, so the import must have saved.
    QCOMPARE(FileLines(BookFile()).size(), TemplateLines().size() + added);
  }

  // Files that end with a message and the book as it was: nothing in them, no text, not what
  // the name says, a column dialog cancelled, a file that cannot be read.
  void importLeavesBook_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray("\r\n") << "a.csv"
                           << "The file is empty";
    // The length keeps the two zero bytes at the end, which a plain string literal would lose.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0", 6) << "a.csv"
                            << "not a vCard, CSV";
    // The text is sound CSV, but it is not recognised as another format, so the extension decides
    // and the vCard reader refuses it.
    QTest::newRow("CSV named .vcf") << QByteArray("Name,Mail\nAnn,a@x\n") << "a.vcf"
                                    << "not a vCard file";
    QTest::newRow("CSV named .ldif") << QByteArray("Name,Mail\nAnn,a@x\n") << "a.ldif"
                                     << "LDIF";
    // The null message marks the row that ends in the dialog. The text has no header a table
    // knows, and the view cancels.
    QTest::newRow("column dialog cancelled") << QByteArray("Ann,a@x\n") << "a.csv" << QString();
    // The empty name means that no file is written, and the test then asks for missing.csv.
    QTest::newRow("no such file") << QByteArray() << ""
                                  << "Cannot open file";
  }
  void importLeavesBook() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Start(Serialize(TemplateLines()));
    const QMap<QString, QByteArray> before = Snapshot(dir_->path());
    const QString path = dir_->filePath(name.isEmpty() ? QStringLiteral("missing.csv") : name);
    if (!name.isEmpty())
      QVERIFY(WriteBytes(path, bytes));
    // Taken after the import file was written, since that file lies in the book's folder too.
    // Compared with this, the import may neither change nor add a file.
    const QMap<QString, QByteArray> withFile = Snapshot(dir_->path());
    TColumnView view;
    Import(path, view);
    QCOMPARE(Snapshot(dir_->path()), withFile);
    QCOMPARE(withFile.value(QStringLiteral("Test.txt")), before.value(QStringLiteral("Test.txt")));
    // Notices and errors are put together, because the test asks only that one message is shown,
    // not which kind it is.
    const QStringList said = view.Notices + view.Errors;
    if (message.isEmpty()) {
      // Cancelling is silent: the dialog was opened once and nothing is said afterwards.
      QCOMPARE(view.Asked.size(), 1);
      QCOMPARE(said, QStringList());
    } else {
      QCOMPARE(said.size(), 1);
      QVERIFY2(said.value(0).contains(message), qPrintable(said.value(0)));
    }
  }

  // The column dialog answered: its rows are filed, the header row left out when so chosen.
  void importChosenColumns() {
    Start(Serialize(TemplateLines()));
    TColumnView view;
    // The guess for this file is name, e-mail, phone. The reply differs on purpose: it leaves out
    // the first column, files the e-mail as the name and the phone as the e-mail, so an import
    // that used its own guess would fail.
    view.Reply = TColumnReply{{-1, 0, 7}, true};
    Import(Fixture(QStringLiteral("unknown_tabs.csv")), view);
    QCOMPARE(view.Asked.size(), 1);
    // The header and the single entry are both shown, so the user can see whether the first row is
    // a header.
    QCOMPARE(view.Asked.value(0).Preview.size(), 2);
    QVERIFY(view.Asked.value(0).Proposed.FirstRowIsHeader);
    QCOMPARE(view.Notices, QStringList{"1 entry imported."});
    // The book is loaded again from disk, which shows that the chosen columns were saved and not
    // only held by the session.
    TRecordBook book;
    book.LoadBook(BookFile());
    QCOMPARE(Lines(AddressEntries(book)),
             QList<QByteArray>{Line({"ida@example.no", "", "", "", "", "", "", "22 33 44"})});
  }

  // The format of an import: content first, extension second; of an export: extension typed,
  // else the filter.
  void formats() {
    QCOMPARE(ImportFormatOf("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n", "x.csv"),
             TImportFormat::ifVCard);
    // A comment and a version line may stand before the first dn line.
    QCOMPARE(ImportFormatOf("# comment\nversion: 1\ndn: cn=A\n", "x.csv"), TImportFormat::ifLdif);
    // The double colon marks a base64 value in LDIF and must be recognised as well.
    QCOMPARE(ImportFormatOf("dn:: Y249QQ==\n", "x.txt"), TImportFormat::ifLdif);
    // Here dn: stands in the middle of a line, which does not make the text LDIF. The same bytes
    // therefore go by extension in this and the next two checks, with CSV when there is none.
    QCOMPARE(ImportFormatOf("Name,dn: x\n", "x.vcf"), TImportFormat::ifVCard);
    QCOMPARE(ImportFormatOf("Name,dn: x\n", "x.LDI"), TImportFormat::ifLdif);
    QCOMPARE(ImportFormatOf("Name,dn: x\n", "x"), TImportFormat::ifCsv);
    struct TCase {
      // The path as typed, the filter chosen in the dialog, and the path after the call.
      const char *typed, *filter, *written;
      TExportFormat format;
    };
    // A .csv name fits two formats, so the filter chooses between them, and Google's is taken when
    // the filter is for something else. An extension no format owns, such as .txt, leaves the
    // choice to the filter, and the path stays as typed.
    for (const TCase &c : {
             TCase{"/d/a", "", "/d/a.vcf", TExportFormat::xfVCard},
             TCase{"/d/a", "CSV, Google Contacts (*.csv)", "/d/a.csv", TExportFormat::xfGoogleCsv},
             TCase{"/d/a", "CSV, Outlook (*.csv)", "/d/a.csv", TExportFormat::xfOutlookCsv},
             TCase{"/d/a", "LDIF (*.ldif)", "/d/a.ldif", TExportFormat::xfLdif},
             TCase{"/d/a.csv", "vCard 4.0 (*.vcf)", "/d/a.csv", TExportFormat::xfGoogleCsv},
             TCase{"/d/a.CSV", "CSV, Outlook (*.csv)", "/d/a.CSV", TExportFormat::xfOutlookCsv},
             TCase{"/d/a.vcf", "CSV, Outlook (*.csv)", "/d/a.vcf", TExportFormat::xfVCard},
             TCase{"/d/a.ldi", "", "/d/a.ldi", TExportFormat::xfLdif},
             TCase{"/d/a.txt", "CSV, Outlook (*.csv)", "/d/a.txt", TExportFormat::xfOutlookCsv},
         }) {
      QString path = QString::fromLatin1(c.typed);
      // The call may change path by adding an extension, which is why the path is a variable and
      // is checked afterwards.
      QCOMPARE(ExportFormatOf(path, QString::fromLatin1(c.filter)), c.format);
      QCOMPARE(path, QString::fromLatin1(c.written));
    }
    // Each filter the dialog offers must lead to an extension named in its own pattern, so a
    // filter added to the list but not handled by ExportFormatOf can show up here.
    for (const QString &filter : ExportFilter().split(QStringLiteral(";;"))) {
      QString path = QStringLiteral("/d/a");
      ExportFormatOf(path, filter);
      QVERIFY2(filter.contains(QStringLiteral("*.") + QFileInfo(path).suffix()),
               qPrintable(filter));
    }
  }

  // Exports of entries with commas, quotes, line breaks and other scripts: Python's csv module
  // reads the columns Google's and Outlook's importers read, and our importer reads back the
  // same entries.
  void exportsReadBack_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("Google") << int(TExportFormat::xfGoogleCsv);
    QTest::newRow("Outlook") << int(TExportFormat::xfOutlookCsv);
  }
  void exportsReadBack() {
    QFETCH(int, format);
    // The comma, the quotes, the Cyrillic name and the leading blank with a semicolon each test a
    // different part of the quoting or the encoding. The gaps test that empty fields keep their
    // place.
    const QList<TRecordFields> entries{
        Fields({"Ann Lee", "0113 1", "0770 2", "0113 3", "12 Hill Road, Flat 2", "Leeds", "0113 4",
                "ann@example.org", "https://ann.example.org"}),
        Fields({"Carl \"Charlie\" Weber", "", "030 5", "", "", "Berlin"}),
        Fields({"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "", "", "", "", "", "", "ivan@example.ru"}),
        Fields({" Zed ; Z", "1"}),
    };
    const QByteArray bytes = ExportBytes(entries, TExportFormat(format));
    // Outlook's file must start with the UTF-8 byte-order mark, and Google's must not.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), format == int(TExportFormat::xfOutlookCsv));

    const TCsvRows read = ReadCsv(bytes);
    const TCsvLayout layout = CsvLayoutOf(read.Rows.value(0));
    QCOMPARE(layout, format == int(TExportFormat::xfGoogleCsv) ? TCsvLayout::clGoogle
                                                               : TCsvLayout::clOutlook);
    const TCsvEntries back = CsvEntries(layout, read.Rows);
    QList<TRecordFields> trimmed = entries;
    // Only our reader trims. Python's rows are compared with the untrimmed entries further down.
    trimmed[3][0] = "Zed ; Z"; // cells are read trimmed
    QCOMPARE(Lines(back.Entries), Lines(trimmed));
    QCOMPARE(back.Dropped, QStringList());

    // Python's reader: one row per entry plus the header, every row as wide as the header, and
    // the name, the e-mail and the phones under the columns their importer reads them from.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A missing interpreter fails the test rather than skipping it, so this check cannot drop out
    // unnoticed.
    if (python.isEmpty())
      QFAIL("python3 is needed (scripts/deps.sh installs it)");
    // The utf-8-sig codec drops a byte-order mark if there is one; otherwise it would stick to the
    // first column's name. The empty newline argument keeps line breaks inside cells as they are.
    const char *script = R"(
import csv, io, json, sys
rows = list(csv.DictReader(io.StringIO(sys.stdin.buffer.read().decode('utf-8-sig'), newline='')))
print(json.dumps(rows))
)";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script)});
    QVERIFY(process.waitForStarted());
    process.write(bytes);
    // The script reads to the end of its input, so without this it would wait until the timeout.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    // DictReader uses the header for its keys and does not count it as a row.
    QCOMPARE(rows.size(), entries.size());
    for (qsizetype k = 0; k < entries.size(); ++k) {
      const QJsonObject row = rows[k].toObject();
      const TRecordFields &fields = entries[k]; // as written, blanks and all
      // A column the row does not have reads as an empty string.
      const auto cell = [&row](const char *column) {
        return row.value(QLatin1String(column)).toString();
      };
      const auto text = [&fields](int field) { return QString::fromUtf8(fields[size_t(field)]); };
      // The whole name goes into the first-name column and is not split.
      QCOMPARE(cell("First Name"), text(0));
      if (format == int(TExportFormat::xfGoogleCsv)) {
        QCOMPARE(cell("E-mail 1 - Value"), text(7));
        QCOMPARE(cell("Phone 1 - Value"), text(1));
        // A label is written only beside a number. The places are fixed: Carl has no home phone,
        // so Phone 1 stays empty and his mobile is still Phone 2.
        QCOMPARE(cell("Phone 1 - Label"), fields[1].isEmpty() ? QString() : QStringLiteral("Home"));
        QCOMPARE(cell("Phone 2 - Value"), text(2));
        QCOMPARE(cell("Phone 2 - Label"),
                 fields[2].isEmpty() ? QString() : QStringLiteral("Mobile"));
        QCOMPARE(cell("Phone 3 - Value"), text(3));
        QCOMPARE(cell("Phone 4 - Value"), text(6));
        QCOMPARE(cell("Address 1 - Street"), text(4));
        QCOMPARE(cell("Address 1 - City"), text(5));
        QCOMPARE(cell("Website 1 - Value"), text(8));
      } else {
        QCOMPARE(cell("E-mail Address"), text(7));
        QCOMPARE(cell("Home Phone"), text(1));
        QCOMPARE(cell("Mobile Phone"), text(2));
        QCOMPARE(cell("Business Phone"), text(3));
        QCOMPARE(cell("Business Fax"), text(6));
        QCOMPARE(cell("Home Street"), text(4));
        QCOMPARE(cell("Home City"), text(5));
        QCOMPARE(cell("Web Page"), text(8));
      }
    }
  }

  // A field the book holds in Latin-1 (written by an older program) goes out as the characters
  // the window shows for it, in UTF-8, as vCard and LDIF write it: never as U+FFFD.
  void latin1FieldsExportAsTheirCharacters() {
    // The bytes FC and F6 are u and o with an umlaut in Latin-1 and are not valid UTF-8 in these
    // places. In the file they must become C3 BC and C3 B6.
    const QList<TRecordFields> entries{Fields({"J\xFCrgen M\xFCller", "", "", "", "", "K\xF6ln"})};
    for (const TExportFormat format : {TExportFormat::xfGoogleCsv, TExportFormat::xfOutlookCsv}) {
      const QByteArray bytes = ExportBytes(entries, format);
      QVERIFY2(bytes.contains("J\xC3\xBCrgen"), bytes.constData());
      QVERIFY2(bytes.contains("K\xC3\xB6ln"), bytes.constData());
      // These three bytes are U+FFFD in UTF-8, which a plain UTF-8 decoding of the field would
      // leave behind.
      QVERIFY(!bytes.contains("\xEF\xBF\xBD"));
    }
  }

  // Export... in every format writes a book of many entries into the file as it goes (the
  // file is many of the export's chunks long): the same bytes as the format's writer of a whole
  // list of entries. Cut short (the disk full after 256 KiB), it raises and leaves the old file
  // as it was and nothing else behind.
  void exportStreamsEveryFormat_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("vCard") << int(TExportFormat::xfVCard);
    QTest::newRow("CSV, Google") << int(TExportFormat::xfGoogleCsv);
    QTest::newRow("CSV, Outlook") << int(TExportFormat::xfOutlookCsv);
    QTest::newRow("LDIF") << int(TExportFormat::xfLdif);
  }
  void exportStreamsEveryFormat() {
    QFETCH(int, format);
    TRecordBook book;
    book.SetLines(MakeBook(20000, 31u));
    // One entry joins what the formats must quote or encode: a comma, quotes, a semicolon, a
    // backslash, blanks at both ends, a Latin-1 byte in one field and UTF-8 in another.
    const TRecordFields odd = Fields({"Lee, \"Ann\"; K\xF6nig\\", " 1,2 ", "", "", "Mill Way",
                                      "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"});
    book.InsertRecord(SectionKey(kAddressKind, odd[0]), MakeRecordLine(odd));
    // Start comes first because BookFile needs the folder it makes. The empty book it writes is
    // then replaced by the large one, before the session exports anything.
    Start(QByteArray());
    book.SaveBook(BookFile());
    const QList<TRecordFields> entries = AddressEntries(book);
    QByteArray whole;
    // Builds the expected bytes in one piece from the whole list, to hold against the file that is
    // written in chunks.
    switch (TExportFormat(format)) {
    case TExportFormat::xfVCard:
      whole = WriteVCards(entries);
      break;
    case TExportFormat::xfGoogleCsv:
      whole = WriteCsv(GoogleCsvRows(entries));
      break;
    case TExportFormat::xfOutlookCsv:
      whole = WriteCsv(OutlookCsvRows(entries), true);
      break;
    case TExportFormat::xfLdif:
      whole = WriteLdif(entries);
      break;
    }
    // Over 1 MiB is at least four times the limit set below, so the cut falls well inside the
    // writing and not at its end.
    QVERIFY(whole.size() > 1024 * 1024);

    const QString out = dir_->filePath(QStringLiteral("out"));
    // The name has no extension and is used as it is, since the format is passed in and not told
    // from the path.
    QCOMPARE(ExportFileAs(*s_, out, TExportFormat(format)),
             QStringLiteral("%1 address entries exported to %2.")
                 .arg(entries.size())
                 .arg(QDir::toNativeSeparators(out)));
    QCOMPARE(ReadBytes(out), whole);

    QVERIFY(WriteBytes(out, "older export\r\n"));
    // Taken with the older export in place, so the last check covers its bytes, the book and any
    // file left beside them.
    const QMap<QString, QByteArray> before = Snapshot(dir_->path());
    QString raised;
    {
      // The block ends the life of the limit before the results are compared.
      TFileSizeLimit limit(256 * 1024);
      QVERIFY(limit.Active());
      raised = RaisedText([&] { ExportFileAs(*s_, out, TExportFormat(format)); });
    }
    QCOMPARE(raised, QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(out)));
    QCOMPARE(Snapshot(dir_->path()), before);
  }

  // Export... through the session writes the book's entries; an empty book writes nothing.
  void exportFile() {
    Start(Serialize(TemplateLines()));
    const QString out = dir_->filePath(QStringLiteral("out.csv"));
    // The template's lines alone hold no address entries, so the answer is a notice and not an
    // error.
    QCOMPARE(ExportFileAs(*s_, out, TExportFormat::xfGoogleCsv),
             QStringLiteral("The book holds no address entries. Nothing was exported."));
    QVERIFY(!QFile::exists(out));
    TColumnView view;
    Import(Fixture(QStringLiteral("thunderbird.csv")), view);
    // The same session exports what it has just imported, without being opened again.
    QCOMPARE(
        ExportFileAs(*s_, out, TExportFormat::xfGoogleCsv),
        QStringLiteral("2 address entries exported to %1.").arg(QDir::toNativeSeparators(out)));
    TRecordBook book;
    book.LoadBook(BookFile());
    QCOMPARE(ReadBytes(out), WriteCsv(GoogleCsvRows(AddressEntries(book))));
  }
};

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TstCsv)
#include "tst_csv.moc"
