// Tests of the vCard reader and writer: the cards written for entries (escaping, folding, N),
// the cards of phones and mail programs read back into fields, filing imported cards as Add
// files them, the import notice, the round trip through a new book, and that bad input or a
// failing save leaves the book file as it was.

#include "book/record_book.h"
#include "book/record_line.h"
#include "core/raised_error.h"
#include "core/text.h"
#include "core/whole_file.h"
#include "exchange/contact_fields.h"
#include "exchange/vcard.h"
#include "exchange/vcard_exchange.h"
#include "tests/support/book_maker.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <iterator>
#include <optional>
#include <random>
#include <sys/resource.h>

using kel::IsMarkerLine;
using kel::MakeRecordLine;
using kel::ReadRecordLine;
using kel::SectionKey;
using kel::TImportResult;
using kel::TRecordBook;
using kel::TRecordFields;
using kel::TVCardRead;
using Cards = QList<QByteArrayList>;

using namespace kel::test;

namespace {

// KEL_FIXTURES is joined to the folder name as adjacent string literals, so the build has to
// define it as a quoted string. Nothing is checked here: the reader test refuses bytes that begin
// with "<cannot read" before it parses them.
QByteArray Fixture(const char *name) {
  return ReadBytes(QStringLiteral(KEL_FIXTURES "/vcard/") + QLatin1String(name));
}

// The result has the same type as the "cards" column of the reader's table, so a single QCOMPARE
// covers the number of cards, their order and their fields.
Cards CardList(const QList<TRecordFields> &cards) { return FieldLists(cards); }

// A card of nine fields from the first few; the rest empty.
QByteArrayList Card(QByteArrayList values) { return PaddedFields(std::move(values)); }

// Why a vCard file breaks the writing rules, or an empty text: lines end in CR LF, hold at
// most 75 octets and are valid UTF-8 each on its own (no fold inside a character), and a line
// is folded only where the next character would not fit.
QString LineFault(const QByteArray &vcf) {
  // This check has to come first. The step below cuts off one last byte, taking it for the final
  // LF. An empty text has no line end and is reported here too, so LineFault suits only output
  // that holds at least one card.
  if (!vcf.endsWith("\r\n"))
    return QStringLiteral("no CR LF at the end");
  // Without the cut, split would add an empty piece after the last LF, and that piece would be
  // reported as a bare LF. For example "A\r\nB\r\n" gives "A\r" and "B\r".
  const QList<QByteArray> lines = vcf.chopped(1).split('\n'); // each with its CR
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray &withCr = lines[i];
    if (!withCr.endsWith('\r'))
      return QStringLiteral("a bare LF");
    // Once the CR of the line end is gone, a CR still in the line is one with no LF after it.
    const QByteArray line = withCr.chopped(1);
    if (line.contains('\r'))
      return QStringLiteral("a bare CR");
    // The limit leaves out the CR LF but counts the blank that opens a continuation line, so a
    // continuation holds at most 74 octets of the value.
    if (line.size() > 75)
      return QStringLiteral("a line of %1 octets").arg(line.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(line);
    if (utf8.hasError())
      return QStringLiteral("a line that is not UTF-8 on its own: ") + QString::fromLatin1(line);
    // A following line that starts with a blank means this one was folded. A UTF-8 character takes
    // at most four octets: after 71 octets a character of any size still fits (71 + 4 = 75), while
    // after 72 a four-octet one does not (76). So 72 is the shortest length at which a fold can be
    // right.
    if (i + 1 < lines.size() && lines[i + 1].startsWith(' ') && line.size() < 72)
      return QStringLiteral("folded early, at %1 octets").arg(line.size());
  }
  // Empty means no fault was found. Callers test isEmpty() and print the text as the failure
  // message otherwise.
  return QString();
}

// This must match the reader's reason letter for letter, since the tests compare it with the
// entries of Skipped. The import notice shows the same words after its count of cards.
const QString kCutOff = QStringLiteral("cut off before END:VCARD");

// Python's vobject reads the card on stdin; prints its properties as JSON: FN, EMAIL and URL
// as texts, each TEL under "TEL;" and its types, N as its parts joined as our reader joins
// them, ADR as [street, city]. A value vobject parted into a list (at a bare comma) is null.
const char *const kVobjectScript = R"(
import json, sys, vobject
card = vobject.readOne(sys.stdin.buffer.read().decode('utf-8'))
def text(value):
    return value if isinstance(value, str) else None
out = {}
for p in card.getChildren():
    if p.name in ('FN', 'EMAIL', 'URL'):
        out[p.name] = text(p.value)
    elif p.name == 'TEL':
        out['TEL;' + ','.join(p.params.get('TYPE', []))] = text(p.value)
    elif p.name == 'N':
        n = p.value
        parts = [n.prefix, n.given, n.additional, n.family, n.suffix]
        whole = all(isinstance(x, str) for x in parts)
        out['N'] = ' '.join(x for x in parts if x) if whole else None
    elif p.name == 'ADR':
        out['ADR'] = [text(p.value.street), text(p.value.city)]
print(json.dumps(out))
)";

// The system's Python, where Debian's python3-vobject is installed; else the first on the path.
QString SystemPython() {
  const QString system =
      QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  // Both searches can come back empty. The caller has to test for that and fail with a message,
  // because there is then no program to start.
  return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

// What vobject should read from the card of an entry (its fields as UTF-8 with LF line breaks).
QJsonObject VobjectView(const TRecordFields &fields) {
  // The fields are addressed by number: 0 name, 1 home phone, 2 personal phone, 3 business phone,
  // 4 street, 5 city, 6 fax, 7 e-mail, 8 web page. The keys below have to follow this order.
  const auto text = [&fields](int field) { return QString::fromUtf8(fields[size_t(field)]); };
  // FN and N are expected to give the same text, although N may be split. For "N:Lee;Ann;;;" the
  // script joins the given name and the family name with a blank and gets "Ann Lee" again.
  QJsonObject view{{"FN", text(0)}, {"N", text(0)}};
  // Each key must equal what the script builds: "TEL;" followed by the types joined with commas,
  // in the order in which the writer puts them. A change to the TYPE lists of the writer has to be
  // made here as well.
  const std::pair<int, const char *> phones[] = {
      {1, "TEL;home,voice"}, {2, "TEL;cell"}, {3, "TEL;work,voice"}, {6, "TEL;fax"}};
  // An empty field has no line in the card, so it must have no key here. The two JSON objects are
  // compared whole, and a key with an empty text would count as a difference.
  for (const auto &[field, key] : phones) {
    if (!text(field).isEmpty())
      view.insert(QLatin1String(key), text(field));
  }
  // Street and city share one ADR line, so one of them is enough to expect it. The other then
  // appears as an empty text in the pair and is not left out.
  if (!text(4).isEmpty() || !text(5).isEmpty())
    view.insert(QStringLiteral("ADR"), QJsonArray{text(4), text(5)});
  if (!text(7).isEmpty())
    view.insert(QStringLiteral("EMAIL"), text(7));
  if (!text(8).isEmpty())
    view.insert(QStringLiteral("URL"), text(8));
  // Because the whole object is compared, a property that vobject finds beyond these fails the
  // test just as a missing one does.
  return view;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once per row. The class has no data members, and each test builds its own books and folders, so
// no test depends on what another left behind.
class TestVCard : public QObject {
  Q_OBJECT

private slots:
  void writesOneCardPerEntry();
  void escapingAndFolding_data();
  void escapingAndFolding();
  void separatorsReadBackElsewhere_data();
  void separatorsReadBackElsewhere();
  void nameSplit_data();
  void nameSplit();
  void readsCardsOfPhonesAndMailPrograms_data();
  void readsCardsOfPhonesAndMailPrograms();
  void importNotice_data();
  void importNotice();
  void importFilesLikeAdd();
  void importFilesNamesBeyondAToZ();
  void addressEntriesOfBook_data();
  void addressEntriesOfBook();
  void roundTripThroughNewBook();
  void badInputLeavesBookAlone_data();
  void badInputLeavesBookAlone();
  void failuresLeaveFilesAlone();
  void garbledCardsFileOnlyWholeRecords();
};

// The output is compared byte for byte, which fixes the order of the properties as well. It
// follows the field numbers: the fax (field 6) comes after the address (4 and 5), apart from the
// other phones. In the second card the missing street keeps its empty place in ADR, so that
// Sevilla stays in the city's position.
void TestVCard::writesOneCardPerEntry() {
  const QByteArray vcf =
      kel::WriteVCards({Fields({"Ann Lee", "555 0101", "555 0102", "555 0103", "1 Main St",
                                "Springfield", "555 0199", "ann@example.com", "www.example.com"}),
                        Fields({"Maria de la Cruz", "", "", "", "", "Sevilla"})});
  QCOMPARE(vcf, QByteArray("BEGIN:VCARD\r\n"
                           "VERSION:4.0\r\n"
                           "FN:Ann Lee\r\n"
                           "N:Lee;Ann;;;\r\n"
                           "TEL;TYPE=home,voice:555 0101\r\n"
                           "TEL;TYPE=cell:555 0102\r\n"
                           "TEL;TYPE=work,voice:555 0103\r\n"
                           "ADR;TYPE=home:;;1 Main St;Springfield;;;\r\n"
                           "TEL;TYPE=fax:555 0199\r\n"
                           "EMAIL:ann@example.com\r\n"
                           "URL:www.example.com\r\n"
                           "END:VCARD\r\n"
                           "BEGIN:VCARD\r\n"
                           "VERSION:4.0\r\n"
                           "FN:Maria de la Cruz\r\n"
                           "N:Maria de la Cruz;;;;\r\n"
                           "ADR;TYPE=home:;;;Sevilla;;;\r\n"
                           "END:VCARD\r\n"));
  // No entries give no bytes at all, not an empty card.
  QCOMPARE(kel::WriteVCards({}), QByteArray());
}

// Each row puts one value into one field of an otherwise plain entry. The folding rows are worked
// out from the 75 octet limit and the length of the property's prefix, so renaming a property or
// changing its TYPE moves all their fold points.
void TestVCard::escapingAndFolding_data() {
  QTest::addColumn<int>("field");
  QTest::addColumn<QByteArray>("value");    // the field's bytes in the book
  QTest::addColumn<QByteArray>("written");  // the property's physical lines, CR LF between
  QTest::addColumn<QByteArray>("readBack"); // the field read from the written card

  // "EMAIL:" takes 6 octets, so 68 letters bring the line to 74. One octet is left, and the
  // two-octet character of the row that uses this must move to the next line whole.
  const QByteArray a68(68, 'a');
  QTest::newRow("backslash") << 7 << QByteArray("a\\b@x.org") << QByteArray("EMAIL:a\\\\b@x.org")
                             << QByteArray("a\\b@x.org");
  QTest::newRow("comma and semicolon")
      << 0 << QByteArray("Lee, Ann; Dr") << QByteArray("FN:Lee\\, Ann; Dr")
      << QByteArray("Lee, Ann; Dr");
  QTest::newRow("semicolon in a phone")
      << 1 << QByteArray("555;ext=12") << QByteArray("TEL;TYPE=home,voice:555;ext=12")
      << QByteArray("555;ext=12");
  // Without the C++ escapes the value is Ann\;Lee and the written text is Ann\\;Lee. The reader
  // has to undo escapes from left to right: the doubled backslash becomes one, and the semicolon
  // after it is plain text. Taking the second backslash and the semicolon as a pair would give a
  // different name.
  QTest::newRow("backslash before a semicolon in a name")
      << 0 << QByteArray("Ann\\;Lee") << QByteArray("FN:Ann\\\\;Lee") << QByteArray("Ann\\;Lee");
  QTest::newRow("line feed") << 8 << QByteArray("x\ny") << QByteArray("URL:x\\ny")
                             << QByteArray("x\ny");
  // The value read back differs from the one in the book. The pair CR LF becomes a single escaped
  // n in the card, and that comes back as LF alone.
  QTest::newRow("CR LF is one line break")
      << 8 << QByteArray("x\r\ny") << QByteArray("URL:x\\ny") << QByteArray("x\ny");
  // The two semicolons before the street are empty address parts and stay bare. The one inside the
  // street is escaped, or "Rear" would move into the city's place.
  QTest::newRow("street with separators")
      << 4 << QByteArray("1, Main St; Rear")
      << QByteArray("ADR;TYPE=home:;;1\\, Main St\\; Rear;;;;") << QByteArray("1, Main St; Rear");
  QTest::newRow("city with a backslash")
      << 5 << QByteArray("Town\\City") << QByteArray("ADR;TYPE=home:;;;Town\\\\City;;;")
      << QByteArray("Town\\City");
  // The lone byte F6 is not valid UTF-8 in this position and is taken as Latin-1. It is written as
  // the two bytes C3 B6, and these are what the reader returns, so the book's original byte does
  // not come back.
  QTest::newRow("Latin-1 city becomes UTF-8")
      << 5 << QByteArray("K\xF6ln") << QByteArray("ADR;TYPE=home:;;;K\xC3\xB6ln;;;")
      << QByteArray("K\xC3\xB6ln");
  // This is the exact limit: 6 octets of "EMAIL:" and 69 letters make 75, and the line must not be
  // folded.
  QTest::newRow("75 octets stay on one line")
      << 7 << QByteArray(69, 'a') << QByteArray("EMAIL:" + QByteArray(69, 'a'))
      << QByteArray(69, 'a');
  // One octet more than the row above. The first line is filled to 75, and the blank and the last
  // letter make up the second. The reader drops that blank when it joins the lines, so the value
  // comes back without a gap.
  QTest::newRow("76 octets fold once")
      << 7 << QByteArray(70, 'a') << QByteArray("EMAIL:" + QByteArray(69, 'a') + "\r\n a")
      << QByteArray(70, 'a');
  QTest::newRow("two-byte character at the fold")
      << 7 << a68 + "\xC3\xA9" << QByteArray("EMAIL:" + a68 + "\r\n \xC3\xA9") << a68 + "\xC3\xA9";
  // 6 + 67 = 73 octets leave room for two, one too few for this character. The line therefore ends
  // short at 73, which is no fault.
  QTest::newRow("three-byte character at the fold")
      << 7 << QByteArray(67, 'a') + "\xE2\x82\xAC"
      << QByteArray("EMAIL:" + QByteArray(67, 'a') + "\r\n \xE2\x82\xAC")
      << QByteArray(67, 'a') + "\xE2\x82\xAC";
  // 6 + 66 = 72 octets leave room for three, and the character needs four. This is the shortest
  // first line a correct fold can produce, the same bound that LineFault applies.
  QTest::newRow("four-byte character at the fold")
      << 7 << QByteArray(66, 'a') + "\xF0\x9F\x8D\xB5"
      << QByteArray("EMAIL:" + QByteArray(66, 'a') + "\r\n \xF0\x9F\x8D\xB5")
      << QByteArray(66, 'a') + "\xF0\x9F\x8D\xB5";
  // 6 + 65 + 4 = 75, so the character still fits. Together with the row above, this catches a
  // limit that is off by one in either direction.
  QTest::newRow("four-byte character ending on octet 75")
      << 7 << QByteArray(65, 'a') + "\xF0\x9F\x8D\xB5"
      << QByteArray("EMAIL:" + QByteArray(65, 'a') + "\xF0\x9F\x8D\xB5")
      << QByteArray(65, 'a') + "\xF0\x9F\x8D\xB5";
  // The prefix "ADR;TYPE=home:;;" takes 16 octets. With 58 letters and the backslash the line is
  // full at 75, and the comma goes to the next one. The fold may therefore split an escape pair,
  // and the reader has to join the lines before it undoes the escapes.
  QTest::newRow("fold between a backslash and the comma it escapes")
      << 4 << QByteArray(58, 'a') + ",b"
      << QByteArray("ADR;TYPE=home:;;" + QByteArray(58, 'a') + "\\\r\n ,b;;;;")
      << QByteArray(58, 'a') + ",b";
  // The first line holds 16 + 59 octets, the second a blank and 74, the third the last 17 letters:
  // 59 + 74 + 17 = 150. A writer that forgot to count the leading blank would put 75 letters on
  // the second line.
  QTest::newRow("long street folds twice")
      << 4 << QByteArray(150, 's')
      << QByteArray("ADR;TYPE=home:;;" + QByteArray(59, 's') + "\r\n " + QByteArray(74, 's') +
                    "\r\n " + QByteArray(17, 's') + ";;;;")
      << QByteArray(150, 's');
}

void TestVCard::escapingAndFolding() {
  QFETCH(int, field);
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, written);
  QFETCH(QByteArray, readBack);
  TRecordFields entry = Fields({"Ann Lee"});
  // For field 0 the value replaces the name. In the other rows "Ann Lee" stays, because a card
  // that nothing names would be skipped and there would be no field to read back.
  entry[static_cast<std::size_t>(field)] = value;
  const QByteArray vcf = kel::WriteVCards({entry});
  // The CR LF in front keeps the match from starting in the middle of a line. It is there for each
  // property, since the BEGIN and VERSION lines come before all of them.
  QVERIFY2(vcf.contains("\r\n" + written + "\r\n"), vcf.constData());
  QVERIFY2(LineFault(vcf).isEmpty(), qPrintable(LineFault(vcf)));

  const TVCardRead read = kel::ReadVCards(vcf);
  // QCOMPARE leaves the test when it fails, so the access to Cards[0] below cannot run on an empty
  // list.
  QCOMPARE(read.Cards.size(), 1);
  TRecordFields expected = Fields({"Ann Lee"});
  expected[static_cast<std::size_t>(field)] = readBack;
  QCOMPARE(FieldList(read.Cards[0]), FieldList(expected));
}

// Commas, semicolons, backslashes and line breaks in every field written: a comma escaped in
// every value, a semicolon only in N and ADR; our reader and Python's vobject both read back
// the field as it was (line breaks as LF).
void TestVCard::separatorsReadBackElsewhere_data() {
  // There is no column for the value read back: the test derives it from the value by turning CR
  // LF into LF. The written texts all fit on one line, so that they can be searched for as they
  // stand.
  QTest::addColumn<int>("field");
  QTest::addColumn<QByteArray>("value");   // the field's bytes in the book
  QTest::addColumn<QByteArray>("written"); // the property's line

  QTest::newRow("name, comma") << 0 << QByteArray("Mustermann, Heiko")
                               << QByteArray("FN:Mustermann\\, Heiko");
  QTest::newRow("name, all four") << 0 << QByteArray("Lee, Ann; Dr\\x\r\nJr")
                                  << QByteArray("FN:Lee\\, Ann; Dr\\\\x\\nJr");
  QTest::newRow("home phone") << 1 << QByteArray("3,4") << QByteArray("TEL;TYPE=home,voice:3\\,4");
  QTest::newRow("personal phone") << 2 << QByteArray("555,1;ext=2\\3")
                                  << QByteArray("TEL;TYPE=cell:555\\,1;ext=2\\\\3");
  QTest::newRow("business phone") << 3 << QByteArray("1,2;3\n4")
                                  << QByteArray("TEL;TYPE=work,voice:1\\,2;3\\n4");
  // Street and city share a line, so this text also holds the Oakham of the entry that the test
  // starts from. The city row holds its Mill Way in the same manner. Changing that entry means
  // changing both rows.
  QTest::newRow("street") << 4 << QByteArray("1, Main St; Rear\\B\nFlat 2")
                          << QByteArray(
                                 "ADR;TYPE=home:;;1\\, Main St\\; Rear\\\\B\\nFlat 2;Oakham;;;");
  QTest::newRow("city") << 5 << QByteArray("Oak,ham;x\\y\r\nz")
                        << QByteArray("ADR;TYPE=home:;;Mill Way;Oak\\,ham\\;x\\\\y\\nz;;;");
  QTest::newRow("fax") << 6 << QByteArray("0,1;2\\3") << QByteArray("TEL;TYPE=fax:0\\,1;2\\\\3");
  QTest::newRow("e-mail, comma") << 7 << QByteArray("a,b@example.com")
                                 << QByteArray("EMAIL:a\\,b@example.com");
  QTest::newRow("e-mail, all four") << 7 << QByteArray("a,b;c\\d\ne@example.org")
                                    << QByteArray("EMAIL:a\\,b;c\\\\d\\ne@example.org");
  QTest::newRow("web page") << 8 << QByteArray("http://x.org/a,b;c\\d\ne")
                            << QByteArray("URL:http://x.org/a\\,b;c\\\\d\\ne");
}

// If our writer and our reader shared the same wrong idea of escaping, a round trip between the
// two would still succeed. Reading the same bytes with vobject breaks that agreement, and the
// check of the written line shows which side is at fault.
void TestVCard::separatorsReadBackElsewhere() {
  QFETCH(int, field);
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, written);
  TRecordFields entry = Fields({"Ann Lee", "", "", "", "Mill Way", "Oakham"});
  entry[static_cast<std::size_t>(field)] = value;
  const QByteArray vcf = kel::WriteVCards({entry});
  QVERIFY2(vcf.contains("\r\n" + written + "\r\n"), vcf.constData());

  TRecordFields expected = entry;
  // Only the expected copy is changed, after the card has been written from the original value.
  // The card is thus still made from CR LF where a row has it.
  expected[static_cast<std::size_t>(field)].replace("\r\n", "\n");
  const TVCardRead read = kel::ReadVCards(vcf);
  QCOMPARE(read.Cards.size(), 1);
  QCOMPARE(FieldList(read.Cards[0]), FieldList(expected));

  const QString python = SystemPython();
  if (python.isEmpty())
    QFAIL("python3 is needed (scripts/deps.sh installs it)");
  QProcess process;
  // The script is passed as an argument and the card through standard input, so no temporary file
  // is needed.
  process.start(python, {QStringLiteral("-c"), QString::fromLatin1(kVobjectScript)});
  QVERIFY(process.waitForStarted());
  process.write(vcf);
  // The script reads its input up to the end of file. Without this close it would wait for more,
  // and the wait below would run into its 30 seconds.
  process.closeWriteChannel();
  QVERIFY(process.waitForFinished(30000));
  // Python ends with a non-zero code when the import of vobject fails, and equally when vobject
  // cannot parse the card. The error output in the message tells the two apart.
  QVERIFY2(process.exitCode() == 0,
           qPrintable("python3-vobject is needed (scripts/deps.sh installs it): " +
                      QString::fromUtf8(process.readAllStandardError())));
  // Output that is not valid JSON yields an empty object, so it shows up as a failed comparison.
  // FN and N are expected for each card, which means an empty object cannot match.
  const QJsonObject seen = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  QCOMPARE(seen, VobjectView(expected));
}

// A name is split into family and given part only where joining the parts gives back the same
// text. The other rows keep the whole name in the family part, so a reader that uses N alone still
// gets it complete. "Dr. Lee" stays whole although it has two words.
void TestVCard::nameSplit_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QByteArray>("n");     // the N line written
  QTest::addColumn<QByteArray>("fromN"); // the name read back from a card with that N alone

  QTest::newRow("two words") << QByteArray("Ann Lee") << QByteArray("N:Lee;Ann;;;")
                             << QByteArray("Ann Lee");
  QTest::newRow("one word") << QByteArray("Cher") << QByteArray("N:Cher;;;;") << QByteArray("Cher");
  QTest::newRow("four words") << QByteArray("Maria de la Cruz")
                              << QByteArray("N:Maria de la Cruz;;;;")
                              << QByteArray("Maria de la Cruz");
  QTest::newRow("comma") << QByteArray("Lee, Ann") << QByteArray("N:Lee\\, Ann;;;;")
                         << QByteArray("Lee, Ann");
  QTest::newRow("title") << QByteArray("Dr. Lee") << QByteArray("N:Dr. Lee;;;;")
                         << QByteArray("Dr. Lee");
  // The reader joins the parts of N with one blank. Splitting this name would therefore turn its
  // two blanks into one.
  QTest::newRow("two blanks") << QByteArray("Ann  Lee") << QByteArray("N:Ann  Lee;;;;")
                              << QByteArray("Ann  Lee");
  QTest::newRow("semicolon") << QByteArray("Ann;Lee") << QByteArray("N:Ann\\;Lee;;;;")
                             << QByteArray("Ann;Lee");
  QTest::newRow("Latin-1 two words")
      << QByteArray("J\xFCrgen M\xFCller") << QByteArray("N:M\xC3\xBCller;J\xC3\xBCrgen;;;")
      << QByteArray("J\xC3\xBCrgen M\xC3\xBCller");
  // An empty name still gets its N line, with all five parts empty. On reading, it names nothing.
  QTest::newRow("empty") << QByteArray("") << QByteArray("N:;;;;") << QByteArray("");
}

void TestVCard::nameSplit() {
  QFETCH(QByteArray, name);
  QFETCH(QByteArray, n);
  QFETCH(QByteArray, fromN);
  const QByteArray vcf = kel::WriteVCards({Fields({name, "555 0101"})});
  QVERIFY2(vcf.contains("\r\n" + n + "\r\n"), vcf.constData());

  QByteArray withoutFn = vcf;
  // The position of the letter F: the 2 steps over the CR LF that was searched for. The removal
  // then runs up to and including the next CR LF, which takes out the whole FN line and leaves the
  // lines around it intact. This holds because none of the names is long enough to be folded.
  const qsizetype fn = withoutFn.indexOf("\r\nFN:") + 2;
  withoutFn.remove(fn, withoutFn.indexOf("\r\n", fn) + 2 - fn);
  QVERIFY(!withoutFn.contains("FN:"));
  const TVCardRead read = kel::ReadVCards(withoutFn);
  if (fromN.isEmpty()) { // nothing names the card: skipped
    QCOMPARE(read.Cards.size(), 0);
    // The phone number of this card does not count as a name. The whole card is dropped, and the
    // reason goes to Skipped for the notice.
    QCOMPARE(read.Skipped, QStringList{QStringLiteral("no name (no FN, N, ORG or e-mail)")});
    return;
  }
  QCOMPARE(read.Cards.size(), 1);
  QCOMPARE(FieldList(read.Cards[0]), Card({fromN, "555 0101"}));
}

// The expected cards are what the reader alone returns, before anything is filed in a book.
// Characters that a record line cannot hold are therefore still in them.
void TestVCard::readsCardsOfPhonesAndMailPrograms_data() {
  QTest::addColumn<QByteArray>("vcf");
  QTest::addColumn<Cards>("cards");
  QTest::addColumn<QStringList>("skipped");
  // Empty and NotVCard are separate answers. In the table no row sets both, and a file with at
  // least one BEGIN:VCARD line sets neither, even if some of its cards were skipped.
  QTest::addColumn<bool>("empty");
  QTest::addColumn<bool>("notVCard");

  // Some names are broken into two literals after a hex escape. In C++ such an escape takes in all
  // the hex digits that follow, so the "e" of "e 5" written directly behind \x9F would become part
  // of the number.
  QTest::newRow("2.1: quoted-printable, CHARSET, bare types, AGENT")
      << Fixture("v21_phone.vcf")
      << Cards{Card({"J\xC3\xBCrgen M\xC3\xBCller", "+49 30 1234567", "+49 151 2345678", "",
                     "Hauptstra\xC3\x9F"
                     "e 5\nHinterhaus",
                     "Berlin", "+49 30 7654321", "juergen@example.de",
                     "http://www.example.de/~jm"}),
               Card({"Ren\xC3\xA9"
                     "e Lef\xC3\xA8vre",
                     "", "", "01 23 45 67 89", "3 rue de la Paix", "Paris", "",
                     "renee@example.fr"}),
               // typed TELs first (home), then the untyped ones into the free phone fields;
               // a work ADR when there is no home one; windows-1252 quotation mark
               Card({"Zo\xC3\xAB Brandt", "555 0102", "555 0100", "555 0101",
                     "12 Rue de l\xE2\x80\x99\xC3\x89glise", "Li\xC3\xA8ge"})}
      << QStringList() << false << false;
  // Written by abook 0.6.1 (abook --convert --outformat vcard): no VERSION line, bare types,
  // an extended address part, a blank after FN's colon.
  QTest::newRow("abook: no VERSION, bare types, FN with a leading blank")
      << Fixture("abook.vcf")
      << Cards{Card({"Ann Lee", "555 0101", "555 0102", "555 0103", "1 Main St", "Springfield",
                     "555 0199", "ann@example.com", "http://www.example.com/ann"}),
               Card({"J\xC3\xBCrgen M\xC3\xBCller", "", "+49 151 2345678", "", "", "", "",
                     "juergen@example.de"}),
               Card({"Pat O'Brien, Jr.", "555 0400"}),
               Card({"Leading Blank", "", "", "", "", "", "", "lb@example.org"})}
      << QStringList() << false << false;
  QTest::newRow("3.0: RFC 2426 examples, item groups, TYPE lists, lower case")
      << Fixture("v30_groups.vcf")
      << Cards{Card({"Frank Dawson", "", "", "+1-919-676-9515", "6544 Battleford Drive", "Raleigh",
                     "+1-919-676-9564", "Frank_Dawson@Lotus.com",
                     "http://home.earthlink.net/~fdawson"}),
               Card({"Tim Howes", "", "", "+1-415-937-3419", "501 E. Middlefield Rd.",
                     "Mountain View", "+1-415-528-4164", "howes@netscape.com"}),
               Card({"Johnny Appleseed", "+1 (408) 555-0102", "+1 (408) 555-0101",
                     "+1 (408) 555-0103", "1 Infinite Loop\nBuilding 2", "Cupertino",
                     "+1 (408) 555-0104", "johnny@example.com", "http://www.example.com/johnny"}),
               // "\\," in FN is an escaped comma
               Card({"Pat O'Brien, Jr.", "555 0400", "", "", "", "", "", "pat@example.ie"})}
      << QStringList() << false << false;
  QTest::newRow("4.0: RFC 6350 example, folds inside characters, byte-order mark")
      << Fixture("v40_folding.vcf")
      << Cards{Card({"Simon Perreault", "", "+1-418-262-6501", "+1-418-656-9254;ext=102",
                     "2875 Laurier", "Quebec", "", "simon.perreault@viagenie.ca",
                     "http://nomis80.org"}),
               Card({"S\xC3\xB8ren \xC3\x86r\xC3\xB8 Kierkegaard-\xC3\x98sterg\xC3\xA5rd",
                     "+45 3312 3456", "+45-2012-3456", "",
                     "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE5\x8D\x83\xE4\xBB\xA3\xE7\x94\xB0"
                     "\xE5\x8C\xBA\xE5\x8D\x83\xE4\xBB\xA3\xE7\x94\xB0"
                     "1-1 "
                     "\xE7\x9A\x87\xE5\xB1\x85\xE5\xA4\x96\xE8\x8B\x91",
                     "\xE5\x8D\x83\xE4\xBB\xA3\xE7\x94\xB0\xE5\x8C\xBA", "", "",
                     "https://example.org/caf\xC3\xA9/\xF0\x9F\x8D\xB5"})}
      << QStringList() << false << false;
  // The full name runs prefix, given, additional, family, suffix, whatever the order of the parts
  // in the N line. The last card has only its e-mail as a name, and the address stays in the
  // e-mail field as well.
  QTest::newRow("no FN: the name from N")
      << Fixture("n_without_fn.vcf")
      << Cards{Card({"Dr. John Philip Paul Stevenson Jr. M.D. A.C.P.", "", "", "+1-555-0300"}),
               Card({"Chidi Okafor", "", "0803 555 0101"}), Card({"Ann Lee"}),
               Card(
                   {"nobody@example.com", "", "+1-555-0199", "", "", "", "", "nobody@example.com"})}
      << QStringList() << false << false;
  QTest::newRow("FN with blanks around the name")
      << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN: Ann Lee \r\nTEL:555\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\t Bo\r\nEND:VCARD\r\n")
      << Cards{Card({"Ann Lee", "555"}), Card({"Bo"})} << QStringList() << false << false;
  // In the first card N is present but has only empty parts, so it counts as missing and ORG is
  // used, up to its first bare semicolon. In the second a blank FN falls through to the first
  // e-mail. The third is skipped: the first part of its ORG is empty, and the unit behind it does
  // not serve as a name.
  QTest::newRow("no FN or N: the name from ORG, then the first e-mail")
      << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nORG:Acme\\, Inc.;Sales\nEMAIL:a@acme.com\n"
                    "END:VCARD\n"
                    "BEGIN:VCARD\nVERSION:3.0\nFN: \nEMAIL:first@x.org\nEMAIL:second@x.org\n"
                    "END:VCARD\n"
                    "BEGIN:VCARD\nVERSION:4.0\nORG:;Unit only\nTEL:555\nEND:VCARD\n")
      << Cards{Card({"Acme, Inc.", "", "", "", "", "", "", "a@acme.com"}),
               Card({"first@x.org", "", "", "", "", "", "", "first@x.org"})}
      << QStringList{QStringLiteral("no name (no FN, N, ORG or e-mail)")} << false << false;
  // A 2.1 card nested as AGENT belongs to its parent: the parent's later lines still count,
  // and nothing of the nested card is taken.
  QTest::newRow("AGENT card on the AGENT line")
      << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:BEGIN:VCARD\r\n"
                    "VERSION:2.1\r\nFN:Assistant\r\nTEL;WORK:555 0001\r\nEMAIL:as@x.org\r\n"
                    "END:VCARD\r\nTEL;WORK:555 0100\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Next\r\nEND:VCARD\r\n")
      << Cards{Card({"Boss", "", "", "555 0100"}), Card({"Next"})} << QStringList() << false
      << false;
  // In 2.1 the nested card has its own BEGIN and END lines, so the reader must not take the first
  // END:VCARD as the end of Boss. In 3.0 the agent is a single line with escaped line breaks. Its
  // BEGIN:VCARD is only text: if it opened a nested card, the END line of Chief would close that
  // one instead.
  QTest::newRow("AGENT card on the lines after AGENT, and 3.0's one-line AGENT")
      << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nAGENT;VCARD:\nBEGIN:VCARD\nFN:Aide\n"
                    "EMAIL:aide@x.org\nEND:VCARD\nEMAIL:boss@x.org\nEND:VCARD\n"
                    "BEGIN:VCARD\nVERSION:3.0\nFN:Chief\n"
                    "AGENT:BEGIN:VCARD\\nFN:Aide\\nEMAIL:aide@x.org\\nEND:VCARD\n"
                    "URL:http://chief.example\nEND:VCARD\n")
      << Cards{Card({"Boss", "", "", "", "", "", "", "boss@x.org"}),
               Card({"Chief", "", "", "", "", "", "", "", "http://chief.example"})}
      << QStringList() << false << false;
  // "\;" and "\," are undone in every text value; a bare ";" parts components only in N and
  // ADR, and stays as written in a single value (FN, TEL).
  QTest::newRow("escaped separators in single and structured values")
      << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Lee\\; Ann\\, Dr\nTEL:555\\;9\n"
                    "ADR:;;1\\; Main\\, Rear;Oak\\;ham;;;\nEMAIL:a\\,b@x.org\nEND:VCARD\n"
                    "BEGIN:VCARD\nVERSION:2.1\nN:Lee\\;Smith;Ann\nTEL:1;2\nEND:VCARD\n")
      << Cards{Card({"Lee; Ann, Dr", "555;9", "", "", "1; Main, Rear", "Oak;ham", "", "a,b@x.org"}),
               Card({"Ann Lee;Smith", "1;2"})}
      << QStringList() << false << false;
  // The lengths 13 and 20 are given because the literals contain a NUL, at which a plain
  // conversion from const char* would stop. The star, the hash sign, NUL and the line break come
  // through the reader unchanged. The import replaces them when it makes the record line.
  QTest::newRow("cards cut off, refused characters left to the import")
      << Fixture("skipped.vcf")
      << Cards{Card({"+49 151 2345678"}), Card({"\xC3\x89mile Zola"}), Card({"*Star#Name"}),
               Card({"Kim*Park#", "555*0101"}),
               Card({QByteArray("Nul\0Byte\nLine", 13), "", "", "", "", "", "",
                     QByteArray("nul\0mail@example.com", 20)})}
      << QStringList{kCutOff, kCutOff} << false << false;
  // QStringEncoder writes no byte-order mark by default, so FF FE is put in front by hand. It
  // tells the reader how to decode the rest.
  QTest::newRow("UTF-16 with its byte-order mark")
      << QByteArray("\xFF\xFE") +
             QByteArray(QStringEncoder(QStringConverter::Utf16LE)
                            .encode(QStringLiteral(
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\u00eb Lee\r\nEND:VCARD\r\n")))
      << Cards{Card({"Zo\xC3\xAB Lee"})} << QStringList() << false << false;
  // No LF occurs in this text. A reader that split at LF alone would see one long line and find no
  // card.
  QTest::newRow("old Mac line ends (CR)")
      << QByteArray("BEGIN:VCARD\rVERSION:3.0\rFN:Ann Lee\rTEL:555\rEND:VCARD\r")
      << Cards{Card({"Ann Lee", "555"})} << QStringList() << false << false;
  QTest::newRow("empty file") << Fixture("empty.vcf") << Cards() << QStringList() << true << false;
  // A byte-order mark and white space do not count as content, so the file gets the "empty" answer
  // and not the "no vCard" one.
  QTest::newRow("blanks and line ends only")
      << QByteArray("\xEF\xBB\xBF \r\n\t\n") << Cards() << QStringList() << true << false;
  QTest::newRow("a record book, not a vCard file")
      << Fixture("not_vcard.txt") << Cards() << QStringList() << false << true;
  // The file has a BEGIN line and the same syntax as a vCard. Only BEGIN:VCARD makes a file a
  // vCard file.
  QTest::newRow("a calendar, not a vCard file")
      << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n") << Cards()
      << QStringList() << false << true;
}

void TestVCard::readsCardsOfPhonesAndMailPrograms() {
  QFETCH(QByteArray, vcf);
  QFETCH(Cards, cards);
  QFETCH(QStringList, skipped);
  QFETCH(bool, empty);
  QFETCH(bool, notVCard);
  // Bytes with this beginning contain no card and would be reported as NotVCard. Without the
  // check, the row that expects that answer could pass without its fixture.
  QVERIFY(!vcf.startsWith("<cannot read"));
  const TVCardRead read = kel::ReadVCards(vcf);
  QCOMPARE(CardList(read.Cards), cards);
  QCOMPARE(read.Skipped, skipped);
  QCOMPARE(read.Empty, empty);
  QCOMPARE(read.NotVCard, notVCard);
}

void TestVCard::importNotice_data() {
  QTest::addColumn<QByteArray>("vcf");
  QTest::addColumn<int>("imported");
  QTest::addColumn<QString>("notice");

  QTest::newRow("2.1") << Fixture("v21_phone.vcf") << 3 << QString("3 entries imported.");
  QTest::newRow("one card") << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Ann Lee\nEND:VCARD\n") << 1
                            << QString("1 entry imported.");
  QTest::newRow("names from N and e-mail")
      << Fixture("n_without_fn.vcf") << 4 << QString("4 entries imported.");
  // Two cards with the same reason give one line with the count 2. The five others are filed,
  // including those whose names hold refused characters, as long as something of the name is left.
  QTest::newRow("reasons grouped with their counts")
      << Fixture("skipped.vcf") << 5
      << QString("5 entries imported.\n2 cards skipped: cut off before END:VCARD.");
  // The first and third card have no name for the reader and share one line. "*#" is a name to the
  // reader, but both characters become blanks when it is filed, so the import refuses it for a
  // different reason. "007" is a valid name and is the one entry imported.
  QTest::newRow("names of blanks only")
      << QByteArray("BEGIN:VCARD\nFN:   \nEND:VCARD\nBEGIN:VCARD\nFN:*#\nEND:VCARD\n"
                    "BEGIN:VCARD\nTEL:5\nEND:VCARD\nBEGIN:VCARD\nFN:007\nEND:VCARD\n")
      << 1
      << QString("1 entry imported.\n2 cards skipped: no name (no FN, N, ORG or e-mail).\n1 "
                 "card skipped: the name holds only blanks.");
  // The counts are of cards, not of lost values. A, B and D have more than one e-mail, and A
  // counts once although it loses two. The second EMAIL of C is empty and does not count. C has
  // five phone numbers for at most four places, the three phone fields and the fax.
  QTest::newRow("values that could not be kept")
      << QByteArray("BEGIN:VCARD\nFN:A\nEMAIL:a@x\nEMAIL:a2@x\nEMAIL:a3@x\nEND:VCARD\n"
                    "BEGIN:VCARD\nFN:B\nEMAIL:b@x\nEMAIL;TYPE=work:b2@x\nURL:u\nURL:v\n"
                    "END:VCARD\n"
                    "BEGIN:VCARD\nFN:C\nEMAIL:c@x\nEMAIL:\nTEL:1\nTEL:2\nTEL:3\nTEL:4\n"
                    "TEL;TYPE=home:5\nEND:VCARD\n"
                    "BEGIN:VCARD\nFN:D\nEMAIL:d@x\nEMAIL:d2@x\nADR;TYPE=home:;;1 Main;Oak\n"
                    "ADR;TYPE=work:;;2 Work;Elm\nEND:VCARD\n")
      << 4
      << QString("4 entries imported.\n"
                 "3 cards had more than one e-mail; the first was kept.\n"
                 "1 card had more than one web page; the first was kept.\n"
                 "1 card had more phone numbers than the three phone fields and fax; the first "
                 "ones were kept.\n"
                 "1 card had more than one address; the first was kept.");
  // Contact groups are mailing lists, not people: 4.0's KIND:group, 3.0's Apple
  // X-ADDRESSBOOKSERVER-KIND:group, in any letter case; a KIND that is no group is a person.
  QTest::newRow("contact groups of 4.0 and 3.0")
      << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n"
                    "MEMBER:urn:uuid:03a0e51f\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\nFN:Ann Lee\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Family;;;\r\nFN:Family\r\n"
                    "X-ADDRESSBOOKSERVER-KIND: Group \r\n"
                    "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:03a0e51f\r\nEND:VCARD\r\n")
      << 1 << QString("1 entry imported.\n2 mailing lists skipped: the book keeps no lists.");
  // The KIND line stands after FN here, so the reader cannot decide at the name whether a card is
  // a person. It has to look at all the lines of the card first.
  QTest::newRow("one contact group")
      << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Club\nkind:GROUP\nEMAIL:club@x.org\nEND:VCARD\n")
      << 0 << QString("No entries imported.\n1 mailing list skipped: the book keeps no lists.");
  QTest::newRow("nothing usable")
      << QByteArray("BEGIN:VCARD\nVERSION:3.0\nTEL:555\nEND:VCARD\n") << 0
      << QString("No entries imported.\n1 card skipped: no name (no FN, N, ORG or e-mail).");
  QTest::newRow("empty file") << Fixture("empty.vcf") << 0
                              << QString("The file is empty: no entries imported.");
  // The sentence ends in "no entries imported", so there is no separate line with a count as in
  // the other notices.
  QTest::newRow("not a vCard file")
      << Fixture("not_vcard.txt") << 0
      << QString("The file is not a vCard file (no BEGIN:VCARD line): no entries imported.");
}

void TestVCard::importNotice() {
  QFETCH(QByteArray, vcf);
  QFETCH(int, imported);
  QFETCH(QString, notice);
  TRecordBook book;
  book.AppendTemplate();
  const TImportResult result = kel::ImportVCards(book, vcf);
  QCOMPARE(result.Imported, imported);
  // The template has 76 lines, and each entry imported adds exactly one. A record broken over two
  // lines, or a marker added by the import, would show here.
  QCOMPARE(book.Count(), 76 + imported);
  QCOMPARE(kel::ImportNotice(result), notice);
}

void TestVCard::importFilesLikeAdd() {
  TRecordBook book;
  book.SetLines({"1a", "3*Adam Ross*555 0202********#", "1b", "1a1", "1010105"});
  // NUL comes in by two routes: as =00 in a quoted-printable name, and as a raw byte in the
  // e-mail. The raw one is added as a QByteArray of length 1, because a NUL inside the literal
  // would cut the text off at that point.
  const QByteArray vcf = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL;TYPE=home:555 0101\r\n"
                         "END:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ivy Green\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Quinn\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anders*Berg#\r\n"
                         "ADR:;;Elm Road\\nFlat 2;Oakham\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;QUOTED-PRINTABLE:Bea=00Nul\r\n"
                         "EMAIL:b" +
                         QByteArray(1, '\0') +
                         "@x\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Isa\r\nEND:VCARD\r\n";
  const TImportResult result = kel::ImportVCards(book, vcf);
  QCOMPARE(result.Imported, 7);
  QCOMPARE(result.Skipped, QStringList());
  // Each section lists the cards in file order in front of what it held; the letters i and q,
  // which have no marker here, share the front of the book, in file order; refused characters, NUL
  // and line breaks become spaces.
  QCOMPARE(book.Lines(), (QByteArrayList{"3*ivy Green*********#", "3*Quinn*********#",
                                         "3*Isa*********#", "1a", "3*Ann Lee*555 0101********#",
                                         "3*Anders Berg ****Elm Road Flat 2*Oakham****#",
                                         "3*Adam Ross*555 0202********#", "1b", "3*Bo*********#",
                                         "3*Bea Nul*******b @x**#", "1a1", "1010105"}));
}

// Cards whose names begin with a Latin letter with a diacritic file under its base letter, other
// names in front of the book, just as Add files them; the export takes them all back out.
void TestVCard::importFilesNamesBeyondAToZ() {
  TRecordBook book;
  book.AppendTemplate();
  const QByteArray ivan = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd";
  const QByteArray vcf = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xc3\x96lund\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" +
                         ivan +
                         "\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:+49 151 2345678\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xc3\x86r\xc3\xb8\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Otto\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ida\r\nEND:VCARD\r\n";
  const TImportResult result = kel::ImportVCards(book, vcf);
  QCOMPARE(result.Skipped, QStringList());
  QCOMPARE(result.Imported, 6);
  const QByteArrayList lines = book.Lines();
  // The front, in file order: the letter i shares it.
  QCOMPARE(lines.mid(0, 4),
           (QByteArrayList{"3*" + ivan + "*********#", "3*+49 151 2345678*********#",
                           "3*Ida*********#", "1a"}));
  QCOMPARE(lines.at(5), QByteArray("1b"));
  QCOMPARE(lines.at(4), QByteArray("3*\xc3\x86r\xc3\xb8*********#"));
  // The marker is looked up because its line number depends on the records filed in front of it.
  const int o = static_cast<int>(lines.indexOf("1o"));
  QCOMPARE(lines.mid(o, 4),
           (QByteArrayList{"1o", "3*\xc3\x96lund*********#", "3*Otto*********#", "1p"}));
  QCOMPARE(book.Count(), 76 + 6);

  QByteArrayList exported;
  for (const TRecordFields &fields : kel::AddressEntries(book))
    exported << fields[0];
  // The export follows the order of the book and not that of the imported file. Öland was the
  // first card read, but it comes out after the three front entries and the one under a.
  QCOMPARE(exported, (QByteArrayList{ivan, "+49 151 2345678", "Ida", "\xc3\x86r\xc3\xb8",
                                     "\xc3\x96lund", "Otto"}));
}

void TestVCard::addressEntriesOfBook_data() {
  QTest::addColumn<QByteArrayList>("lines");
  QTest::addColumn<QByteArrayList>("names"); // F0 of the entries exported, in order

  // What stands in front of the first marker is exported (the letter i, names that begin with
  // no Latin letter), notes there included. Notes, stray lines and records under a second copy of a
  // marker are not.
  QTest::newRow("a letter without a marker")
      << QByteArrayList{"3*Ivy Green*555 9000********#",
                        "3*Idea*1.2.2006*10:00*Paint the shed******#",
                        "stray line",
                        "1a",
                        "3*Ann Lee*555 0101********#",
                        "1a1",
                        "3*Agenda*1.1.2006*********#",
                        "1B",
                        "3*Bob*#",
                        "",
                        "3*Bea**********#",
                        "1c",
                        "3*Carl**********#",
                        "1a",
                        "3*Hidden**********#",
                        "1010105"}
      << QByteArrayList{"Ivy Green", "Idea", "Ann Lee", "Bob", "Bea", "Carl"};
  // The markers are put in from z down to a, so the book's order and the alphabet's are opposite.
  // An export that walked through the letters from a to z would fail this row.
  QByteArrayList everyLetter{"3*Before the first marker**********#"};
  // The plus binds tighter than the stream operator, so each pass appends two lines: the marker of
  // the letter, then a record whose name is that single letter.
  for (char letter = 'z'; letter >= 'a'; --letter)
    everyLetter << QByteArray("1") + letter << QByteArray("3*") + letter + "**********#";
  everyLetter << "1010105";
  QByteArrayList zToA;
  for (char letter = 'z'; letter >= 'a'; --letter)
    zToA << QByteArray(1, letter);
  // Names that begin with no Latin letter are filed in front of the book whatever markers it has.
  QTest::newRow("every letter has a marker, in book order")
      << everyLetter << QByteArrayList{"Before the first marker"} + zToA;
  QTest::newRow("empty book") << QByteArrayList() << QByteArrayList();
}

void TestVCard::addressEntriesOfBook() {
  QFETCH(QByteArrayList, lines);
  QFETCH(QByteArrayList, names);
  TRecordBook book;
  book.SetLines(lines);
  QByteArrayList exported;
  for (const TRecordFields &fields : kel::AddressEntries(book))
    exported << fields[0];
  QCOMPARE(exported, names);
}

void TestVCard::roundTripThroughNewBook() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  TRecordBook book;
  book.SetLines(kel::test::MakeBook(900, 14u));
  // Entries the generated book lacks: non-ASCII text, Latin-1 bytes, separators, long fields,
  // a single field filled, the letter i.
  const QList<TRecordFields> extra = {
      Fields({"Zo\xC3\xAB \xC3\x85kesson", "+46 8 123 45", "", "", "Storgatan 1", "Stockholm"}),
      Fields({"Kurt K\xF6nig", "", "", "", "K\xF6nigsallee 3", "D\xFCsseldorf"}),
      Fields({"Lee, Ann; Dr\\x", "", "", "", "", "", "", "a,b;c\\d@example.org"}),
      Fields({"Wolfgang Amadeus Mozart-Str\xC3\xA4\xC3\x9F"
              "chen",
              "", "", "", QByteArray(140, 'x') + "\xE2\x82\xAC" + QByteArray(70, 'y'), "", "", "",
              "https://example.org/" + QByteArray(120, 'p')}),
      Fields({"ivan Petrov", "", "", "", "", "", "+7 495 000"}),
      Fields({"Only City", "", "", "", "", "Oakham"}),
      Fields({"Only Street", "", "", "", "Mill Way"}),
  };
  for (const TRecordFields &fields : extra)
    book.InsertRecord(SectionKey(kel::kAddressKind, fields[0]), MakeRecordLine(fields));
  const QString bookPath = dir.filePath("Test.txt");
  book.SaveBook(bookPath);

  const QString firstVcf = dir.filePath("first.vcf");
  // One book object serves all three cycles on two different files. Each cycle has to replace its
  // lines with those of the file it is given. Lines left over from the cycle before would change
  // the counts compared below.
  TRecordBook session;
  const int exported = kel::ExportVCardCycle(session, bookPath, firstVcf);
  // These entries come from the book in memory, whereas the export read the saved file. Equal
  // numbers show that saving and loading lost none of them.
  const QList<TRecordFields> entries = kel::AddressEntries(book);
  // The comparisons that follow would also hold for a book without entries. This bound makes sure
  // that they cover a large number.
  QVERIFY(exported > 600);
  QCOMPARE(exported, entries.size());
  const QByteArray first = ReadBytes(firstVcf);
  QVERIFY2(LineFault(first).isEmpty(), qPrintable(LineFault(first)));
  QCOMPARE(first.count("BEGIN:VCARD\r\n"), exported);

  TRecordBook fresh;
  fresh.AppendTemplate();
  const QString newPath = dir.filePath("New.txt");
  fresh.SaveBook(newPath);
  const TImportResult result =
      kel::ImportVCardCycle(session, newPath, kel::ReadWholeFile(firstVcf));
  QCOMPARE(result.Skipped, QStringList());
  QCOMPARE(result.Imported, exported);

  const QString secondVcf = dir.filePath("second.vcf");
  QCOMPARE(kel::ExportVCardCycle(session, newPath, secondVcf), exported);
  // Equal bytes also mean equal order. The import has to keep the cards of a section in the order
  // of the file, or the second export would list them differently.
  QCOMPARE(ReadBytes(secondVcf), first);

  // Every field came back into its own field, Latin-1 bytes as UTF-8.
  TRecordBook imported;
  imported.LoadBook(newPath);
  const QList<TRecordFields> back = kel::AddressEntries(imported);
  QCOMPARE(back.size(), entries.size());
  // The comparison of the two exports alone would miss a field that is lost or misplaced the same
  // way in both. Here the fields are therefore compared with those of the original book.
  for (qsizetype e = 0; e < entries.size(); ++e) {
    QByteArrayList expected;
    // Decoding and encoding gives the form a field has after passing through a card. The single
    // byte F6 in "Kurt K\xF6nig" becomes C3 B6, while text that was UTF-8 already stays the same.
    for (const QByteArray &field : entries[e])
      expected << kel::EncodeText(kel::DecodeBytes(field));
    QCOMPARE(FieldList(back[e]), expected);
  }
}

void TestVCard::badInputLeavesBookAlone_data() {
  QTest::addColumn<QByteArray>("vcf");
  QTest::newRow("empty file") << Fixture("empty.vcf");
  QTest::newRow("not a vCard file") << Fixture("not_vcard.txt");
  // The length is given because the bytes include NULs, at which the literal would otherwise end.
  QTest::newRow("binary bytes") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR:\xff\xfe", 20);
  QTest::newRow("cards without a usable name")
      << QByteArray("BEGIN:VCARD\nFN: \t \nEND:VCARD\nBEGIN:VCARD\nTEL:5\nEND:VCARD\n");
  // The card has a usable name but no END:VCARD. It is dropped as a whole, since its remaining
  // lines may be lost.
  QTest::newRow("a card cut off") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n");
}

// Import as the window runs it: load the book, file the cards, save only when something was
// filed. The book here has LF line ends and no last line end, so any save would show.
void TestVCard::badInputLeavesBookAlone() {
  QFETCH(QByteArray, vcf);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString bookPath = dir.filePath("Test.txt");
  const QByteArray bookBytes = "3*Ivy*#\n1a\n3*Ann L\xE9"
                               "e*555 0101*#\n1b\n1010105";
  QVERIFY(WriteBytes(bookPath, bookBytes));
  // The snapshot is taken of the folder and not just of the book, so an additional file left
  // behind would show as a difference as well.
  const QMap<QString, QByteArray> before = Snapshot(dir.path());

  TRecordBook book;
  const TImportResult result = kel::ImportVCardCycle(book, bookPath, vcf);
  QCOMPARE(result.Imported, 0);
  // An import that files nothing must still give the window something to tell the user.
  QVERIFY(!kel::ImportNotice(result).isEmpty());
  QCOMPARE(Snapshot(dir.path()), before);
}

void TestVCard::failuresLeaveFilesAlone() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString bookPath = dir.filePath("Test.txt");
  const QByteArray bookBytes = "1a\n3*Ann Lee*#\n1b\n1010105\n";
  QVERIFY(WriteBytes(bookPath, bookBytes));
  const QString oldVcf = dir.filePath("old.vcf");
  QVERIFY(WriteBytes(oldVcf, "BEGIN:VCARD\r\nFN:Old\r\nEND:VCARD\r\n"));
  QByteArray vcf;
  // The 200 cards are there for their size. They come to more than 9,000 bytes as a vCard file,
  // and the 200 record lines to at least 3,400 bytes in the book. Both are well over the limit of
  // 1024 set below, so either save is bound to break off part way.
  for (int k = 0; k < 200; ++k)
    vcf += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob " + QByteArray::number(k) + "\r\nEND:VCARD\r\n";
  // Taken once both files exist, and compared only after all the failures. One comparison thus
  // covers the missing files, the failed import and both failed exports.
  const QMap<QString, QByteArray> before = Snapshot(dir.path());
  TRecordBook book;

  // The book file missing: nothing is created.
  const QString missing = dir.filePath("Missing.txt");
  // The messages show the path with the separators of the platform, so the expected text has to be
  // converted in the same manner.
  QCOMPARE(RaisedText([&] { kel::ImportVCardCycle(book, missing, vcf); }),
           "Cannot open file " + QDir::toNativeSeparators(missing));
  QCOMPARE(RaisedText([&] { kel::ExportVCardCycle(book, missing, dir.filePath("x.vcf")); }),
           "Cannot open file " + QDir::toNativeSeparators(missing));
  QCOMPARE(RaisedText([&] { kel::ReadWholeFile(dir.filePath("none.vcf")); }),
           "Cannot open file " + QDir::toNativeSeparators(dir.filePath("none.vcf")));

  // The import's save fails part way (a full disk): the book stays as it was.
  QString raised;
  {
    // The limit is meant for this one save and has to end with the block. The import at the end of
    // the test writes more than 1024 bytes and must succeed.
    TFileSizeLimit limit(1024);
    // If the limit could not be set, the save would go through and the failure would seem to lie
    // in the import. This stops the test with the real cause.
    QVERIFY(limit.Active());
    raised = RaisedText([&] { kel::ImportVCardCycle(book, bookPath, vcf); });
  }
  QCOMPARE(raised, "Cannot create file " + QDir::toNativeSeparators(bookPath));

  // The export cannot write: into a missing folder, or cut short over an old file.
  const QString nowhere = dir.filePath("Nowhere/out.vcf");
  QCOMPARE(RaisedText([&] { kel::SaveVCards(nowhere, vcf); }),
           "Cannot create file " + QDir::toNativeSeparators(nowhere));
  {
    // The target already exists here. A save that emptied the old file before writing would lose
    // it at the limit, and the snapshot below would show that.
    TFileSizeLimit limit(1024);
    QVERIFY(limit.Active());
    raised = RaisedText([&] { kel::SaveVCards(oldVcf, vcf); });
  }
  QCOMPARE(raised, "Cannot create file " + QDir::toNativeSeparators(oldVcf));
  QCOMPARE(Snapshot(dir.path()), before);

  // With the cause gone, the same import goes through in one save.
  const TImportResult result = kel::ImportVCardCycle(book, bookPath, vcf);
  QCOMPARE(result.Imported, 200);
  TRecordBook saved;
  saved.LoadBook(bookPath);
  // The same book object took part in the failed import before. Four old lines and 200 new ones
  // show that the cycle started again from the file and did not file the cards twice.
  QCOMPARE(saved.Count(), 4 + 200);
  QCOMPARE(saved.Line(3), QByteArray("3*Bob 0*********#"));
}

// Whatever the bytes, every line an import adds is one whole record line filed in the section
// of its name's letter, with nothing in its fields that would break the line apart.
void TestVCard::garbledCardsFileOnlyWholeRecords() {
  const QByteArray sources[] = {Fixture("v21_phone.vcf"), Fixture("v30_groups.vcf"),
                                Fixture("v40_folding.vcf"), Fixture("skipped.vcf")};
  // The bytes are chosen to do harm: characters with a meaning in vCard syntax, the star and hash
  // sign that delimit a record line, NUL, a first byte of a two-byte UTF-8 character without its
  // second, and FF, which is not valid in UTF-8 anywhere.
  const char noise[] = {':', ';',  '=', '\\', '\r', '\n',   ' ',   '*',
                        '#', '\0', '"', ',',  '.',  '\xC3', '\xFF'};
  // The seed is fixed, and the C++ standard defines the numbers this generator produces. Taking
  // remainders instead of using a library distribution keeps the choices the same too, so a
  // failing round can be repeated.
  std::mt19937 random(2006u);
  int filed = 0;
  for (int round = 0; round < 1500; ++round) {
    QByteArray vcf = sources[random() % std::size(sources)];
    const int changes = 1 + static_cast<int>(random() % 12);
    // A truncation at position 0 leaves nothing. The loop must stop then, because the next
    // position is a remainder by the size, and a size of zero would divide by zero.
    for (int c = 0; c < changes && !vcf.isEmpty(); ++c) {
      const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(vcf.size()));
      const char byte = noise[random() % std::size(noise)];
      switch (random() % 4) {
      case 0:
        vcf[at] = byte;
        break;
      case 1:
        vcf.insert(at, byte);
        break;
      case 2:
        // Removes one to eight bytes. Near the end fewer may be left, and QByteArray then removes
        // just those.
        vcf.remove(at, 1 + static_cast<qsizetype>(random() % 8));
        break;
      default:
        // Cuts the file off at this point, which makes cards without an END line. Later changes of
        // the round work on what is left.
        vcf.truncate(at);
        break;
      }
    }
    // Each round starts from a new template, so the number of lines depends only on what this
    // round imported.
    TRecordBook book;
    book.AppendTemplate();
    const TImportResult result = kel::ImportVCards(book, vcf);
    QCOMPARE(book.Count(), 76 + result.Imported);
    filed += result.Imported;
    int section = -1; // index of the marker in front, -1 in front of the first
    for (int i = 0; i < book.Count(); ++i) {
      const QByteArray &line = book.Line(i);
      if (IsMarkerLine(line)) {
        section = i;
        continue;
      }
      // A record has nine fields, each followed by a star, and one more star after the leading 3,
      // which makes ten. A star inside a field would give eleven. The only hash sign allowed is
      // the one that ends the line.
      QVERIFY2(line.startsWith("3*") && line.endsWith("*#") && line.count('*') == 10 &&
                   line.count('#') == 1 && !line.contains('\r') && !line.contains('\n') &&
                   !line.contains('\0'),
               line.constData());
      // The key is worked out again from the name as it stands in the line, after refused
      // characters were replaced. The section must fit this name, not the one in the damaged card.
      const kel::TSectionKey key = SectionKey(kel::kAddressKind, ReadRecordLine(line)[0]);
      QVERIFY2(!key.Refused(), line.constData());
      QCOMPARE(section, book.SectionStart(key) - 1);
    }
  }
  QVERIFY(filed > 500); // the checks above ran on many filed records
}

// This variant creates a QCoreApplication and no GUI application, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
