// Tests of the record book: the file form (reading and writing lines), marker lookup, section
// keys, record lines, the line operations and the failures of loading and saving.

#include "book/line_scan.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "core/checked_writer.h"
#include "core/raised_error.h"
#include "tests/support/book_maker.h"
#include "tests/support/fail_device.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <optional>
#include <random>
#include <sys/resource.h>

using kel::IsRecordLine;
using kel::MakeRecordLine;
using kel::ParseLines;
using kel::ReadRecordLine;
using kel::SectionKey;
using kel::Serialize;
using kel::TRecordBook;
using kel::TRecordFields;
using kel::test::TFailDevice;

using namespace kel::test;

namespace {

// The book template written out by hand, independent of the code that generates it.
QByteArrayList TemplateByHand() {
  const QByteArray letters = "abcdefghjklmnopqrstuvwxyz"; // no i
  QByteArrayList lines;
  for (const char *run : {"", "1", "2"})
    for (char letter : letters)
      lines << QByteArray("1") + letter + run;
  lines << "1010105";
  return lines;
}

// The lines of a file's bytes by the read rules, read byte by byte: the reference the book's
// walks over the file's bytes are checked against.
QByteArrayList LinesByHand(const QByteArray &bytes) {
  QByteArrayList lines;
  QByteArray line;
  bool open = false;
  for (qsizetype i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines << line;
      line.clear();
      open = false;
      i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    } else {
      line += c;
      open = true;
      ++i;
    }
  }
  if (open)
    lines << line;
  return lines;
}

QByteArray FileForm(const QByteArrayList &lines) {
  QByteArray bytes;
  for (const QByteArray &line : lines)
    bytes += line + "\r\n";
  return bytes;
}

} // namespace

class TestRecordBook : public QObject {
  Q_OBJECT

private slots:
  void readRules_data();
  void readRules();
  void bookWithNulKeepsEveryByte();
  void walksAgreeWithLineByLine_data();
  void walksAgreeWithLineByLine();
  void sectionEnd_data();
  void sectionEnd();
  void writeRules_data();
  void writeRules();
  void saveReplacesOldFile();
  void findLine_data();
  void findLine();
  void sectionKey_data();
  void sectionKey();
  void recordLine_data();
  void recordLine();
  void readShortRecordLine_data();
  void readShortRecordLine();
  void filingIntoTemplate();
  void insertsIntoLongTexts();
  void filingLettersWithoutMarker();
  void changeCycleThroughFile();
  void deleteLine();
  void copiesAreIndependent();
  void changesAgreeWithPlainList_data();
  void changesAgreeWithPlainList();
  void appendTemplate();
  void lineOutOfRange_data();
  void lineOutOfRange();
  void loadFailureKeepsLines_data();
  void loadFailureKeepsLines();
  void saveFailureLeavesFilesAlone_data();
  void saveFailureLeavesFilesAlone();
  void failingWrite_data();
  void failingWrite();
  void operationsTouchOnlyTheirLines();
  void starterBookIsTemplate();
};

void TestRecordBook::readRules_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArrayList>("lines");

  QTest::newRow("CR LF") << QByteArray("1a\r\n3*Ann*#\r\n1b\r\n")
                         << QByteArrayList{"1a", "3*Ann*#", "1b"};
  QTest::newRow("LF") << QByteArray("1a\n3*Ann*#\n1b\n") << QByteArrayList{"1a", "3*Ann*#", "1b"};
  QTest::newRow("CR") << QByteArray("1a\r3*Ann*#\r1b\r") << QByteArrayList{"1a", "3*Ann*#", "1b"};
  QTest::newRow("mixed") << QByteArray("1a\r\n3*A*#\n3*B*#\r1b")
                         << QByteArrayList{"1a", "3*A*#", "3*B*#", "1b"};
  QTest::newRow("CR CR LF is two line ends")
      << QByteArray("1a\r\r\n1b\r\n") << QByteArrayList{"1a", "", "1b"};
  QTest::newRow("LF CR is two line ends")
      << QByteArray("1a\n\r1b") << QByteArrayList{"1a", "", "1b"};
  QTest::newRow("empty lines inside")
      << QByteArray("1a\r\n\r\n\n3*A*#\r\n") << QByteArrayList{"1a", "", "", "3*A*#"};
  QTest::newRow("last line without line end")
      << QByteArray("1a\r\n1b") << QByteArrayList{"1a", "1b"};
  QTest::newRow("single line without line end")
      << QByteArray("1010105") << QByteArrayList{"1010105"};
  QTest::newRow("line end at the very end adds no line")
      << QByteArray("1a\r\n") << QByteArrayList{"1a"};
  QTest::newRow("only a line end") << QByteArray("\r\n") << QByteArrayList{""};
  QTest::newRow("two LF") << QByteArray("\n\n") << QByteArrayList{"", ""};
  QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
  // A NUL is an ordinary byte of its line: nothing after it is lost.
  QTest::newRow("NUL ends no text") << QByteArray("1a\r\n1b\0\r\n1c\r\n", 13)
                                    << QByteArrayList{"1a", QByteArray("1b\0", 3), "1c"};
  QTest::newRow("NUL inside a line") << QByteArray("1a\r\n3*An\0n*#\r\n1b\r\n", 18)
                                     << QByteArrayList{"1a", QByteArray("3*An\0n*#", 8), "1b"};
  QTest::newRow("NUL first") << QByteArray("\0"
                                           "1a\r\n",
                                           5)
                             << QByteArrayList{QByteArray("\0"
                                                          "1a",
                                                          3)};
  QTest::newRow("NUL between CR and LF")
      << QByteArray("1a\r\0\n1b", 7) << QByteArrayList{"1a", QByteArray(1, '\0'), "1b"};
  QTest::newRow("only NULs") << QByteArray(3, '\0') << QByteArrayList{QByteArray(3, '\0')};
  QTest::newRow("bytes kept as they are")
      << QByteArray("3*Jos\xe9*\xff\xfe\x80*#\r\n3*\xc3\xa9t\xc3\xa9*\t x *#\r\n")
      << QByteArrayList{"3*Jos\xe9*\xff\xfe\x80*#", "3*\xc3\xa9t\xc3\xa9*\t x *#"};
  QTest::newRow("BOM is an ordinary byte run") << QByteArray("\xef\xbb\xbf"
                                                             "1a\r\n")
                                               << QByteArrayList{"\xef\xbb\xbf"
                                                                 "1a"};

  // Large files are read in pieces: line ends, NULs and lines that fall on a power-of-two
  // offset (where a piece would end) read as anywhere else.
  for (int power : {12, 14, 16, 18, 20}) {
    const qsizetype at = qsizetype(1) << power;
    const QByteArray before = "3*" + QByteArray(at - 3, 'x'); // ends at at - 2
    const QByteArray upTo = before + "y";                     // ends at at - 1
    QTest::addRow("CR LF across 2^%d", power) << before + "\r\n1b\r\n"
                                              << QByteArrayList{before, "1b"};
    QTest::addRow("CR, CR across 2^%d", power)
        << before + "\r\r1b" << QByteArrayList{before, "", "1b"};
    QTest::addRow("CR, text across 2^%d", power) << before + "\r1b\n"
                                                 << QByteArrayList{before, "1b"};
    QTest::addRow("CR, NUL across 2^%d", power)
        << before + QByteArray("\r\0\n1c", 5) << QByteArrayList{before, QByteArray(1, '\0'), "1c"};
    QTest::addRow("CR LF at 2^%d", power) << upTo + "\r\n1b" << QByteArrayList{upTo, "1b"};
    QTest::addRow("NUL at 2^%d", power) << upTo + QByteArray("\0"
                                                             "1c\r\n",
                                                             5)
                                        << QByteArrayList{upTo + QByteArray("\0"
                                                                            "1c",
                                                                            3)};
    QTest::addRow("line across 2^%d", power)
        << "1a\r\n" + before + "zzzz\n1b" << QByteArrayList{"1a", before + "zzzz", "1b"};
  }
}

void TestRecordBook::readRules() {
  QFETCH(QByteArray, bytes);
  QFETCH(QByteArrayList, lines);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QVERIFY(WriteBytes(path, bytes));

  TRecordBook book;
  book.SetLines({"old line"});
  book.LoadBook(path);
  QCOMPARE(book.Count(), lines.size());

  // Saved again (before and after every line has been looked at), the same lines come out
  // with CR LF after each one.
  QByteArray expected;
  for (const QByteArray &line : lines)
    expected += line + "\r\n";
  const QString saved = dir.filePath("Saved.txt");
  book.SaveBook(saved);
  QCOMPARE(ReadBytes(saved), expected);
  QCOMPARE(book.Lines(), lines);
  book.SaveBook(saved);
  QCOMPARE(ReadBytes(saved), expected);
}

void TestRecordBook::bookWithNulKeepsEveryByte() {
  // A NUL once ended the text, so a book written back lost everything after it. A NUL is an
  // ordinary byte of its line: no byte of the book is lost.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  const QByteArray bob("3*Bo\0b*555 0101*******#", 23);
  const QByteArray bytes =
      "1a\r\n3*Ann*#\r\n1b\r\n" + bob + "\r\n3*Bea*#\r\n1c\r\n3*Cy*#\r\n1010105\r\n";
  QVERIFY(WriteBytes(path, bytes));

  TRecordBook book;
  book.LoadBook(path);
  QCOMPARE(book.Count(), 8);
  const int b = book.FindLine("1b");
  QCOMPARE(b, 2);
  QCOMPARE(book.Line(b + 1), bob);
  QCOMPARE(ReadRecordLine(book.Line(b + 1))[0], QByteArray("Bo\0b", 4));
  QCOMPARE(book.SectionEnd(b + 1), 5);
  QCOMPARE(book.FindLine("1c"), 5);
  QCOMPARE(book.Line(7), QByteArray("1010105"));

  // Written back unchanged (as a search did), the file is byte for byte the same.
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), bytes);

  // A record filed behind the NUL goes where it belongs; every other byte stays.
  book.LoadBook(path);
  book.InsertRecord("1c", "3*Cid*#");
  book.SaveBook(path);
  QByteArray expected = bytes;
  expected.replace("1c\r\n", "1c\r\n3*Cid*#\r\n");
  QCOMPARE(ReadBytes(path), expected);
}

void TestRecordBook::walksAgreeWithLineByLine_data() {
  QTest::addColumn<unsigned>("seed");
  QTest::addColumn<int>("build"); // the walks' build: for every processor, AVX2, AVX-512BW
  const char *const names[] = {"baseline", "AVX2", "AVX-512BW"};
  for (int build = 0; build < 3; ++build) {
    for (unsigned seed = 1; seed <= 60; ++seed)
      QTest::addRow("seed %u, %s build", seed, names[build]) << seed << build;
  }
}

void TestRecordBook::walksAgreeWithLineByLine() {
  // Random files, dense or sparse in line ends of every kind, with NULs and markers: counting,
  // finding, walking and saving over the file's bytes agree with reading it byte by byte.
  QFETCH(unsigned, seed);
  QFETCH(int, build);
  if (build >= kel::scan::Builds())
    QSKIP("this processor does not run that build of the walks");
  kel::scan::UseBuild(build);
  const auto restore = qScopeGuard([] { kel::scan::UseBuild(-1); });
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const QByteArray others("1aA3x\0", 6);
  QByteArray bytes;
  const int length = below(5) == 0 ? below(5000) : below(400);
  if (seed % 3 == 0) { // mostly the written form, with a stray line end here and there
    while (bytes.size() < length) {
      const int size = below(8) == 0 ? 0 : below(90);
      for (int k = 0; k < size; ++k)
        bytes += others[below(others.size())];
      bytes += below(20) == 0 ? (below(2) ? "\n" : "\r") : "\r\n";
    }
    if (below(2))
      bytes += "1z";
  } else {
    const int density = seed % 3 == 1 ? 3 : 30;
    for (int k = 0; k < length; ++k)
      bytes += below(density) == 0 ? (below(2) ? '\r' : '\n') : others[below(others.size())];
  }
  const QByteArrayList model = LinesByHand(bytes);
  QCOMPARE(ParseLines(bytes), model);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QVERIFY(WriteBytes(path, bytes));
  const int count = static_cast<int>(model.size());

  // Saved before any line was looked at.
  TRecordBook book;
  book.LoadBook(path);
  book.SaveBook(dir.filePath("Saved.txt"));
  QCOMPARE(ReadBytes(dir.filePath("Saved.txt")), FileForm(model));

  // Walks from every line, before the book is counted.
  book.LoadBook(path);
  for (int from = count + 1; from >= 0; --from) {
    int end = from;
    while (end < count && !model[end].startsWith('1'))
      ++end;
    QCOMPARE(book.SectionEnd(from), std::min(end, count));
    QCOMPARE(book.HasLine(from), from < count);
  }
  QCOMPARE(book.Count(), count);

  book.LoadBook(path);
  for (const QByteArray &key : QByteArrayList{"1", "1a", "1A1", "a", "", "3x", "x", "1aa",
                                              QByteArray(1, '\0'), "\r", "1\n"}) {
    int expected = -1;
    for (int i = 0; i < count && expected < 0; ++i) {
      if (model[i].toLower() == key.toLower())
        expected = i;
    }
    QCOMPARE(book.FindLine(key), expected);
  }
  for (int i = 0; i < count; ++i)
    QCOMPARE(book.Line(i), model[i]);
  for (int k = 0; k < 50 && count > 0; ++k) {
    const int i = below(count);
    QCOMPARE(book.Line(i), model[i]);
  }
  QCOMPARE(RaisedText([&] { book.Line(count); }),
           QString("List index out of bounds (%1)").arg(count));
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), FileForm(model));
}

void TestRecordBook::sectionEnd_data() {
  QTest::addColumn<QByteArrayList>("lines");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("end");

  const QByteArrayList book{"3*I*#", "1a", "3*A*#", "", "x", "3*B*#", "1b", "3*C*#"};
  QTest::newRow("front of the book") << book << 0 << 1;
  QTest::newRow("on a marker") << book << 1 << 1;
  QTest::newRow("after a marker, past other lines") << book << 2 << 6;
  QTest::newRow("last section not closed") << book << 7 << 8;
  QTest::newRow("at the end") << book << 8 << 8;
  QTest::newRow("past the end") << book << 20 << 8;
  QTest::newRow("empty book") << QByteArrayList{} << 0 << 0;
  QTest::newRow("end line") << TemplateByHand() << 75 << 75;
}

void TestRecordBook::sectionEnd() {
  QFETCH(QByteArrayList, lines);
  QFETCH(int, from);
  QFETCH(int, end);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QVERIFY(WriteBytes(path, FileForm(lines)));

  TRecordBook set;
  set.SetLines(lines);
  QCOMPARE(set.SectionEnd(from), end);
  TRecordBook loaded;
  loaded.LoadBook(path);
  QCOMPARE(loaded.SectionEnd(from), end);
  QCOMPARE(RaisedText([&] { loaded.SectionEnd(-1); }), QString("List index out of bounds (-1)"));
}

void TestRecordBook::writeRules_data() {
  QTest::addColumn<QByteArrayList>("lines");
  QTest::addColumn<QByteArray>("bytes");

  QTest::newRow("empty book gives an empty file") << QByteArrayList{} << QByteArray();
  QTest::newRow("one empty line") << QByteArrayList{""} << QByteArray("\r\n");
  QTest::newRow("CR LF after every line, the last too")
      << QByteArrayList{"1a", "3*Ann Lee*555 0101********#", "1010105"}
      << QByteArray("1a\r\n3*Ann Lee*555 0101********#\r\n1010105\r\n");
  QTest::newRow("no BOM before non-ASCII text")
      << QByteArrayList{"3*\xc3\x89mile*#"} << QByteArray("3*\xc3\x89mile*#\r\n");
  QTest::newRow("bytes not valid UTF-8 unchanged")
      << QByteArrayList{"3*Jos\xe9*#", "\xff\xfe\x80\xc3", "3*\xed\xa0\x80*#"}
      << QByteArray("3*Jos\xe9*#\r\n\xff\xfe\x80\xc3\r\n3*\xed\xa0\x80*#\r\n");
  QTest::newRow("blanks and tabs kept")
      << QByteArrayList{"  3*a *#\t", " "} << QByteArray("  3*a *#\t\r\n \r\n");

  // Large books are written in pieces: lines of every length up to 1 500 bytes, and lines
  // longer than any piece, come out whole.
  QByteArrayList lines;
  QByteArray bytes;
  for (int length = 0; length <= 1500; ++length) {
    const QByteArray line = "3*" + QByteArray(length, static_cast<char>('a' + length % 26)) + "*#";
    lines << line;
    bytes += line + "\r\n";
  }
  QTest::newRow("lines of every length") << lines << bytes;
  const QByteArray huge = "3*" + QByteArray(3 * 1024 * 1024 + 5, 'h') + "*#";
  QTest::newRow("lines of 3 MB") << QByteArrayList{"1a", huge, huge, "1b"}
                                 << QByteArray("1a\r\n" + huge + "\r\n" + huge + "\r\n1b\r\n");
}

void TestRecordBook::writeRules() {
  QFETCH(QByteArrayList, lines);
  QFETCH(QByteArray, bytes);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");

  TRecordBook book;
  book.SetLines(lines);
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), bytes);
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Book.txt"});

  TRecordBook again;
  again.LoadBook(path);
  QCOMPARE(again.Lines(), lines);
}

void TestRecordBook::saveReplacesOldFile() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QVERIFY(WriteBytes(path, QByteArray(5000, 'x') + "\r\n1a\r\n"));

  TRecordBook book;
  book.SetLines({"1b"});
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), QByteArray("1b\r\n"));

  book.Clear();
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), QByteArray());
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Book.txt"});
}

void TestRecordBook::findLine_data() {
  QTest::addColumn<QByteArrayList>("lines");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("index");

  const QByteArrayList book{"1a", "3*Ann*#", "1m", "1m1", "1M1", "", "1Zz", "1\xc9", "1\xc3\x89"};
  QTest::newRow("exact") << book << QByteArray("1m") << 2;
  QTest::newRow("typed in capitals") << book << QByteArray("1A") << 0;
  QTest::newRow("whole line, not a prefix") << book << QByteArray("1m1") << 3;
  QTest::newRow("first of duplicates") << book << QByteArray("1M1") << 3;
  QTest::newRow("capital marker in the book")
      << QByteArrayList{"3*x*#", "1A", "1a"} << QByteArray("1a") << 1;
  QTest::newRow("mixed case both sides") << book << QByteArray("1zZ") << 6;
  QTest::newRow("prefix of a line is no match") << book << QByteArray("1") << -1;
  QTest::newRow("longer than every line") << book << QByteArray("1a1") << -1;
  QTest::newRow("record line") << book << QByteArray("3*ANN*#") << 1;
  QTest::newRow("empty text finds an empty line") << book << QByteArray() << 5;
  QTest::newRow("Latin-1 letters not folded") << book << QByteArray("1\xe9") << -1;
  QTest::newRow("UTF-8 letters not folded") << book << QByteArray("1\xc3\xa9") << -1;
  QTest::newRow("non-ASCII byte equal") << book << QByteArray("1\xc3\x89") << 8;
  QTest::newRow("bytes beside A-Z not folded")
      << QByteArrayList{"1@", "1["} << QByteArray("1`") << -1;
  QTest::newRow("missing") << book << QByteArray("1i") << -1;
  QTest::newRow("empty book") << QByteArrayList{} << QByteArray("1a") << -1;
}

void TestRecordBook::findLine() {
  QFETCH(QByteArrayList, lines);
  QFETCH(QByteArray, text);
  QFETCH(int, index);
  TRecordBook book;
  book.SetLines(lines);
  QCOMPARE(book.FindLine(text), index);
}

void TestRecordBook::sectionKey_data() {
  QTest::addColumn<QByteArray>("kind");
  QTest::addColumn<QByteArray>("title");
  QTest::addColumn<QByteArray>("place"); // the marker, "front" or "refused"

  const QByteArray address = kel::kAddressKind;
  const QByteArray note = kel::kNoteKind;
  const QByteArray front = "front";
  const QByteArray refused = "refused";
  QTest::newRow("address, capital") << address << QByteArray("Ann Lee") << QByteArray("1a");
  QTest::newRow("address, small") << address << QByteArray("adam") << QByteArray("1a");
  QTest::newRow("address, Z") << address << QByteArray("Zed") << QByteArray("1z");
  QTest::newRow("address, z") << address << QByteArray("zed") << QByteArray("1z");
  QTest::newRow("address, I") << address << QByteArray("Ivan") << QByteArray("1i");
  QTest::newRow("address, one letter") << address << QByteArray("Q") << QByteArray("1q");
  QTest::newRow("note, capital") << note << QByteArray("Meeting") << QByteArray("1m1");
  QTest::newRow("note, small a") << note << QByteArray("a") << QByteArray("1a1");
  QTest::newRow("note, i") << note << QByteArray("idea") << QByteArray("1i1");
  // Leading blanks are passed over; the name itself keeps them.
  QTest::newRow("space first") << address << QByteArray(" Ann") << QByteArray("1a");
  QTest::newRow("tab first") << note << QByteArray("\tAnn") << QByteArray("1a1");
  QTest::newRow("no-break space first (UTF-8)") << address
                                                << QByteArray("\xc2\xa0"
                                                              "Ann")
                                                << QByteArray("1a");
  // Latin letters with a diacritic and ligatures: their base letter.
  QTest::newRow("Ölund") << address << QByteArray("\xc3\x96lund") << QByteArray("1o");
  QTest::newRow("Ölund, note") << note << QByteArray("\xc3\x96lund") << QByteArray("1o1");
  QTest::newRow("Ölund in Latin-1 bytes") << address << QByteArray("\xd6lund") << QByteArray("1o");
  QTest::newRow("Łukasz") << address << QByteArray("\xc5\x81ukasz") << QByteArray("1l");
  QTest::newRow("Ærø") << address << QByteArray("\xc3\x86r\xc3\xb8") << QByteArray("1a");
  QTest::newRow("Ðan") << address
                       << QByteArray("\xc3\x90"
                                     "an")
                       << QByteArray("1d");
  QTest::newRow("Þór, note") << note << QByteArray("\xc3\x9e\xc3\xb3r") << QByteArray("1t1");
  QTest::newRow("ﬁsh (ligature)") << address << QByteArray("\xef\xac\x81sh") << QByteArray("1f");
  QTest::newRow("UTF-8 accented letter")
      << address << QByteArray("\xc3\x89mile") << QByteArray("1e");
  QTest::newRow("Latin-1 accented letter") << note << QByteArray("\xe9t\xe9") << QByteArray("1e1");
  QTest::newRow("Latin-1 ÿ") << address << QByteArray("\xff") << QByteArray("1y");
  QTest::newRow("Ïda: base letter i") << address
                                      << QByteArray("\xc3\x8f"
                                                    "da")
                                      << QByteArray("1i");
  // Any other first character: the front of the book.
  QTest::newRow("Иван") << address << QByteArray("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd") << front;
  QTest::newRow("Иван, note") << note << QByteArray("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd") << front;
  QTest::newRow("王") << address << QByteArray("\xe7\x8e\x8b") << front;
  QTest::newRow("007") << address << QByteArray("007") << front;
  QTest::newRow("#x") << note << QByteArray("#x") << front;
  QTest::newRow("digit") << address << QByteArray("42nd Street") << front;
  QTest::newRow("digit, note") << note << QByteArray("1a") << front;
  QTest::newRow("sign") << address << QByteArray("-Ann") << front;
  QTest::newRow("byte before A") << address << QByteArray("@home") << front;
  QTest::newRow("byte after Z") << address << QByteArray("[x]") << front;
  QTest::newRow("byte before a") << address << QByteArray("`x") << front;
  QTest::newRow("byte after z") << note << QByteArray("{x}") << front;
  QTest::newRow("blank, then a digit") << address << QByteArray("  7 Dwarfs") << front;
  // Nothing to file by.
  QTest::newRow("empty title") << address << QByteArray() << refused;
  QTest::newRow("empty title, note") << note << QByteArray() << refused;
  QTest::newRow("blanks only") << address << QByteArray("   ") << refused;
  QTest::newRow("tab and spaces only, note") << note << QByteArray(" \t ") << refused;
}

// Where SectionKey files each title, and where InsertRecord then puts the record in a book made
// from the template: right after the marker, or at line 0 for the front and the letter i.
void TestRecordBook::sectionKey() {
  QFETCH(QByteArray, kind);
  QFETCH(QByteArray, title);
  QFETCH(QByteArray, place);
  const kel::TSectionKey key = SectionKey(kind, title);
  switch (key.Place) {
  case kel::TFilingPlace::fpRefused:
    QCOMPARE(QByteArray("refused"), place);
    QVERIFY(key.Marker.isEmpty());
    return;
  case kel::TFilingPlace::fpFront:
    QCOMPARE(QByteArray("front"), place);
    QVERIFY(key.Marker.isEmpty());
    break;
  case kel::TFilingPlace::fpSection:
    QCOMPARE(key.Marker, place);
    break;
  }
  const QByteArrayList lines = TemplateByHand();
  const int expected = place == "front" ? 0 : static_cast<int>(lines.indexOf(place)) + 1;
  TRecordBook book;
  book.SetLines(lines);
  const QByteArray record = MakeRecordLine(Fields({title}));
  QCOMPARE(book.SectionStart(key), expected);
  QCOMPARE(book.InsertRecord(key, record), expected);
  QCOMPARE(book.Line(expected), record);
  QCOMPARE(book.Count(), static_cast<int>(lines.size()) + 1);
  QCOMPARE(ReadRecordLine(book.Line(expected))[0], title);
}

void TestRecordBook::recordLine_data() {
  QTest::addColumn<QByteArrayList>("fields");
  QTest::addColumn<QByteArray>("line");

  QTest::newRow("address entry, two fields")
      << QByteArrayList{"Ann Lee", "555 0101"} << QByteArray("3*Ann Lee*555 0101********#");
  QTest::newRow("note") << QByteArrayList{"Meeting", "5.3.2006", "09:30", "Room 4"}
                        << QByteArray("3*Meeting*5.3.2006*09:30*Room 4******#");
  QTest::newRow("all empty") << QByteArrayList{} << QByteArray("3**********#");
  QTest::newRow("only F0: nine stars after it")
      << QByteArrayList{"Zed"} << QByteArray("3*Zed*********#");
  QTest::newRow("only F8") << QByteArrayList{"", "", "", "", "", "", "", "", "www.x.org"}
                           << QByteArray("3*********www.x.org*#");
  QTest::newRow("all nine") << QByteArrayList{"Ann Lee",  "555 0101",    "555 0102",
                                              "555 0103", "1 Main St",   "Springfield",
                                              "555 0104", "ann@lee.org", "lee.org"}
                            << QByteArray("3*Ann Lee*555 0101*555 0102*555 0103*1 Main "
                                          "St*Springfield*555 0104*ann@lee.org*lee.org*#");
  QTest::newRow("bytes unchanged")
      << QByteArrayList{"Jos\xe9", "\xc3\xa9t\xc3\xa9", " lead", "trail "}
      << QByteArray("3*Jos\xe9*\xc3\xa9t\xc3\xa9* lead*trail ******#");
  QTest::newRow("# inside a field") << QByteArrayList{"Room #4", "", "", "", "", "", "", "", "#"}
                                    << QByteArray("3*Room #4********#*#");
}

void TestRecordBook::recordLine() {
  QFETCH(QByteArrayList, fields);
  QFETCH(QByteArray, line);
  QCOMPARE(MakeRecordLine(Fields(fields)), line);
  QByteArrayList all = fields;
  while (all.size() < kel::kFieldCount)
    all << QByteArray();
  QCOMPARE(FieldList(ReadRecordLine(line)), all);
}

void TestRecordBook::readShortRecordLine_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QByteArrayList>("fields");

  QTest::newRow("marker only") << QByteArray("3") << QByteArrayList{};
  QTest::newRow("no stars") << QByteArray("3#") << QByteArrayList{};
  QTest::newRow("one star") << QByteArray("3*") << QByteArrayList{};
  QTest::newRow("one star and #") << QByteArray("3*#") << QByteArrayList{};
  QTest::newRow("F0 closed") << QByteArray("3*Ann Lee*#") << QByteArrayList{"Ann Lee"};
  QTest::newRow("F0 without its star") << QByteArray("3*Ann Lee#") << QByteArrayList{"Ann Lee"};
  QTest::newRow("F1 open at line end")
      << QByteArray("3*Ann Lee*555") << QByteArrayList{"Ann Lee", "555"};
  QTest::newRow("three closed") << QByteArray("3*Meeting*5.3.2006*09:30*#")
                                << QByteArrayList{"Meeting", "5.3.2006", "09:30"};
  QTest::newRow("F8 without its star")
      << QByteArray("3*a*b*c*d*e*f*g*h*i#")
      << QByteArrayList{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  QTest::newRow("stars beyond the tenth ignored")
      << QByteArray("3*a*b*c*d*e*f*g*h*i*j*k*#")
      << QByteArrayList{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
}

void TestRecordBook::readShortRecordLine() {
  QFETCH(QByteArray, line);
  QFETCH(QByteArrayList, fields);
  while (fields.size() < kel::kFieldCount)
    fields << QByteArray();
  QCOMPARE(FieldList(ReadRecordLine(line)), fields);
}

void TestRecordBook::filingIntoTemplate() {
  TRecordBook book;
  book.AppendTemplate();
  const QByteArray ann = MakeRecordLine(Fields({"Ann Lee", "555 0101"}));
  const QByteArray adam = MakeRecordLine(Fields({"Adam Ross"}));
  const QByteArray meeting = MakeRecordLine(Fields({"Meeting", "5.3.2006", "09:30"}));

  book.InsertRecord(SectionKey(kel::kAddressKind, "Ann Lee"), ann);
  QCOMPARE(book.Count(), 77);
  QCOMPARE(book.Line(0), QByteArray("1a"));
  QCOMPARE(book.Line(1), ann);
  QCOMPARE(book.Line(2), QByteArray("1b"));

  book.InsertRecord(SectionKey(kel::kAddressKind, "Adam Ross"), adam);
  QCOMPARE(book.Line(1), adam);
  QCOMPARE(book.Line(2), ann);
  QCOMPARE(book.Line(3), QByteArray("1b"));

  book.InsertRecord(SectionKey(kel::kNoteKind, "Meeting"), meeting);
  const int marker = book.FindLine("1m1");
  QVERIFY(marker > 3);
  QCOMPARE(book.Line(marker + 1), meeting);
  QCOMPARE(book.Line(marker + 2), QByteArray("1n1"));
  QCOMPARE(book.FindLine("1m") + 1, book.FindLine("1n")); // the address section of m stays empty
  QCOMPARE(book.Count(), 79);

  // Z and z file under the same marker, newest first.
  book.InsertRecord(SectionKey(kel::kAddressKind, "Zed"), "3*Zed*********#");
  book.InsertRecord(SectionKey(kel::kAddressKind, "zoe"), "3*zoe*********#");
  const int z = book.FindLine("1z");
  QCOMPARE(book.Line(z + 1), QByteArray("3*zoe*********#"));
  QCOMPARE(book.Line(z + 2), QByteArray("3*Zed*********#"));
  QCOMPARE(book.Line(z + 3), QByteArray("1a1"));
}

void TestRecordBook::filingLettersWithoutMarker() {
  // No run has a marker for i: such records go to the front of the book, in front of "1a".
  TRecordBook book;
  book.AppendTemplate();
  const QByteArray ivan = MakeRecordLine(Fields({"Ivan"}));
  const QByteArray idea = MakeRecordLine(Fields({"Idea", "1.1.2006"}));
  book.InsertRecord(SectionKey(kel::kAddressKind, "Ivan"), ivan);
  book.InsertRecord(SectionKey(kel::kNoteKind, "idea"), idea);
  QCOMPARE(book.Count(), 78);
  QCOMPARE(book.Line(0), idea);
  QCOMPARE(book.Line(1), ivan);
  QCOMPARE(book.Line(2), QByteArray("1a"));

  // Names that begin with no Latin letter share the front with the letter i, newest first.
  const QByteArray ivanCyrillic = MakeRecordLine(Fields({"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"}));
  const QByteArray bond = MakeRecordLine(Fields({"007"}));
  book.InsertRecord(SectionKey(kel::kAddressKind, ReadRecordLine(ivanCyrillic)[0]), ivanCyrillic);
  book.InsertRecord(SectionKey(kel::kNoteKind, "007"), bond);
  QCOMPARE(book.Count(), 80);
  QCOMPARE(book.Line(0), bond);
  QCOMPARE(book.Line(1), ivanCyrillic);
  QCOMPARE(book.Line(2), idea);
  QCOMPARE(book.Line(4), QByteArray("1a"));

  // The front is line 0 whatever the book holds: no marker text stands for it.
  TRecordBook odd;
  odd.SetLines({"1", "10", "1front", "3*x*#"});
  QCOMPARE(odd.InsertRecord(SectionKey(kel::kAddressKind, "+x"), "3*+x*#"), 0);
  QCOMPARE(odd.Lines(), (QByteArrayList{"3*+x*#", "1", "10", "1front", "3*x*#"}));

  // A hand-made book that lacks a marker: the record also goes to the front.
  TRecordBook bare;
  bare.SetLines({"1b", "3*Bob*#"});
  bare.InsertRecord("1a", "3*Ann*#");
  QCOMPARE(bare.Lines(), (QByteArrayList{"3*Ann*#", "1b", "3*Bob*#"}));

  // A capital marker written by hand is found all the same.
  TRecordBook capital;
  capital.SetLines({"3*x*#", "1A", "1B"});
  capital.InsertRecord("1a", "3*Ann*#");
  QCOMPARE(capital.Lines(), (QByteArrayList{"3*x*#", "1A", "3*Ann*#", "1B"}));
}

void TestRecordBook::changeCycleThroughFile() {
  // Load, change, save: lines nobody touched come back byte for byte, line ends become CR LF.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QVERIFY(WriteBytes(path, "1a\n3*Jos\xe9 Ruiz*\xff*******#\n1A\r1b\r\n3*Bob*#"));

  TRecordBook book;
  book.LoadBook(path);
  book.InsertRecord("1A", MakeRecordLine(Fields({"Ann Lee"})));
  book.SaveBook(path);
  QCOMPARE(
      ReadBytes(path),
      QByteArray(
          "1a\r\n3*Ann Lee*********#\r\n3*Jos\xe9 Ruiz*\xff*******#\r\n1A\r\n1b\r\n3*Bob*#\r\n"));

  book.LoadBook(path);
  book.DeleteLine(2);
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), QByteArray("1a\r\n3*Ann Lee*********#\r\n1A\r\n1b\r\n3*Bob*#\r\n"));
}

void TestRecordBook::deleteLine() {
  TRecordBook book;
  book.SetLines({"1a", "3*A*#", "3*B*#", "1b", "1010105"});
  book.DeleteLine(2);
  QCOMPARE(book.Lines(), (QByteArrayList{"1a", "3*A*#", "1b", "1010105"}));
  book.DeleteLine(0);
  QCOMPARE(book.Lines(), (QByteArrayList{"3*A*#", "1b", "1010105"}));
  book.DeleteLine(2);
  QCOMPARE(book.Lines(), (QByteArrayList{"3*A*#", "1b"}));

  QCOMPARE(RaisedText([&] { book.DeleteLine(2); }), QString("List index out of bounds (2)"));
  QCOMPARE(RaisedText([&] { book.DeleteLine(-1); }), QString("List index out of bounds (-1)"));
  QCOMPARE(book.Lines(), (QByteArrayList{"3*A*#", "1b"}));
}

void TestRecordBook::copiesAreIndependent() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QVERIFY(WriteBytes(path, "1a\r\n3*Ann*#\r\n1b\n3*Bob*#\r\n1010105"));
  TRecordBook book;
  book.LoadBook(path);
  book.InsertRecord("1b", "3*Bea*#");
  const QByteArrayList lines{"1a", "3*Ann*#", "1b", "3*Bea*#", "3*Bob*#", "1010105"};

  TRecordBook copy(book);
  TRecordBook assigned;
  assigned.SetLines({"old"});
  assigned = copy;
  book.DeleteLine(1);
  book.LoadBook(path); // the original reuses its memory: the copies keep their own bytes
  QCOMPARE(copy.Lines(), lines);
  QCOMPARE(assigned.FindLine("1B"), 2);
  QCOMPARE(assigned.Lines(), lines);

  TRecordBook moved(std::move(copy));
  QCOMPARE(moved.Lines(), lines);
  QCOMPARE(copy.Count(), 0);
  moved = std::move(assigned);
  QCOMPARE(moved.Line(3), QByteArray("3*Bea*#"));
  moved.SaveBook(path);
  QCOMPARE(ReadBytes(path), FileForm(lines));
}

void TestRecordBook::changesAgreeWithPlainList_data() {
  QTest::addColumn<unsigned>("seed");
  for (unsigned seed = 1; seed <= 8; ++seed)
    QTest::addRow("seed %u", seed) << seed;
}

void TestRecordBook::changesAgreeWithPlainList() {
  // Random books with mixed line ends go through random lookups, inserts, deletes, saves and
  // reloads; after every step the book must agree with a plain list of lines kept beside it.
  QFETCH(unsigned, seed);
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto randomLine = [&] {
    static const QByteArray starts[] = {"1", "3*", "", "1A", "3"};
    QByteArray line = starts[below(5)];
    const int length = below(4) == 0 ? 0 : below(40);
    for (int k = 0; k < length; ++k) {
      char c = static_cast<char>(below(256));
      if (c == '\r' || c == '\n')
        c = 'Q';
      line += c;
    }
    return line;
  };
  const auto fold = [](QByteArray text) {
    for (char &c : text)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + ('a' - 'A'));
    return text;
  };
  const auto modelFind = [&](const QByteArrayList &model, const QByteArray &text) {
    for (int i = 0; i < model.size(); ++i)
      if (model[i].size() == text.size() && fold(model[i]) == fold(text))
        return i;
    return -1;
  };
  const auto fileForm = [](const QByteArrayList &model) {
    QByteArray bytes;
    for (const QByteArray &line : model)
      bytes += line + "\r\n";
    return bytes;
  };

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QByteArrayList model;
  QByteArray bytes;
  const int count = below(60);
  for (int i = 0; i < count; ++i) {
    model << randomLine();
    static const char *const ends[] = {"\r\n", "\n", "\r", "\r\n"};
    QByteArray end = (i + 1 < count || below(2)) ? ends[below(4)] : "";
    if (model.last().isEmpty() && bytes.endsWith('\r') && end == "\n")
      end = "\r\n"; // after a CR, a lone LF would join it into one line end
    bytes += model.last() + end;
  }
  if (!model.isEmpty() && model.last().isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
    bytes += "\r\n"; // an empty last line needs its line end to exist
  QVERIFY(WriteBytes(path, bytes));

  TRecordBook book;
  book.LoadBook(path);
  for (int step = 0; step < 150; ++step) {
    QCOMPARE(book.Count(), model.size());
    // Saves sync the file to disk and are slow: one step in ten saves.
    switch (below(10)) {
    case 0:
    case 1: { // insert after a line found by its text, in other letter case, or at the front
      const QByteArray key = model.isEmpty() || below(4) == 0
                                 ? QByteArray("1none")
                                 : model[below(model.size())].toUpper();
      const QByteArray line = randomLine();
      book.InsertRecord(key, line);
      model.insert(modelFind(model, key) + 1, line);
      break;
    }
    case 2:
    case 3:
      if (!model.isEmpty()) {
        const int index = below(model.size());
        book.DeleteLine(index);
        model.removeAt(index);
      }
      break;
    case 4: { // a line, whether an index is in the book, and where a section walk ends
      if (!model.isEmpty()) {
        const int index = below(model.size());
        QCOMPARE(book.Line(index), model[index]);
      }
      const int from = below(model.size() + 2);
      QCOMPARE(book.HasLine(from), from < model.size());
      int end = from;
      while (end < model.size() && !model[end].startsWith('1'))
        ++end;
      QCOMPARE(book.SectionEnd(from), std::min(end, static_cast<int>(model.size())));
      break;
    }
    case 5:
    case 6: {
      const QByteArray text =
          model.isEmpty() || below(3) == 0 ? randomLine() : model[below(model.size())];
      QCOMPARE(book.FindLine(text), modelFind(model, text));
      break;
    }
    case 7:
      book.SaveBook(path);
      QCOMPARE(ReadBytes(path), fileForm(model));
      if (below(2))
        book.LoadBook(path);
      break;
    default:
      if (below(8) == 0) {
        book.AppendTemplate();
        model += TemplateByHand();
      }
      break;
    }
  }
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), fileForm(model));
  QCOMPARE(book.Lines(), model);
}

void TestRecordBook::appendTemplate() {
  TRecordBook book;
  book.AppendTemplate();
  QCOMPARE(book.Count(), 76);
  QCOMPARE(book.Lines(), TemplateByHand());
  QCOMPARE(book.Line(8), QByteArray("1j"));
  QCOMPARE(book.Line(75), QByteArray("1010105"));

  // Appended at the end of whatever the book holds.
  TRecordBook filled;
  filled.SetLines({"3*Ivan*#"});
  filled.AppendTemplate();
  QCOMPARE(filled.Count(), 77);
  QCOMPARE(filled.Line(0), QByteArray("3*Ivan*#"));
  QCOMPARE(filled.Lines().mid(1), TemplateByHand());
}

void TestRecordBook::lineOutOfRange_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("index");
  QTest::newRow("empty book") << 0 << 0;
  QTest::newRow("one past the end") << 76 << 76;
  QTest::newRow("far past the end") << 3 << 1000;
  QTest::newRow("negative") << 3 << -1;
  QTest::newRow("most negative") << 3 << std::numeric_limits<int>::min();
}

void TestRecordBook::lineOutOfRange() {
  QFETCH(int, count);
  QFETCH(int, index);
  TRecordBook book;
  QByteArrayList lines;
  for (int i = 0; i < count; ++i)
    lines << QByteArray::number(i);
  book.SetLines(lines);
  QCOMPARE(RaisedText([&] { book.Line(index); }),
           QString("List index out of bounds (%1)").arg(index));
  if (count > 0)
    QCOMPARE(book.Line(count - 1), QByteArray::number(count - 1));
}

void TestRecordBook::loadFailureKeepsLines_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("makeFolder");
  QTest::newRow("missing file") << QString("Missing.txt") << false;
  QTest::newRow("file in a missing folder") << QString("Nowhere/Book.txt") << false;
  QTest::newRow("a folder, not a file") << QString("Folder.txt") << true;
}

void TestRecordBook::loadFailureKeepsLines() {
  QFETCH(QString, name);
  QFETCH(bool, makeFolder);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(name);
  if (makeFolder)
    QVERIFY(QDir(dir.path()).mkdir(name));

  TRecordBook book;
  book.SetLines({"1a", "3*Ann Lee*#", "1b"});
  QCOMPARE(RaisedText([&] { book.LoadBook(path); }), QString("Cannot open file %1").arg(path));
  QCOMPARE(book.Lines(), (QByteArrayList{"1a", "3*Ann Lee*#", "1b"}));
}

void TestRecordBook::saveFailureLeavesFilesAlone_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("oldBytes"); // the file at name before the save; null: none
  QTest::addColumn<bool>("folderAtName");
  QTest::addColumn<int>("sizeLimit"); // bytes a file may grow to during the save; 0: no limit
  QTest::addColumn<int>("recordCount");

  QTest::newRow("target in a missing folder")
      << QString("Nowhere/Book.txt") << QByteArray() << false << 0 << 3;
  QTest::newRow("target below a file")
      << QString("Old.txt/Book.txt") << QByteArray() << false << 0 << 3;
  QTest::newRow("a folder stands at the path")
      << QString("Book.txt") << QByteArray() << true << 0 << 3;
  QTest::newRow("write cut short, small book")
      << QString("Book.txt") << QByteArray("1a\r\n3*Old*#\r\n1b\r\n") << false << 200 << 20;
  QTest::newRow("write cut short, large book")
      << QString("Book.txt") << QByteArray("1a\r\n3*Old*#\r\n1b\r\n") << false << 4096 << 5000;
}

void TestRecordBook::saveFailureLeavesFilesAlone() {
  QFETCH(QString, name);
  QFETCH(QByteArray, oldBytes);
  QFETCH(bool, folderAtName);
  QFETCH(int, sizeLimit);
  QFETCH(int, recordCount);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Another book beside the target, which no save may touch either.
  QVERIFY(WriteBytes(dir.filePath("Old.txt"), "1a\r\n3*Kept*#\r\n"));
  const QString path = dir.filePath(name);
  if (!oldBytes.isNull())
    QVERIFY(WriteBytes(path, oldBytes));
  if (folderAtName) {
    QVERIFY(QDir(dir.path()).mkdir(name));
    QVERIFY(WriteBytes(path + "/Inner.txt", "inner"));
  }
  const QMap<QString, QByteArray> before = Snapshot(dir.path());

  TRecordBook book;
  book.AppendTemplate();
  for (int i = 0; i < recordCount; ++i)
    book.InsertRecord("1a",
                      MakeRecordLine(Fields({"Ann Lee " + QByteArray::number(i), "555 0101"})));
  QVERIFY(Serialize(book.Lines()).size() > sizeLimit);
  const QByteArrayList lines = book.Lines();

  QString raised;
  {
    std::optional<TFileSizeLimit> limit;
    if (sizeLimit > 0) {
      limit.emplace(static_cast<rlim_t>(sizeLimit));
      QVERIFY(limit->Active());
    }
    raised = RaisedText([&] { book.SaveBook(path); });
  }
  QCOMPARE(raised, QString("Cannot create file %1").arg(path));
  QCOMPARE(Snapshot(dir.path()), before);
  QCOMPARE(book.Lines(), lines);

  // Once the cause is gone the same book saves in full.
  if (sizeLimit > 0) {
    book.SaveBook(path);
    QCOMPARE(ReadBytes(path), Serialize(lines));
  }
}

void TestRecordBook::failingWrite_data() {
  QTest::addColumn<int>("records");
  QTest::addColumn<qint64>("budget"); // bytes the device takes before a write fails
  QTest::addColumn<bool>("shortWrite");

  QTest::newRow("first write fails") << 20 << qint64(0) << false;
  QTest::newRow("a later write fails") << 8000 << qint64(400000) << false;
  QTest::newRow("short write") << 20 << qint64(100) << true;
  QTest::newRow("short later write") << 8000 << qint64(700000) << true;
}

void TestRecordBook::failingWrite() {
  // A write that fails or falls short ends the save: the book reports it, and the file it was
  // written for is neither synced nor renamed. (A sync that fails cannot be made by a device;
  // the save-fault test makes one on a real file.)
  QFETCH(int, records);
  QFETCH(qint64, budget);
  QFETCH(bool, shortWrite);
  const auto failure =
      shortWrite ? TFailDevice::TFailure::fdShortWrite : TFailDevice::TFailure::fdError;
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  const QByteArray oldBytes = Serialize(kel::test::MakeBook(records, 11));
  QVERIFY(WriteBytes(path, oldBytes));
  QVERIFY(WriteBytes(dir.filePath("Other.txt"), "1a\r\n3*Kept*#\r\n"));
  const QMap<QString, QByteArray> before = Snapshot(dir.path());

  // Add's change cycle: the new line is written between two unchanged runs of the old file.
  TRecordBook book;
  book.LoadBook(path);
  book.InsertRecord("1m", "3*Mia*555 0101********#");
  const QByteArrayList lines = book.Lines();

  // Into the device alone: the bytes it took are the start of the book's, and nothing is
  // written after the write that failed.
  {
    TFailDevice device(budget, failure);
    QVERIFY(!book.WriteTo(&device));
    QCOMPARE(device.Failures(), 1);
    QCOMPARE(device.data(), FileForm(lines).left(device.data().size()));
    if (shortWrite)
      QCOMPARE(device.data().size(), budget);
  }

  // Saved through the file writer with the device between the book and the file.
  int wentThrough = 0;
  const QString raised = RaisedText([&] {
    kel::WriteWholeFile(path, [&](QIODevice *file) {
      TFailDevice device(budget, failure, file);
      const bool written = book.WriteTo(&device);
      wentThrough = device.Writes();
      return written;
    });
  });
  QCOMPARE(raised, QString("Cannot create file %1").arg(path));
  QCOMPARE(Snapshot(dir.path()), before); // old book byte-identical, no temporary file
  QCOMPARE(book.Lines(), lines);
  if (records > 1000 && budget > 0)
    QVERIFY(wentThrough > 0); // the fault came after writes that went through

  // Once the fault is gone the same book saves in full.
  book.SaveBook(path);
  QCOMPARE(ReadBytes(path), FileForm(lines));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
           (QStringList{"Book.txt", "Other.txt"}));
}

void TestRecordBook::operationsTouchOnlyTheirLines() {
  // The organizer's operations on a book of 10 000 records make texts only of the lines they
  // look at, and a save writes only the changed lines one by one: the rest goes out as the
  // unchanged runs of the file's bytes.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("Book.txt");
  QByteArrayList model = kel::test::MakeBook(10000, 5);
  QVERIFY(WriteBytes(path, FileForm(model)));
  TRecordBook book;

  // Search: find the marker, walk the section up to the twelfth record, find where it ends.
  book.LoadBook(path);
  const int marker = book.FindLine("1m1");
  const int end = book.SectionEnd(marker + 1);
  QVERIFY(end - marker > 100);
  QCOMPARE(end, static_cast<int>(model.indexOf("1n1")));
  int rows = 0;
  for (int position = marker + 1; position < end && rows < 12; ++position)
    rows += IsRecordLine(book.Line(position)) ? 1 : 0;
  QCOMPARE(rows, 12);
  QCOMPARE(book.Work().LinesMade, 12);
  book.SaveBook(path); // a write-back of the unchanged book
  QCOMPARE(book.Work().LinesWritten, 0);
  QCOMPARE(ReadBytes(path), FileForm(model));

  // Add.
  book.LoadBook(path);
  const QByteArray added = "3*Sam Reed*555 0199********#";
  book.InsertRecord("1s", added);
  book.SaveBook(path);
  model.insert(model.indexOf("1s") + 1, added);
  QCOMPARE(book.Work().LinesMade, 0);
  QCOMPARE(book.Work().LinesWritten, 1);
  QCOMPARE(ReadBytes(path), FileForm(model));

  // Delete: the pick is checked against its line, which is removed.
  book.LoadBook(path);
  const int pick = static_cast<int>(model.indexOf("1q")) + 3;
  QVERIFY(book.HasLine(pick));
  QCOMPARE(book.Line(pick), model[pick]);
  book.DeleteLine(pick);
  book.SaveBook(path);
  model.removeAt(pick);
  QCOMPARE(book.Work().LinesMade, 1);
  QCOMPARE(book.Work().LinesWritten, 0);
  QCOMPARE(ReadBytes(path), FileForm(model));

  // Edit: the picked line goes and the edited record is filed, in one save.
  book.LoadBook(path);
  const int edit = static_cast<int>(model.indexOf("1d")) + 2;
  QCOMPARE(book.Line(edit), model[edit]);
  book.DeleteLine(edit);
  const QByteArray edited = "3*Dora Lee*555 0101********#";
  book.InsertRecord("1d", edited);
  book.SaveBook(path);
  model.removeAt(edit);
  model.insert(model.indexOf("1d") + 1, edited);
  QCOMPARE(book.Work().LinesMade, 1);
  QCOMPARE(book.Work().LinesWritten, 1);
  QCOMPARE(ReadBytes(path), FileForm(model));

  // A book with LF line ends is written line by line once; after that it stands as written.
  QByteArray lf;
  for (const QByteArray &line : model)
    lf += line + "\n";
  QVERIFY(WriteBytes(path, lf));
  book.LoadBook(path);
  book.SaveBook(path);
  QCOMPARE(book.Work().LinesWritten, model.size());
  QCOMPARE(ReadBytes(path), FileForm(model));
  book.LoadBook(path);
  book.SaveBook(path);
  QCOMPARE(book.Work().LinesWritten, 0);
}

void TestRecordBook::starterBookIsTemplate() {
  const QByteArray starter = ReadBytes(QStringLiteral(KEL_RESOURCES "/Test.txt"));
  QByteArray expected;
  for (const QByteArray &line : TemplateByHand())
    expected += line + "\r\n";
  QCOMPARE(expected.size(), 359);
  QCOMPARE(starter, expected);

  TRecordBook book;
  book.AppendTemplate();
  QCOMPARE(Serialize(book.Lines()), starter);
}

// A book of texts (a new book's template) takes many lines at a few places, as an import files
// them, and deletes some: every line stands where a plain list puts it, whether the pieces are
// cut or not, and the walks agree.
void TestRecordBook::insertsIntoLongTexts() {
  TRecordBook book;
  book.SetLines(kel::TemplateLines());
  QList<QByteArray> expected = kel::TemplateLines();
  const QList<QByteArray> markers = {"1z1", "1m", "1a", "1k1"};
  int n = 0;
  for (int round = 0; round < 300; ++round) {
    const QByteArray &marker = markers[round % markers.size()];
    const int at = static_cast<int>(expected.indexOf(marker)) + 1 + (round % 3);
    const QByteArray line = "3*Entry " + QByteArray::number(n++) + "*********#";
    book.InsertLine(at, line);
    expected.insert(at, line);
    if (round % 7 == 6 && !expected[at - 1].startsWith('1')) {
      book.DeleteLine(at - 1);
      expected.removeAt(at - 1);
    }
  }
  QCOMPARE(book.Count(), expected.size());
  QCOMPARE(book.Lines(), expected);
  for (const QByteArray &marker : markers)
    QCOMPARE(book.FindLine(marker), static_cast<int>(expected.indexOf(marker)));
  for (int k = 0; k < expected.size(); k += 37)
    QCOMPARE(book.Line(k), expected[k]);
}

QTEST_GUILESS_MAIN(TestRecordBook)
#include "tst_record_book.moc"
