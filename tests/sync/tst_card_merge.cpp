// Tests of the card merge: the fields of server cards as phones and servers write them, new
// cards, an entry's changes put into the agreed card with every other line kept byte for byte,
// the round trip FieldsOfCard(MergeIntoCard(card, fields)) == filed fields over many changes,
// UIDs and their file names, and pairing entries by content.

#include "book/record_line.h"
#include "sync/card_merge.h"
#include "sync/item_kind.h"
#include "tests/support/records.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <random>

using kel::FieldsOfCard;
using kel::FiledFields;
using kel::MergeIntoCard;
using kel::TRecordFields;

using namespace kel::test;

namespace {

// Takes text with bare LF ends. Text that already has CR LF would come out with CR CR LF. The
// parameter is a copy because replace works in place.
QByteArray Crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// An iPhone's card as it reaches a CardDAV server: 3.0, item groups with labels, a folded
// base64 photo, parameters in lower case, escaped commas.
const QByteArray kIphone =
    Crlf("BEGIN:VCARD\n"
         "VERSION:3.0\n"
         "PRODID:-//Apple Inc.//iPhone OS 17.1//EN\n"
         "N:Lee;Ann;;;\n"
         "FN:Ann Lee\n"
         "ORG:Acme;\n"
         "item1.EMAIL;type=INTERNET;type=pref:ann@example.com\n"
         "item1.X-ABLabel:_$!<Other>!$_\n"
         "EMAIL;type=INTERNET;type=WORK:ann.lee@acme.example\n"
         "TEL;type=CELL;type=VOICE;type=pref:+1 (555) 010-0001\n"
         "TEL;type=HOME;type=VOICE:555-0002\n"
         "item2.ADR;type=HOME;type=pref:;;1 Main St;Springfield;IL;62701;USA\n"
         "item2.X-ABADR:us\n"
         "item3.URL;type=pref:https://ann.example\n"
         "item3.X-ABLabel:_$!<HomePage>!$_\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/"
         "2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\n"
         " HBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIy\n"
         " MjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjL/wAARCAABAAEDASIA\n"
         "BDAY;value=date:1980-04-01\n"
         "NOTE:Met at the fair\\, 2019\n"
         "X-SOCIALPROFILE;type=twitter:x-apple:annlee\n"
         "UID:8A4F1C2E-1111-2222-3333-444455556666\n"
         "END:VCARD\n");

// An Android phone's export: 2.1, bare types, quoted-printable UTF-8 with a soft line break,
// a second mobile number.
const QByteArray kAndroid =
    Crlf("BEGIN:VCARD\n"
         "VERSION:2.1\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96lund;J=C3=B6rg;;;\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg =C3=96lund\n"
         "TEL;CELL:+49 170 1234567\n"
         "TEL;HOME:030 1234567\n"
         "TEL;WORK:030 7654321\n"
         "TEL;CELL:+49 171 9999\n"
         "EMAIL;HOME:joerg@example.de\n"
         "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe "
         "1;Berlin;;10115;Deutschland\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\n"
         "Line two\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jo;1;;;;;;;;;;;;;\n"
         "END:VCARD\n");

// A card Nextcloud serves: 4.0, a quoted TYPE list, a tel: URI, two e-mails.
const QByteArray kNextcloud = Crlf("BEGIN:VCARD\n"
                                   "VERSION:4.0\n"
                                   "PRODID:-//Sabre//Sabre VObject 4.4.2//EN\n"
                                   "UID:3f1c2b4a-5d6e-7f80-9a1b-2c3d4e5f6071\n"
                                   "FN:Maria de la Cruz\n"
                                   "N:de la Cruz;Maria;;;\n"
                                   "TEL;TYPE=\"work,voice\";VALUE=uri:tel:+34-91-555-0100\n"
                                   "TEL;TYPE=fax:+34 91 555 0101\n"
                                   "EMAIL;TYPE=work:maria@example.es\n"
                                   "EMAIL;TYPE=home:mcruz@example.org\n"
                                   "URL;VALUE=uri:https://example.es/maria\n"
                                   "CATEGORIES:Work,Spain\n"
                                   "REV:20240102T030405Z\n"
                                   "END:VCARD\n");

// A card as a multiget from Radicale gives it: 3.0, a work and a home address, its lines ending
// in LF as XML reading leaves the CR LF the server holds.
const QByteArray kRadicale = "BEGIN:VCARD\n"
                             "VERSION:3.0\n"
                             "UID:radicale-7\n"
                             "N:Okafor;Chidi;;;\n"
                             "FN:Chidi Okafor\n"
                             "TEL;TYPE=cell:+234 803 000 0000\n"
                             "ADR;TYPE=work:;;5 Marina;Lagos;;;Nigeria\n"
                             "ADR;TYPE=home:;;12 Allen Ave;Ikeja;;;Nigeria\n"
                             "EMAIL:chidi@example.ng\n"
                             "X-EVOLUTION-FILE-AS:Okafor\\, Chidi\n"
                             "END:VCARD\n";

// No FN (the name comes from N) and numbers without a type, which fill the phone fields in
// order.
const QByteArray kNoFn = Crlf("BEGIN:VCARD\n"
                              "VERSION:3.0\n"
                              "N:Tanaka;Yuki;;;\n"
                              "TEL:111\n"
                              "TEL:222\n"
                              "TEL:333\n"
                              "TEL:444\n"
                              "END:VCARD\n");

// A name from N that begins with a character the book refuses: filed as a blank, then trimmed.
const QByteArray kRefusedInN = Crlf("BEGIN:VCARD\n"
                                    "VERSION:3.0\n"
                                    "N:Lee;#Ann;;;\n"
                                    "EMAIL:a@b.c\n"
                                    "END:VCARD\n");

// A card cut off by the next BEGIN:VCARD: the reader skips it and reads the one after.
const QByteArray kCutOffFirst = Crlf("BEGIN:VCARD\n"
                                     "FN:Cut\n"
                                     "TEL:999\n"
                                     "BEGIN:VCARD\n"
                                     "VERSION:3.0\n"
                                     "FN:Ann\n"
                                     "NOTE:kept\n"
                                     "END:VCARD\n");

// A row name and the card it stands for. The card is held by pointer, so it must outlive the
// table, as the constants above do.
struct TNamedCard {
  const char *Name;
  const QByteArray *Card;
};
// Four tests take their rows from this table, so a card added here runs through the unchanged,
// line end, every-change and random-change tests. Each card must be readable, or Read ends the
// program.
const TNamedCard kCards[] = {{"iphone", &kIphone},
                             {"android", &kAndroid},
                             {"nextcloud", &kNextcloud},
                             {"radicale", &kRadicale},
                             {"no-fn", &kNoFn},
                             {"refused-in-n", &kRefusedInN},
                             {"cut-off-first", &kCutOffFirst}};

// For cards that must be readable. QVERIFY returns without a value and cannot stand in a function
// that returns fields, so a failure here aborts the whole program, not one row. Tests that want a
// row to fail with the merged card in the message call FieldsOfCard themselves first.
TRecordFields Read(const QByteArray &card) {
  const std::optional<TRecordFields> fields = FieldsOfCard(card);
  if (!fields)
    qFatal("a fixture card cannot be read");
  return *fields;
}

// The card's content lines with their folds (a line and the lines that continue it), each
// with its property name.
QList<std::pair<QByteArray, QByteArray>> Blocks(const QByteArray &card) {
  QList<std::pair<QByteArray, QByteArray>> blocks;
  const QByteArray lineEnd = card.contains("\r\n") ? "\r\n" : "\n";
  // Splitting at LF alone serves both kinds of card: in a CR LF card the CR stays at the end of
  // each piece.
  for (const QByteArray &line : card.split('\n')) {
    // The piece after the last LF is empty and is no line of the card.
    if (line.isEmpty() || line == "\r")
      continue;
    const QByteArray withEnd = line + '\n';
    // Two kinds of continuation: a fold starts with a blank, and a quoted-printable soft break
    // goes on without one. In the Android card "Line two" has no colon, so it joins the NOTE block
    // before it.
    if ((line.startsWith(' ') || !line.contains(':')) && !blocks.isEmpty()) {
      blocks.back().first += withEnd;
      continue;
    }
    QByteArray name = line.left(line.indexOf(':'));
    name = name.left(name.indexOf(';') < 0 ? name.size() : name.indexOf(';'));
    name = name.mid(name.lastIndexOf('.') + 1).toUpper();
    blocks.append({withEnd, name});
  }
  return blocks;
}

// The properties that entry fields are read from, which the merge may rewrite, add or remove.
// Broken skips them, so a second e-mail or address that must survive needs a check in the test's
// own rows. Names are expected in upper case, as Blocks gives them.
bool Mapped(const QByteArray &name) {
  return name == "FN" || name == "N" || name == "TEL" || name == "ADR" || name == "EMAIL" ||
         name == "URL";
}

// Why the merged card breaks the merge's promises for the agreed card, or an empty text: every
// line of a property outside the table is kept byte for byte and in order, and every line the
// merge wrote in a 3.0 or 4.0 card holds at most 75 octets.
QString Broken(const QByteArray &agreed, const QByteArray &merged) {
  // The search for each block starts where the last one ended. This checks the order, and a line
  // that occurs twice must be found twice: the cut-off card has two BEGIN:VCARD lines, and both
  // must still be there.
  qsizetype from = 0;
  for (const auto &[block, name] : Blocks(agreed)) {
    if (Mapped(name))
      continue;
    // Without its last LF, a one-line block of an LF card is also found in a merged card with CR
    // LF ends. A folded block of an LF card would not be, since its inner ends change too, so the
    // line end test passes the CR LF card here.
    const QByteArray bytes = block.chopped(1); // the last line's end as in the card
    const qsizetype at = merged.indexOf(bytes, from);
    if (at < 0)
      return QStringLiteral("lost or changed: ") + QString::fromUtf8(bytes);
    from = at + bytes.size();
  }
  // The agreed card's version decides, and a 2.1 card's lines are not measured.
  if (!agreed.contains("VERSION:2.1")) {
    for (const QByteArray &line : merged.split('\n')) {
      // Lines already in the agreed card may be longer: the first line of the iPhone's photo has
      // 95 octets and must stay as it is. The CR does not count towards the 75. With an LF card no
      // merged line that ends in CR is found in the agreed one, so the untouched lines are
      // measured too.
      if (!agreed.contains(line) && line.chopped(line.endsWith('\r') ? 1 : 0).size() > 75)
        return QStringLiteral("a written line longer than 75 octets: ") + QString::fromUtf8(line);
    }
  }
  return QString();
}

} // namespace

// Qt Test runs the private slots in the order declared and calls the slot with the suffix _data
// first to fill the rows of the test of that name. A renamed test needs its data slot renamed with
// it, or it runs without its rows.
class TestCardMerge : public QObject {
  Q_OBJECT

private slots:
  void ReadsTheFieldsOfServerCards_data();
  void ReadsTheFieldsOfServerCards();
  void RefusesTextWithoutAReadableCard_data();
  void RefusesTextWithoutAReadableCard();
  void UnchangedFieldsKeepTheCardByteForByte_data();
  void UnchangedFieldsKeepTheCardByteForByte();
  void RewritesOnlyTheChangedLines_data();
  void RewritesOnlyTheChangedLines();
  void GivesBackTheCrsXmlReadingTookAway_data();
  void GivesBackTheCrsXmlReadingTookAway();
  void RoundTripsEveryChangeOfEveryField_data();
  void RoundTripsEveryChangeOfEveryField();
  void RoundTripsRandomChanges_data();
  void RoundTripsRandomChanges();
  void MakesNewCards();
  void GivesUidsAndTheirFileNames();
  void PairsEntriesByContent_data();
  void PairsEntriesByContent();
};

// The rows fix the order of the fields by index: 0 name, 1 home phone, 2 mobile, 3 work phone, 4
// street, 5 town, 6 fax, 7 e-mail, 8 web address. The other tests here change fields by these
// numbers.
void TestCardMerge::ReadsTheFieldsOfServerCards_data() {
  QTest::addColumn<QByteArray>("card");
  QTest::addColumn<QByteArrayList>("fields");
  // The type decides the phone field, not the order: the mobile number comes first in the card but
  // goes to field 2, the home number to field 1. Of the two e-mails the first is taken.
  QTest::newRow("iphone") << kIphone
                          << PaddedFields({"Ann Lee", "555-0002", "+1 (555) 010-0001", "",
                                           "1 Main St", "Springfield", "", "ann@example.com",
                                           "https://ann.example"});
  // The second mobile number, +49 171 9999, has no field and is left out. The street's literal is
  // split after \x9F because a hex escape takes every hex digit that follows, and the "e" would
  // become part of it.
  QTest::newRow("android") << kAndroid
                           << PaddedFields({"J\xC3\xB6rg \xC3\x96lund", "030 1234567",
                                            "+49 170 1234567", "030 7654321",
                                            "Hauptstra\xC3\x9F"
                                            "e 1",
                                            "Berlin", "", "joerg@example.de"});
  // The quoted list "work,voice" makes the number a work phone, and the "tel:" prefix is dropped
  // while the dashes stay. With a type on both numbers, the home and mobile fields stay empty.
  QTest::newRow("nextcloud") << kNextcloud
                             << PaddedFields({"Maria de la Cruz", "", "", "+34-91-555-0100", "", "",
                                              "+34 91 555 0101", "maria@example.es",
                                              "https://example.es/maria"});
  // The home address wins although the work address comes first in the card.
  QTest::newRow("radicale") << kRadicale
                            << PaddedFields({"Chidi Okafor", "", "+234 803 000 0000", "",
                                             "12 Allen Ave", "Ikeja", "", "chidi@example.ng"});
  // N holds the family name first, so "Tanaka;Yuki" reads as "Yuki Tanaka". The fourth number,
  // 444, finds no field left and does not spill into the fax.
  QTest::newRow("no fn") << kNoFn << PaddedFields({"Yuki Tanaka", "111", "222", "333"});
  // Neither the name "Cut" nor the number 999 may show up: the fields of the two cards are not
  // mixed.
  QTest::newRow("the card after a cut-off one") << kCutOffFirst << PaddedFields({"Ann"});
  QTest::newRow("refused character first in N")
      << kRefusedInN << PaddedFields({"Ann Lee", "", "", "", "", "", "", "a@b.c"});
  // A record line in the book parts its fields with * and ends with #, so neither can stand in a
  // value. The \n in the e-mail is the card's escape for a line break, and it becomes a blank as
  // well.
  QTest::newRow("refused characters become blanks")
      << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:  A*B#C  \r\nNOTE:x\r\nEMAIL:a\\nb\r\n"
                    "END:VCARD\r\n")
      << PaddedFields({"A B C", "", "", "", "", "", "", "a b"});
}

// The reason FieldsOfCard gives is printed when a card is refused, so a failing row says what the
// reader did not accept.
void TestCardMerge::ReadsTheFieldsOfServerCards() {
  QFETCH(QByteArray, card);
  QFETCH(QByteArrayList, fields);
  QString why;
  const std::optional<TRecordFields> read = FieldsOfCard(card, &why);
  QVERIFY2(read, qPrintable(why));
  QCOMPARE(FieldList(*read), fields);
}

// The second column is a part of the reason, not its whole text, so the wording around it may
// change.
void TestCardMerge::RefusesTextWithoutAReadableCard_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("why");
  QTest::newRow("empty") << QByteArray() << "empty";
  QTest::newRow("not a card") << QByteArray("<html>404</html>") << "BEGIN:VCARD";
  // The name is there, but without END:VCARD the card does not count as complete, and half a card
  // must not be read as an entry.
  QTest::newRow("cut off") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n") << "cut off";
  QTest::newRow("no name") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n")
                           << "no name";
  // A complete first card settles the answer: the reader does not go on to Ann's card. This is the
  // counterpart of the cut-off card, which is skipped.
  QTest::newRow("first card without a name")
      << QByteArray("BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n")
      << "no name";
  // Both characters become blanks and trimming leaves nothing, so the entry would have no name.
  QTest::newRow("name of refused characters")
      << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:*#\r\nEND:VCARD\r\n") << "only blanks";
  // A group has an FN and would otherwise be read as a person called "Friends". Version 4.0 marks
  // it with KIND, the 3.0 row below with an X- property.
  QTest::newRow("a 4.0 contact group")
      << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Friends\r\n"
                    "MEMBER:urn:uuid:1\r\nEND:VCARD\r\n")
      << "contact group";
  QTest::newRow("a 3.0 contact group")
      << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"
                    "FN:Friends\r\nEND:VCARD\r\n")
      << "contact group";
}

void TestCardMerge::RefusesTextWithoutAReadableCard() {
  QFETCH(QByteArray, text);
  QFETCH(QString, why);
  QString reason;
  QVERIFY(!FieldsOfCard(text, &reason));
  QVERIFY2(reason.contains(why), qPrintable(reason));
}

void TestCardMerge::UnchangedFieldsKeepTheCardByteForByte_data() {
  QTest::addColumn<QByteArray>("card");
  for (const TNamedCard &card : kCards)
    QTest::newRow(card.Name) << *card.Card;
}

void TestCardMerge::UnchangedFieldsKeepTheCardByteForByte() {
  QFETCH(QByteArray, card);
  // This holds for the LF card too: with nothing changed its line ends stay LF, and the CRs come
  // back only with a change.
  QCOMPARE(MergeIntoCard(card, Read(card)), card);
  // Blanks around the name and refused characters are how the book files them: no change.
  TRecordFields fields = Read(card);
  fields[0] = "  " + fields[0] + " ";
  QCOMPARE(MergeIntoCard(card, fields), card);
}

// The texts in both columns are looked for anywhere in the merged card. A leading line end in a
// text ties it to the start of a line, so "EMAIL" is not found inside "item1.EMAIL".
void TestCardMerge::RewritesOnlyTheChangedLines_data() {
  QTest::addColumn<QByteArray>("card");
  QTest::addColumn<int>("field");
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QByteArrayList>("gone");    // lines no longer in the card
  QTest::addColumn<QByteArrayList>("present"); // lines (or line parts) now in it

  // The group prefix must stay on the line, because the label on the next line belongs to it
  // through "item1".
  QTest::newRow("grouped e-mail replaced, the second kept")
      << kIphone << 7 << QByteArray("new@example.com") << QByteArrayList{"ann@example.com"}
      << QByteArrayList{"\r\nitem1.EMAIL;type=INTERNET;type=pref:new@example.com\r\n"
                        "item1.X-ABLabel:_$!<Other>!$_\r\n",
                        "\r\nEMAIL;type=INTERNET;type=WORK:ann.lee@acme.example\r\n"};
  // An emptied field takes its line away. The mobile number must not move up into the home field
  // when the card is read again.
  QTest::newRow("home phone emptied")
      << kIphone << 1 << QByteArray() << QByteArrayList{"555-0002"}
      << QByteArrayList{"\r\nTEL;type=CELL;type=VOICE;type=pref:+1 (555) 010-0001\r\n"};
  // The card has no fax line to change, so a new one is written with the type that makes it read
  // back as field 6.
  QTest::newRow("fax added in front of END")
      << kIphone << 6 << QByteArray("+1 555 0199") << QByteArrayList{}
      << QByteArrayList{"\r\nUID:8A4F1C2E-1111-2222-3333-444455556666\r\nTEL;TYPE=fax:+1 555 "
                        "0199\r\nEND:VCARD\r\n"};
  // The semicolon in the new street is escaped. Bare, it would end the street's component and push
  // town, region and postcode one place on.
  QTest::newRow("street: only its component")
      << kIphone << 4 << QByteArray("2 Elm St; Apt 3") << QByteArrayList{"1 Main St"}
      << QByteArrayList{"\r\nitem2.ADR;type=HOME;type=pref:;;2 Elm St\\; Apt 3;Springfield;IL;"
                        "62701;USA\r\nitem2.X-ABADR:us\r\n"};
  // The three-word name goes whole into the first part of N, while the two-word names in the rows
  // below are split into family and given name.
  QTest::newRow("name rewrites N as a new card's N")
      << kIphone << 0 << QByteArray("Ann Marie Lee") << QByteArrayList{"N:Lee;Ann;;;"}
      << QByteArrayList{"\r\nN:Ann Marie Lee;;;;\r\nFN:Ann Marie Lee\r\nORG:Acme;\r\n"};
  // The new value is written as plain UTF-8, so the ENCODING parameter has to go with the old
  // value, while CHARSET still holds and stays.
  QTest::newRow("2.1 quoted-printable rewritten as UTF-8")
      << kAndroid << 4
      << QByteArray("Hauptstra\xC3\x9F"
                    "e 2")
      << QByteArrayList{"Hauptstra=C3=9Fe 1"}
      << QByteArrayList{"\r\nADR;HOME;CHARSET=UTF-8:;;Hauptstra\xC3\x9F"
                        "e 2;Berlin;;10115;Deutschland\r\n"};
  QTest::newRow("2.1 name, N split in two")
      << kAndroid << 0 << QByteArray("J\xC3\xB6rg Berg") << QByteArrayList{}
      << QByteArrayList{"\r\nN;CHARSET=UTF-8:Berg;J\xC3\xB6rg;;;\r\n",
                        "\r\nFN;CHARSET=UTF-8:J\xC3\xB6rg Berg\r\n"};
  // The text that must be gone includes the start of the next line, because 1234567 alone also
  // ends the home number, which has to stay.
  QTest::newRow("2.1 second mobile kept")
      << kAndroid << 2 << QByteArray("+49 170 7654321") << QByteArrayList{"1234567\r\nTEL;HOME"}
      << QByteArrayList{"\r\nTEL;CELL:+49 170 7654321\r\n", "\r\nTEL;CELL:+49 171 9999\r\n"};
  // The parameter VALUE=uri stays on the line, so the value must keep its "tel:" prefix to agree
  // with it.
  QTest::newRow("tel: URI stays a URI")
      << kNextcloud << 3 << QByteArray("+34 91 555 0199") << QByteArrayList{"0100"}
      << QByteArrayList{"\r\nTEL;TYPE=\"work,voice\";VALUE=uri:tel:+34 91 555 0199\r\n"};
  QTest::newRow("a comma in a text value escaped")
      << kRadicale << 1 << QByteArray("555 1,2") << QByteArrayList{}
      << QByteArrayList{":555 1\\,2\r\n"};
  // Unlike the phone number in the row above, a web address is no text value, so its comma is
  // written without a backslash.
  QTest::newRow("URL rewritten, parameters kept")
      << kNextcloud << 8 << QByteArray("https://example.es/m, c") << QByteArrayList{}
      << QByteArrayList{"\r\nURL;VALUE=uri:https://example.es/m, c\r\n"};
  // Field 5 came from the home address, so that line must change. The untouched work line gets its
  // CR back too.
  QTest::newRow("LF-only card: home address, the work one kept, CR LF back")
      << kRadicale << 5 << QByteArray("Lagos") << QByteArrayList{"Ikeja"}
      << QByteArrayList{"\r\nADR;TYPE=work:;;5 Marina;Lagos;;;Nigeria\r\nADR;TYPE=home:;;12 "
                        "Allen Ave;Lagos;;;Nigeria\r\n"};
  QTest::newRow("a long value folded")
      << kRadicale << 8 << QByteArray("https://example.ng/").append(QByteArray(80, 'x'))
      << QByteArrayList{}
      << QByteArrayList{"\r\nURL:https://example.ng/" + QByteArray(52, 'x') + "\r\n " +
                        QByteArray(28, 'x') + "\r\nEND:VCARD\r\n"};
  // N alone would give the name back, yet an FN line is added as well, and both must agree on the
  // new name.
  QTest::newRow("name of a card without FN: FN added, N rewritten")
      << kNoFn << 0 << QByteArray("Yuki Sato") << QByteArrayList{"Tanaka"}
      << QByteArrayList{"\r\nN:Sato;Yuki;;;\r\n", "\r\nFN:Yuki Sato\r\nEND:VCARD\r\n"};
}

void TestCardMerge::RewritesOnlyTheChangedLines() {
  QFETCH(QByteArray, card);
  QFETCH(int, field);
  QFETCH(QByteArray, value);
  QFETCH(QByteArrayList, gone);
  QFETCH(QByteArrayList, present);
  TRecordFields fields = Read(card);
  fields[static_cast<std::size_t>(field)] = value;
  const QByteArray merged = MergeIntoCard(card, fields);
  for (const QByteArray &line : gone)
    QVERIFY2(!merged.contains(line), merged.constData());
  for (const QByteArray &line : present)
    QVERIFY2(merged.contains(line), merged.constData());
  // The comparison is with the fields as the book files them, not as typed, since blanks and
  // refused characters are changed on the way.
  QCOMPARE(FieldList(Read(merged)), FieldList(FiledFields(fields)));
  const QString broken = Broken(card, merged);
  QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// A multiget's XML gives a card the server holds with CR LF with LF line ends: the merge puts
// the same bytes back as from the card with its CRs, every line ending in CR LF.
void TestCardMerge::GivesBackTheCrsXmlReadingTookAway_data() {
  QTest::addColumn<QByteArray>("card"); // as the server holds it
  QTest::addColumn<int>("field");
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QByteArray>("expected"); // the merged card, when given
  // The one row with its result written out. The others compare two merges with each other, which
  // alone would not show a mistake made in both.
  QTest::newRow("folded note, a phone changed")
      << Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Zoe\nTEL;TYPE=CELL:1\nNOTE:x\n y\nEND:VCARD\n") << 2
      << QByteArray("2")
      << Crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Zoe\nTEL;TYPE=CELL:2\nNOTE:x\n y\nEND:VCARD\n");
  const std::pair<int, QByteArray> changes[] = {
      {0, "Ann Marie"}, {2, "+1 555 0199"}, {4, "2 Elm St"}, {7, ""}, {8, "https://new.example"}};
  for (const TNamedCard &card : kCards) {
    // The Radicale card is held here with LF ends, so it has no CRs to take away and give back.
    if (!card.Card->contains("\r\n"))
      continue;
    for (const auto &[field, value] : changes) {
      // An unchanged entry returns the card as it came, here with LF ends, and the comparison with
      // the CR LF card would fail. This leaves out the emptied e-mail for cards that have none,
      // such as "no-fn".
      if (Read(*card.Card)[static_cast<std::size_t>(field)] != value) // a change, not the same
        QTest::addRow("%s F%d", card.Name, field) << *card.Card << field << value << QByteArray();
    }
  }
}

void TestCardMerge::GivesBackTheCrsXmlReadingTookAway() {
  QFETCH(QByteArray, card);
  QFETCH(int, field);
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, expected);
  QByteArray fromXml = card;
  fromXml.replace("\r\n", "\n");
  TRecordFields fields = Read(card);
  fields[static_cast<std::size_t>(field)] = value;
  const QByteArray merged = MergeIntoCard(fromXml, fields);
  QCOMPARE(merged, MergeIntoCard(card, fields));
  if (!expected.isEmpty())
    QCOMPARE(merged, expected);
  // Equal counts mean that no LF stands without its CR, on the untouched lines as well as on the
  // written ones.
  QCOMPARE(merged.count("\r\n"), merged.count('\n'));
  QCOMPARE(FieldList(Read(merged)), FieldList(FiledFields(fields)));
  // The card with its CRs is passed, not the one from XML: folded blocks such as the iPhone's
  // photo are compared with the line ends inside them.
  const QString broken = Broken(card, merged);
  QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void TestCardMerge::RoundTripsEveryChangeOfEveryField_data() {
  QTest::addColumn<QByteArray>("card");
  QTest::addColumn<int>("field");
  QTest::addColumn<QByteArray>("value");
  // Each value aims at one hazard: separators and escapes, characters of two to four bytes, outer
  // blanks, a text of 162 octets to fold, a URI prefix, line breaks with the book's refused
  // characters, bytes that are not UTF-8, and text that looks like quoted-printable.
  const QByteArray values[] = {
      "",
      "plain",
      "semi; colon, comma \\ backslash",
      "\xC3\x96lund \xE2\x82\xAC \xF0\x9F\x98\x80",
      "  blanks around  ",
      QByteArray(120, 'w') + "\xC3\xA9" + QByteArray(40, 'v'),
      "tel:+1 555",
      "line\r\nbreak*star#hash",
      "latin-1 \xE9t\xE9",
      "=3D soft=",
  };
  for (const TNamedCard &card : kCards) {
    for (int field = 0; field < kel::kFieldCount; ++field) {
      for (std::size_t v = 0; v < std::size(values); ++v) {
        if (field == 0 && values[v].trimmed().isEmpty())
          continue; // an entry always has a name
        // The row carries the value's index instead of its text, since some values are long or
        // hold line breaks and invalid bytes.
        QTest::addRow("%s F%d value %zu", card.Name, field, v) << *card.Card << field << values[v];
      }
    }
  }
}

void TestCardMerge::RoundTripsEveryChangeOfEveryField() {
  QFETCH(QByteArray, card);
  QFETCH(int, field);
  QFETCH(QByteArray, value);
  TRecordFields fields = Read(card);
  fields[static_cast<std::size_t>(field)] = value;
  const QByteArray merged = MergeIntoCard(card, fields);
  // Read is not used here, because it would end the program. This way an unreadable result fails
  // its own row and shows the card.
  const std::optional<TRecordFields> read = FieldsOfCard(merged);
  QVERIFY2(read, merged.constData());
  QCOMPARE(FieldList(*read), FieldList(FiledFields(fields)));
  const QString broken = Broken(card, merged);
  QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void TestCardMerge::RoundTripsRandomChanges_data() {
  QTest::addColumn<QByteArray>("card");
  for (const TNamedCard &card : kCards)
    QTest::newRow(card.Name) << *card.Card;
}

void TestCardMerge::RoundTripsRandomChanges() {
  QFETCH(QByteArray, card);
  const QByteArray pieces[] = {"",
                               "a",
                               "Ann",
                               "+1 555",
                               "x; y",
                               "\xC3\xA9",
                               " ",
                               ",",
                               "\\",
                               "www.example.com",
                               QByteArray(50, 'z')};
  // The fixed seed makes every run take the same steps, so a failure can be repeated. The numbers
  // are cut down with % because the generator's output is set by the C++ standard, while that of
  // the library's distributions is not.
  std::mt19937 random(20241217);
  QByteArray agreed = card;
  for (int step = 0; step < 300; ++step) {
    TRecordFields fields = Read(agreed);
    // One to four changes a step. The same field may be drawn twice, and then the last value
    // counts.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      const auto field = static_cast<std::size_t>(random() % kel::kFieldCount);
      QByteArray value;
      // Zero to two pieces are joined. With zero the value stays empty, so steps also remove lines
      // that later steps have to add again.
      for (int p = static_cast<int>(random() % 3); p > 0; --p)
        value += pieces[random() % std::size(pieces)];
      fields[field] = value;
    }
    // An entry needs a name, and a drawn one may be empty or all blanks, which would make the
    // merged card unreadable.
    if (fields[0].trimmed().isEmpty())
      fields[0] = "Named";
    const QByteArray merged = MergeIntoCard(agreed, fields);
    const std::optional<TRecordFields> read = FieldsOfCard(merged);
    QVERIFY2(read, merged.constData());
    QCOMPARE(FieldList(*read), FieldList(FiledFields(fields)));
    const QString broken = Broken(agreed, merged);
    QVERIFY2(broken.isEmpty(), qPrintable(broken + "\n" + merged));
    agreed = merged; // the next change starts from the card just agreed
  }
}

void TestCardMerge::MakesNewCards() {
  const TRecordFields fields =
      Fields({"Ann Lee", "1", "2", "3", "Street; 1", "Town", "4", "a@b.c", "https://x"});
  // The UID is given by the caller and stands in front of the name, as the next check expects. The
  // street's semicolon tests the escaping in a new card.
  const QByteArray card = kel::NewCard(fields, QStringLiteral("abc-123"));
  QVERIFY(card.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:abc-123\r\nFN:Ann Lee\r\n"));
  QVERIFY(card.endsWith("END:VCARD\r\n"));
  QCOMPARE(kel::UidOfCard(card), QStringLiteral("abc-123"));
  QCOMPARE(FieldList(Read(card)), FieldList(fields));
  // A new card merges like any other.
  TRecordFields changed = fields;
  changed[7] = "";
  // The values are already in the form in which the book files them, so they are compared without
  // FiledFields.
  QCOMPARE(FieldList(Read(MergeIntoCard(card, changed))), FieldList(changed));
  // An agreed card that cannot be read gives a new card with its UID.
  const QByteArray unreadable = "BEGIN:VCARD\r\nUID:u-1\r\nFN:Cut";
  // The old text has no END:VCARD, so there are no lines to keep. The UID is still taken from it,
  // and the card written anew stays the same contact.
  const QByteArray remade = MergeIntoCard(unreadable, fields);
  QCOMPARE(kel::UidOfCard(remade), QStringLiteral("u-1"));
  QCOMPARE(FieldList(Read(remade)), FieldList(fields));
}

void TestCardMerge::GivesUidsAndTheirFileNames() {
  QCOMPARE(kel::UidOfCard(kIphone), QStringLiteral("8A4F1C2E-1111-2222-3333-444455556666"));
  QCOMPARE(kel::UidOfCard(kRadicale), QStringLiteral("radicale-7"));
  // A card without a UID gives an empty text, not a made-up one.
  QCOMPARE(kel::UidOfCard(kNoFn), QString());
  // The blanks around the value are dropped and the escaped comma is undone.
  QCOMPARE(kel::UidOfCard("BEGIN:VCARD\r\nUID: a\\,b \r\nEND:VCARD\r\n"), QStringLiteral("a,b"));
  const QString uid = kel::NewUid();
  // Lower case hex digits in groups of 8, 4, 4, 4 and 12. Such a UID needs no escaping, so its
  // file name is the UID with ".vcf" added.
  QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
               .match(uid)
               .hasMatch(),
           qPrintable(uid));
  QVERIFY(kel::NewUid() != uid);
  QCOMPARE(kel::HrefNameOfUid(uid), uid + QStringLiteral(".vcf"));
  // Letters, digits, "_", "." and "-" stay, and all else here becomes the percent form of its
  // UTF-8 bytes, so é gives %C3%A9. The slash must be escaped, or it would start a new path
  // segment.
  QCOMPARE(kel::HrefNameOfUid(QStringLiteral("a b/c~\u00e9_.-Z9")),
           QStringLiteral("a%20b%2Fc%7E%C3%A9_.-Z9.vcf"));
}

void TestCardMerge::PairsEntriesByContent_data() {
  QTest::addColumn<QByteArrayList>("a");
  QTest::addColumn<QByteArrayList>("b");
  QTest::addColumn<bool>("same");
  const QByteArrayList ann{"Ann Lee", "+1 (555) 010", "",         "555-0002", "Main St", "Town",
                           "",        "a@b.c",        "https://x"};
  QTest::newRow("identical") << ann << ann << true;
  QTest::newRow("both empty") << QByteArrayList{} << QByteArrayList{} << true;
  QByteArrayList blanks = ann;
  blanks[0] = " Ann Lee  ";
  blanks[4] = "Main St ";
  QTest::newRow("blanks around") << ann << blanks << true;
  // Both spellings come down to the same digits: +1555010 for the first number and 5550002 for the
  // second.
  QByteArrayList phones = ann;
  phones[1] = "+1 555 010";
  phones[3] = "555 00 02";
  QTest::newRow("phones by digits") << ann << phones << true;
  // The digits are the same, but +1555010 and 1555010 are not taken as one number.
  QByteArrayList noPlus = ann;
  noPlus[1] = "1 555 010";
  QTest::newRow("a leading plus counts") << ann << noPlus << false;
  QByteArrayList lower = ann;
  lower[0] = "ann lee";
  QTest::newRow("name case counts") << ann << lower << false;
  QByteArrayList inner = ann;
  inner[0] = "Ann  Lee";
  QTest::newRow("blanks inside count") << ann << inner << false;
  QByteArrayList street = ann;
  street[4] = "Main St 2";
  QTest::newRow("street differs") << ann << street << false;
  QByteArrayList emptied = ann;
  emptied[8] = "";
  QTest::newRow("empty against a value") << ann << emptied << false;
  // A number counts by its digits, and "-" has none, so it equals the empty fax of the other
  // entry.
  QByteArrayList faxDigits = ann;
  faxDigits[6] = "-";
  QTest::newRow("a fax without digits equals none") << ann << faxDigits << true;
}

void TestCardMerge::PairsEntriesByContent() {
  QFETCH(QByteArrayList, a);
  QFETCH(QByteArrayList, b);
  QFETCH(bool, same);
  // Compared both ways round, since the answer must not depend on which entry is given first.
  QCOMPARE(kel::SameEntry(Fields(a), Fields(b)), same);
  QCOMPARE(kel::SameEntry(Fields(b), Fields(a)), same);
}

// Needs no display: the program runs with a QCoreApplication. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCardMerge)
#include "tst_card_merge.moc"
