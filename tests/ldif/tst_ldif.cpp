// Tests of the LDIF reader and writer: the files of Thunderbird and abook read into entries,
// what is skipped and what could not be kept, the records written (base64, folding, the dn)
// read back, and filing through the import with its notice.

#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "core/text.h"
#include "exchange/contact_fields.h"
#include "exchange/exchange_commands.h"
#include "exchange/ldif.h"
#include "exchange/vcard.h"
#include "exchange/vcard_exchange.h"
#include "tests/support/book_maker.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QTemporaryDir>
#include <QTest>

#include <random>

using kel::TLdifRead;
using kel::TRecordBook;
using kel::TRecordFields;
using Entries = QList<QByteArrayList>;

using namespace kel::test;

namespace {

// The path is put together at compile time from KEL_FIXTURES, so the working directory of the run
// does not matter. The result is handed on unchecked; readsFilesOfOtherPrograms refuses a text
// that starts with "<cannot read" before it parses anything.
QByteArray Fixture(const char *name) {
  return ReadBytes(QStringLiteral(KEL_FIXTURES "/ldif/") + QLatin1String(name));
}

// Turns the records into plain lists of byte arrays, the same type as the Entries column, so that
// QCOMPARE can set them against the expected rows.
Entries EntryList(const QList<TRecordFields> &entries) { return FieldLists(entries); }

// An entry of nine fields from the first few; the rest empty.
QByteArrayList Entry(QByteArrayList values) { return PaddedFields(std::move(values)); }

// These three texts are compared word for word with the reader's reasons. The import notice sets
// the same words after "had" or "skipped:", so a change of wording has to fit both uses and the
// rows of importNotice_data.
const QString kMoreMail = QStringLiteral("more than one e-mail; the first was kept");
const QString kUrl = QStringLiteral("a value given by URL (\":<\"); it was left out");
const QString kNoName = QStringLiteral("no name (no cn, givenName, sn or mail)");

// Why written LDIF breaks RFC 2849 as we write it, or an empty text: LF line ends, at most 76
// octets a line, ASCII only, a value that is not base64 safe as it stands.
QString LineFault(const QByteArray &ldif) {
  // An empty file passes, since writing no entries gives no bytes. Otherwise the last record has
  // to be closed by its blank line too, which is what lets separately written pieces be joined.
  if (!ldif.isEmpty() && !ldif.endsWith("\n\n"))
    return QStringLiteral("no blank line at the end");
  // Splitting takes the LF away, so the 76 octets are counted without it, but with the blank that
  // starts a continuation line. The empty pieces after the last LF pass all the checks below.
  for (const QByteArray &line : ldif.split('\n')) {
    if (line.size() > 76)
      return QStringLiteral("a line of %1 octets").arg(line.size());
    // The cast matters where char is signed: the byte C3 would be -61 there and slip under the
    // limit of 127. Refusing CR here is also what proves that the lines end in a bare LF.
    for (const char c : line) {
      if (c == '\r' || c == '\0' || static_cast<unsigned char>(c) > 127)
        return QStringLiteral("a line with a byte that needs base64: ") + QString::fromLatin1(line);
    }
    // This looks at physical lines, so it also catches a fold that falls just after a blank, and
    // an attribute written with an empty value, such as "sn: ".
    if (line.endsWith(' '))
      return QStringLiteral("a line ending in a blank: ") + QString::fromLatin1(line);
  }
  // Callers test the result with isEmpty(), and only the first fault found is told.
  return QString();
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot that bears its name. No test leaves
// state for another: books, sessions and temporary folders are local to the slot that uses them.
class TestLdif : public QObject {
  Q_OBJECT

private slots:
  void readsFilesOfOtherPrograms_data();
  void readsFilesOfOtherPrograms();
  void writesThunderbirdRecords();
  void valuesNeedingBase64_data();
  void valuesNeedingBase64();
  void writtenReadsBack();
  void importNotice_data();
  void importNotice();
  void exportWrittenInPieces();
  void mailingListNotFiled();
};

// Expected entries follow the record's field order: name, home phone, mobile, work phone, street,
// city, fax, mail, web address. Skipped holds a reason for an entry that was not read, Dropped a
// reason for a value lost from an entry that was. Empty and NotLdif are separate answers, and no
// row sets both.
void TestLdif::readsFilesOfOtherPrograms_data() {
  QTest::addColumn<QByteArray>("ldif");
  QTest::addColumn<Entries>("entries");
  QTest::addColumn<QStringList>("skipped");
  QTest::addColumn<QStringList>("dropped");
  QTest::addColumn<bool>("empty");
  QTest::addColumn<bool>("notLdif");

  // Written by abook --convert from tests/fixtures/ldif/abook_source.abook.
  QTest::newRow("abook") << Fixture("abook.ldif")
                         << Entries{Entry({"Ann Lee", "555 0101", "555 0102", "555 0103",
                                           "1 Main St\nFlat 2", "Springfield", "555 0199",
                                           "ann@example.com", "http://www.example.com/ann"}),
                                    Entry({"J\xC3\xBCrgen M\xC3\xBCller", "", "+49 151 2345678", "",
                                           "", "K\xC3\xB6ln", "", "juergen@example.de"}),
                                    Entry({"Pat O'Brien, Jr.", "555 0400"}),
                                    Entry({"Leading Blank", "", "", "", "", "", "",
                                           "lb@example.org"})}
                         << QStringList() << QStringList{kMoreMail} << false << false;
  // Reasons are not merged at this level: kMoreMail stands twice in Dropped because two entries
  // had a second address. The last entry has its mail address as its name too. The street literal
  // is broken after \x9F because the "e" that follows would otherwise be read as one more hex
  // digit.
  QTest::newRow("Thunderbird: base64, folding, comments, change records, CR LF")
      << Fixture("thunderbird.ldif")
      << Entries{Entry({"Ann Lee", "555 0101", "555 0102", "555 0103", "1 Main St\nFlat 2",
                        "Springfield", "555 0199", "ann@example.com",
                        "http://www.example.com/ann"}),
                 Entry({"J\xC3\xBCrgen M\xC3\xBCller", "", "", "",
                        "Hauptstra\xC3\x9F"
                        "e 5, Hinterhaus, Aufgang B, dritter Stock links, bei Familie "
                        "Schmidt-\xC3\x96tztal",
                        "K\xC3\xB6ln", "", "jm@example.de"}),
                 Entry({"Work Only", "", "", "555 0300", "200 Work Ave", "Worktown", "", "",
                        "http://work.example.com"}),
                 Entry({"Kim Park", "", "", "", "", "", "", "kim@example.org"}),
                 Entry({"solo@example.org", "", "", "", "", "", "", "solo@example.org"})}
      << QStringList{QStringLiteral("a change (changetype: modify), not an entry to add"),
                     QStringLiteral("a change (changetype: delete), not an entry to add"), kNoName}
      << QStringList{kMoreMail, kUrl, kMoreMail} << false << false;
  // The double colon marks base64, and YUBi decodes to a@b. The last line has neither a blank
  // after its colon nor a line end, and its value 555 must still arrive.
  QTest::newRow("one record, no version, no line end at the end")
      << QByteArray("dn: cn=A\ncn: A\nmail:: YUBi\nhomephone:555")
      << Entries{Entry({"A", "555", "", "", "", "", "", "a@b"})} << QStringList() << QStringList()
      << false << false;
  // The second line starts with a blank and so belongs to the comment; taken for a line of its own
  // it would show up in Dropped, having no colon. The option ";lang-de" is ignored when the
  // attribute is matched.
  QTest::newRow("attribute options, letter case, a folded comment, byte-order mark")
      << QByteArray("\xEF\xBB\xBF# a comment\n  that goes on\nDN: cn=B\nCN;lang-de: B\n"
                    "MOBILE: 1\n#\nTelephoneNumber: 2\n")
      << Entries{Entry({"B", "", "1", "2"})} << QStringList() << QStringList() << false << false;
  // ICA= is two blanks, so cn counts as missing and the name comes from sn. The street decodes to
  // "1 Main", CR LF, "Flat 2", and the pair must become a single LF, not two.
  QTest::newRow("a base64 value with a line break and a blank cn")
      << QByteArray("dn: cn=x\ncn:: ICA=\nsn: Lee\nmozillaHomeStreet:: MSBNYWluDQpGbGF0IDI=\n")
      << Entries{Entry({"Lee", "", "", "", "1 Main\nFlat 2"})} << QStringList() << QStringList()
      << false << false;
  // Only the stray line is lost. Entry C is still read, so the reason belongs in Dropped and not
  // in Skipped.
  QTest::newRow("a line without a colon is reported")
      << QByteArray("dn: cn=C\ncn: C\nstray text\n") << Entries{Entry({"C"})} << QStringList()
      << QStringList{QStringLiteral("a line that is no attribute (no colon); it was left out")}
      << false << false;
  // A byte-order mark, blanks and line ends alone count as an empty file, not as a file of the
  // wrong kind.
  QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF \r\n\n") << Entries() << QStringList()
                         << QStringList() << true << false;
  // The lines here do have colons, so a colon alone does not make a file LDIF. A refused file
  // gives no reasons line by line: both lists stay empty.
  QTest::newRow("a vCard is not LDIF")
      << QByteArray("BEGIN:VCARD\nFN:Ann\nEND:VCARD\n") << Entries() << QStringList()
      << QStringList() << false << true;
  QTest::newRow("a record book is not LDIF") << QByteArray("1a\n3*Ann Lee*555*#\n1b\n") << Entries()
                                             << QStringList() << QStringList() << false << true;
}

void TestLdif::readsFilesOfOtherPrograms() {
  QFETCH(QByteArray, ldif);
  QFETCH(Entries, entries);
  QFETCH(QStringList, skipped);
  QFETCH(QStringList, dropped);
  QFETCH(bool, empty);
  QFETCH(bool, notLdif);
  // Without this check an unreadable fixture would fail further down as a puzzling difference in
  // entries.
  QVERIFY(!ldif.startsWith("<cannot read"));
  const TLdifRead read = kel::ReadLdif(ldif);
  QCOMPARE(EntryList(read.Entries), entries);
  QCOMPARE(read.Skipped, skipped);
  QCOMPARE(read.Dropped, dropped);
  QCOMPARE(read.Empty, empty);
  QCOMPARE(read.NotLdif, notLdif);

  // The list starts with a text of its own to show that ReadLdifEntries adds to the caller's
  // reasons and does not replace them. Dropped values are not passed on: the Thunderbird row ends
  // with four texts, "kept" and its three skips.
  QStringList reasons{QStringLiteral("kept")};
  QCOMPARE(EntryList(kel::ReadLdifEntries(ldif, reasons)), entries);
  QCOMPARE(reasons, QStringList{QStringLiteral("kept")} + skipped);
}

void TestLdif::writesThunderbirdRecords() {
  // The second entry covers the special cases: no mail, so the dn holds cn alone; a name with a
  // comma, which gives no givenName or sn; and a Latin-1 byte F6, which must leave as UTF-8 in
  // base64.
  const QByteArray ldif = kel::WriteLdif(
      {Fields({"Ann Lee", "555 0101", "555 0102", "555 0103", "1 Main St", "Springfield",
               "555 0199", "ann@example.com", "http://www.example.com"}),
       Fields({"Lee, Ann+Co", "", "", "", "", "K\xF6ln"})});
  // The whole text is compared, so the order of the attributes is fixed as well. Empty fields
  // write no line. Comma and plus get a backslash in the dn only; the cn line below it carries the
  // name as it is.
  QCOMPARE(ldif, QByteArray("dn: cn=Ann Lee,mail=ann@example.com\n"
                            "objectclass: top\n"
                            "objectclass: person\n"
                            "objectclass: organizationalPerson\n"
                            "objectclass: inetOrgPerson\n"
                            "objectclass: mozillaAbPersonAlpha\n"
                            "givenName: Ann\n"
                            "sn: Lee\n"
                            "cn: Ann Lee\n"
                            "mail: ann@example.com\n"
                            "telephoneNumber: 555 0103\n"
                            "homePhone: 555 0101\n"
                            "facsimileTelephoneNumber: 555 0199\n"
                            "mobile: 555 0102\n"
                            "mozillaHomeStreet: 1 Main St\n"
                            "mozillaHomeLocalityName: Springfield\n"
                            "mozillaHomeUrl: http://www.example.com\n"
                            "\n"
                            "dn: cn=Lee\\, Ann\\+Co\n"
                            "objectclass: top\n"
                            "objectclass: person\n"
                            "objectclass: organizationalPerson\n"
                            "objectclass: inetOrgPerson\n"
                            "objectclass: mozillaAbPersonAlpha\n"
                            "cn: Lee, Ann+Co\n"
                            "mozillaHomeLocalityName:: S8O2bG4=\n"
                            "\n"));
  QCOMPARE(kel::WriteLdif({}), QByteArray());
}

// The field column counts from 0: 5 is the city, 7 the mail, 8 the web address. In the base64
// rows, one awkward byte or its place in the value is enough to have the whole value encoded.
void TestLdif::valuesNeedingBase64_data() {
  QTest::addColumn<int>("field");
  QTest::addColumn<QByteArray>("value");   // the field's bytes
  QTest::addColumn<QByteArray>("written"); // the attribute's line(s), LF between

  QTest::newRow("plain") << 8 << QByteArray("www.x.org") << QByteArray("mozillaHomeUrl: www.x.org");
  // Colon and less-than are a problem only as the first character, where a reader would take them
  // for the "::" or ":<" mark. Inside the value they stay plain.
  QTest::newRow("inner colon and less-than")
      << 8 << QByteArray("a:b<c") << QByteArray("mozillaHomeUrl: a:b<c");
  QTest::newRow("leading blank") << 5 << QByteArray(" Oak")
                                 << QByteArray("mozillaHomeLocalityName:: IE9haw==");
  QTest::newRow("leading colon") << 5 << QByteArray(":Oak")
                                 << QByteArray("mozillaHomeLocalityName:: Ok9haw==");
  QTest::newRow("leading less-than")
      << 5 << QByteArray("<Oak") << QByteArray("mozillaHomeLocalityName:: PE9haw==");
  QTest::newRow("trailing blank") << 5 << QByteArray("Oak ")
                                  << QByteArray("mozillaHomeLocalityName:: T2FrIA==");
  QTest::newRow("line feed") << 5 << QByteArray("O\nk")
                             << QByteArray("mozillaHomeLocalityName:: Twpr");
  QTest::newRow("carriage return")
      << 5 << QByteArray("O\rk") << QByteArray("mozillaHomeLocalityName:: Tw1r");
  QTest::newRow("UTF-8") << 5 << QByteArray("\xC3\x96")
                         << QByteArray("mozillaHomeLocalityName:: w5Y=");
  // D6 by itself is not valid UTF-8, so it is read as Latin-1 and gives the same two bytes, C3 96,
  // as the row before.
  QTest::newRow("Latin-1 becomes UTF-8")
      << 5 << QByteArray("\xD6") << QByteArray("mozillaHomeLocalityName:: w5Y=");
  // "mail: " takes 6 octets, so 70 more fill the line to exactly 76. The next row has one octet
  // more, which moves to a second line.
  QTest::newRow("76 octets stay on one line")
      << 7 << QByteArray(70, 'm') << QByteArray("mail: " + QByteArray(70, 'm'));
  QTest::newRow("77 octets fold once")
      << 7 << QByteArray(71, 'm') << QByteArray("mail: " + QByteArray(70, 'm') + "\n m");
  // The blank that starts a continuation counts towards the 76, leaving room for 75: 200 octets
  // split into 70, 75 and 55.
  QTest::newRow("folds twice") << 7 << QByteArray(200, 'm')
                               << QByteArray("mail: " + QByteArray(70, 'm') + "\n " +
                                             QByteArray(75, 'm') + "\n " + QByteArray(55, 'm'));
}

void TestLdif::valuesNeedingBase64() {
  QFETCH(int, field);
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, written);
  TRecordFields entry = Fields({"Ann"});
  entry[static_cast<std::size_t>(field)] = value;
  const QByteArray ldif = kel::WriteLdif({entry});
  // The line ends on both sides make this a match of whole lines, so a missing fold or extra text
  // after the value fails. The dn comes first in the record, so there is an LF before any
  // attribute.
  QVERIFY2(ldif.contains("\n" + written + "\n"), ldif.constData());
  QVERIFY2(LineFault(ldif).isEmpty(), qPrintable(LineFault(ldif)));
}

// Whatever the fields hold, the written file keeps the rules and reads back to the same fields
// (line breaks as LF, bytes as UTF-8), the dn included: each record reads as one entry.
void TestLdif::writtenReadsBack() {
  // Fixed cases that random bytes would seldom hit: the special characters of a dn, values long
  // enough to fold, and texts that look like LDIF syntax themselves. The name with a NUL needs its
  // length of 8 given, or the text would end at the NUL.
  QList<TRecordFields> entries = {
      Fields({"Ann Lee", "555 0101", "555 0102", "555 0103", "1 Main St", "Springfield", "555 0199",
              "ann@example.com", "http://www.example.com"}),
      Fields({"#Hash, +Plus; \"Quote\" <a> \\ end ", "", "", "", "", "", "", " lead@x.org"}),
      Fields({"Zo\xC3\xAB \xC3\x85kesson", "", "", "", "Storgatan 1\nLgh 1101", "Stockholm"}),
      Fields({QByteArray("Nul\0Name", 8), "", "", "", QByteArray(300, 's'), "", "", "",
              "https://example.org/" + QByteArray(150, 'p')}),
      Fields({"dn: cn=Fake", "-", "", "", "", "", "", "", ":<file:///etc/passwd"}),
  };
  // The C++ standard fixes the number sequence of mt19937 for a given seed. Taking a plain
  // remainder instead of a library distribution keeps the entries the same on all platforms.
  std::mt19937 random(2849u);
  // C3 followed by A9 is a valid UTF-8 letter, while FF cannot occur in UTF-8 at all, so the
  // fields mix valid text with bytes that need the Latin-1 reading.
  const char pool[] = {'a', ' ', ':', '<', '\n', '\r', ',', '#', '=', '\xC3', '\xA9', '\xFF'};
  for (int k = 0; k < 200; ++k) {
    TRecordFields fields;
    for (QByteArray &field : fields) {
      const auto length = random() % 90;
      for (unsigned i = 0; i < length; ++i)
        field += pool[random() % std::size(pool)];
    }
    // The letters at both ends keep the name from being blank, which would have the reader look
    // for another one, and keep trimming away from the random part. No digits are in the pool, so
    // the number also makes each random name different.
    fields[0] = "N" + QByteArray::number(k) + fields[0] + "x";
    entries.append(fields);
  }
  const QByteArray ldif = kel::WriteLdif(entries);
  QVERIFY2(LineFault(ldif).isEmpty(), qPrintable(LineFault(ldif)));
  const TLdifRead read = kel::ReadLdif(ldif);
  QCOMPARE(read.Skipped, QStringList());
  QCOMPARE(read.Dropped, QStringList());
  // The sizes must match before the loop, which uses one index for both lists; QCOMPARE leaves the
  // test here if they differ.
  QCOMPARE(read.Entries.size(), entries.size());
  for (qsizetype e = 0; e < entries.size(); ++e) {
    QByteArrayList expected;
    for (const QByteArray &field : entries[e]) {
      QByteArray text = kel::EncodeText(kel::DecodeBytes(field));
      // The pair has to go first. If lone CRs were replaced before it, a CR LF would turn into two
      // line feeds.
      text.replace("\r\n", "\n");
      text.replace('\r', '\n');
      expected << text;
    }
    expected[0] = expected[0].trimmed();
    QCOMPARE(FieldList(read.Entries[e]), expected);
  }
}

// A notice starts with the count, then gives the skips, then the lost values. Equal reasons share
// a line with their number: the two kMoreMail reasons of the Thunderbird file become "2 entries
// had".
void TestLdif::importNotice_data() {
  QTest::addColumn<QByteArray>("ldif");
  QTest::addColumn<int>("imported");
  QTest::addColumn<QString>("notice");

  QTest::newRow("abook") << Fixture("abook.ldif") << 4
                         << QString("4 entries imported.\n1 entry had more than one e-mail; the "
                                    "first was kept.");
  QTest::newRow("Thunderbird")
      << Fixture("thunderbird.ldif") << 5
      << QString("5 entries imported.\n"
                 "1 entry skipped: a change (changetype: modify), not an entry to add.\n"
                 "1 entry skipped: a change (changetype: delete), not an entry to add.\n"
                 "1 entry skipped: no name (no cn, givenName, sn or mail).\n"
                 "2 entries had more than one e-mail; the first was kept.\n"
                 "1 entry had a value given by URL (\":<\"); it was left out.");
  // The first list is known by its second objectClass value, written in capitals; the second by a
  // base64 value that decodes to mozillaAbGroup. Both are counted in one line.
  QTest::newRow("mailing lists by any of their object classes, in any letter case")
      << QByteArray("dn: cn=Team\nobjectClass: top\nobjectClass: GROUPOFUNIQUENAMES\ncn: Team\n"
                    "uniqueMember: cn=Ann\n\n"
                    "dn: cn=Club\nobjectclass:: bW96aWxsYUFiR3JvdXA=\ncn: Club\n\n"
                    "dn: cn=Ann\nobjectclass: person\ncn: Ann\n")
      << 1 << QString("1 entry imported.\n2 mailing lists skipped: the book keeps no lists.");
  // The reader finds a name here, so this is not the "no name" case. The characters * and # shape
  // the record line and cannot be filed, and without them nothing of the name is left.
  QTest::newRow("refused characters only")
      << QByteArray("dn: cn=x\ncn: *#\n") << 0
      << QString("No entries imported.\n1 entry skipped: the name holds only blanks.");
  QTest::newRow("empty") << QByteArray() << 0 << QString("The file is empty: no entries imported.");
  QTest::newRow("not LDIF") << QByteArray("Name,Phone\nAnn,555\n") << 0
                            << QString("The file is not an LDIF file (no dn: line): no entries "
                                       "imported.");
}

void TestLdif::importNotice() {
  QFETCH(QByteArray, ldif);
  QFETCH(int, imported);
  QFETCH(QString, notice);
  TRecordBook book;
  book.AppendTemplate();
  const QByteArrayList before = book.Lines();
  const kel::TImportResult result = kel::ImportLdif(book, ldif);
  QCOMPARE(result.Imported, imported);
  QCOMPARE(kel::ImportNotice(result), notice);
  // Nothing but the filed records was added; every line the book held is still there, in order.
  QCOMPARE(book.Count(), before.size() + imported);
  // Picks out the lines that were in the book before, up to their old number, and leaves out the
  // newly filed ones. A lost, changed or moved line makes the result differ from the old list.
  QByteArrayList kept;
  for (const QByteArray &line : book.Lines()) {
    if (!before.contains(line) || kept.size() >= before.size())
      continue;
    kept << line;
  }
  QCOMPARE(kept, before);
}

// An export goes to the file a few entries at a time; the file holds what the whole list of the
// book's address entries gives, in vCard and in LDIF, past many pieces.
void TestLdif::exportWrittenInPieces() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  TRecordBook book;
  book.SetLines(MakeBook(6000, 22u));
  const QList<TRecordFields> entries = kel::AddressEntries(book);
  // This and the size check below guard the test itself: with a small book the export might fit
  // into one piece and prove nothing about joining them.
  QVERIFY(entries.size() > 3000);
  const QString path = dir.filePath("out");
  QCOMPARE(kel::SaveAddressEntries(book, path, &kel::WriteLdif), entries.size());
  const QByteArray ldif = ReadBytes(path);
  QVERIFY(ldif.size() > 1024 * 1024);
  QCOMPARE(ldif, kel::WriteLdif(entries));
  // The second export goes to the same path, so it also shows that the earlier, different content
  // is replaced and not added to.
  QCOMPARE(kel::SaveAddressEntries(book, path, &kel::WriteVCards), entries.size());
  QCOMPARE(ReadBytes(path), kel::WriteVCards(entries));
}

// Import... of Thunderbird's export with a mailing list between two people: the people are
// filed, the list is not (no entry named after it), and the notice says so in a line of its own.
void TestLdif::mailingListNotFiled() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(WriteBytes(dir.filePath("Test.txt"), kel::Serialize(kel::TemplateLines())));
  kel::TBookSession session;
  session.ResetBookPath(dir.path() + QLatin1Char('/'));
  const kel::TAnswer answer =
      kel::ImportFileStep(session, QStringLiteral(KEL_FIXTURES "/ldif/thunderbird_list.ldif"));
  QCOMPARE(answer.Error, QString());
  QCOMPARE(answer.Notice,
           QString("2 entries imported.\n1 mailing list skipped: the book keeps no lists."));
  // A second book is loaded from the disk, so the check proves that the import was saved and not
  // just held by the session.
  TRecordBook book;
  book.LoadBook(dir.filePath("Test.txt"));
  // The outer parentheses are needed because the preprocessor would split the braced list at its
  // commas and hand QCOMPARE too many arguments.
  QCOMPARE(EntryList(kel::AddressEntries(book)),
           (Entries{Entry({"Ann Lee", "555 0101", "", "", "", "", "", "ann@example.com"}),
                    Entry({"Bob Ross", "", "555 0202", "", "", "", "", "bob@example.com"})}));
}

QTEST_GUILESS_MAIN(TestLdif)
#include "tst_ldif.moc"
