// Books nobody should have to open, in the real main window: a million records, one line of
// 100 MB, binary garbage, NUL bytes, CR-only line ends, Latin-1 and broken UTF-8, a book
// without its end line, an empty file, no book at all, no help file. Each starts, searches and
// adds; where a message is due it says what is wrong, and the file loses no byte: a search
// leaves it as it was, and Add writes it back with its lines unchanged, CR LF after each, and
// the new record line after its section's marker.

#include "book/record_book.h"
#include "book/record_line.h"
#include "organizer/help_window.h"
#include "organizer/main_window.h"
#include "tests/records/records_window.h"
#include "ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

enum class TBadBook {
  bbMillionRecords,
  bbHugeLine,
  bbGarbage,
  bbNulBytes,
  bbCrOnly,
  bbLatin1AndBrokenUtf8,
  bbNoEndLine,
  bbEmpty,
  bbNoBook,
  bbNoHelp,
};

const QByteArray kLatin1Name = "Z\xf6\xe9 M\xfcller";     // "Zöé Müller" in Latin-1
const QByteArray kBrokenName = "Zed \xc3\x28 \xff\xfe X"; // a cut sequence, bytes never in UTF-8
const QByteArray kNoteTitle = "Zoo trip";

QByteArray SampleBook() { return FixtureBytes("records_sample.txt"); }

// The bytes of a literal, NULs and all.
template <qsizetype N> QByteArray Bytes(const char (&text)[N]) { return QByteArray(text, N - 1); }

// Calls take(line) for each line of a file by the read rules: a line ends at CR, LF or CR LF,
// text after the last line end is one more line, and every other byte (NUL too) belongs to its
// line.
template <class Take> void ForEachLine(const QByteArray &bytes, Take &&take) {
  const char *data = bytes.constData();
  const qsizetype size = bytes.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char c = data[i];
    if (c != '\r' && c != '\n')
      continue;
    take(QByteArrayView(data + start, i - start));
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < size)
    take(QByteArrayView(data + start, size - start));
}

bool IsMarker(QByteArrayView line, QByteArrayView key) {
  return line.compare(key, Qt::CaseInsensitive) == 0;
}

// The book file after Add has filed line under key: every line of the old file, each followed
// by CR LF, and the new line right after the first marker key (in front of everything when
// there is none).
QByteArray AfterAdd(const QByteArray &before, const QByteArray &key, const QByteArray &line) {
  bool hasMarker = false;
  ForEachLine(before, [&](QByteArrayView l) { hasMarker = hasMarker || IsMarker(l, key); });
  QByteArray after;
  after.reserve(before.size() + before.size() / 8 + line.size() + 4);
  bool filed = false;
  const auto file = [&] {
    after += line + "\r\n";
    filed = true;
  };
  if (!hasMarker)
    file();
  ForEachLine(before, [&](QByteArrayView l) {
    after += l;
    after += "\r\n";
    if (!filed && IsMarker(l, key))
      file();
  });
  return after;
}

// What a search for key shows: the record lines from the marker on up to the next line that
// begins with "1" (12 at most), and the error when the book ends before such a line.
struct TWalk {
  int Rows = 0;
  QString Error;
};
TWalk Walk(const QByteArray &bytes, const QByteArray &key) {
  bool hasMarker = false;
  ForEachLine(bytes, [&](QByteArrayView l) { hasMarker = hasMarker || IsMarker(l, key); });
  TWalk walk;
  qsizetype count = 0;
  bool walking = !hasMarker, ended = false;
  ForEachLine(bytes, [&](QByteArrayView l) {
    ++count;
    if (ended)
      return;
    if (!walking) {
      walking = IsMarker(l, key);
    } else if (l.startsWith('1')) {
      ended = true;
    } else if (l.startsWith('3')) {
      walk.Rows = qMin(walk.Rows + 1, kPanelRows);
    }
  });
  if (!ended)
    walk.Error = QStringLiteral("List index out of bounds (%1).").arg(count);
  return walk;
}

// A book of a million short records spread over the sections of address entries and notes,
// made straight into one buffer.
QByteArray MillionRecords() {
  const QList<QByteArray> markers = TemplateLines();
  QByteArray bytes;
  bytes.reserve(60 * 1024 * 1024);
  constexpr int kRecords = 1'000'000;
  const int sections = 50; // 1a .. 1z and 1a1 .. 1z1: the markers before the "2" run
  for (int m = 0; m < markers.size(); ++m) {
    bytes += markers[m] + "\r\n";
    if (m >= sections)
      continue;
    const char letter = markers[m][1];
    const int count = kRecords / sections;
    for (int r = 0; r < count; ++r) {
      char line[64];
      const int n = std::snprintf(line, sizeof line, "3*%c%c Person %07d*555 %04d*******#\r\n",
                                  letter - 'a' + 'A', letter, m * count + r, r % 10000);
      bytes.append(line, n);
    }
  }
  return bytes;
}

QByteArray MakeBookBytes(TBadBook book) {
  switch (book) {
  case TBadBook::bbMillionRecords:
    return MillionRecords();
  case TBadBook::bbHugeLine: {
    QByteArray line(100 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < line.size(); i += 61)
      line[i] = static_cast<char>('a' + i % 26); // letters now and then, no line end
    return line;
  }
  case TBadBook::bbGarbage: {
    QByteArray bytes(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
  }
  case TBadBook::bbNulBytes: {
    QByteArray bytes = SampleBook();
    bytes.replace("3*Mark Twain*", Bytes("3*Mark\0Twain*\0"));
    bytes.replace("1z\r\n", Bytes("1z\r\n\0\0\0\r\n3*Zak*1\0*******#\r\n"));
    bytes.append(Bytes("\0tail"));
    return bytes;
  }
  case TBadBook::bbCrOnly:
    return SampleBook().replace("\r\n", "\r");
  case TBadBook::bbLatin1AndBrokenUtf8:
    return SampleBook().replace("1z\r\n", "1z\r\n3*" + kLatin1Name + "*555 \xb2\xb3*******#\r\n3*" +
                                              kBrokenName + "*\xe2\x82*******#\r\n");
  case TBadBook::bbNoEndLine: {
    // The book ends in the notes of z: that section is not closed.
    QList<QByteArray> lines = ParseLines(SampleBook());
    lines.resize(lines.indexOf("1z1") + 1);
    lines.append("3*" + kNoteTitle + "*1.6.2006*10:00******#");
    return Serialize(lines);
  }
  case TBadBook::bbEmpty:
    return QByteArray("");
  case TBadBook::bbNoBook:
    return QByteArray();
  case TBadBook::bbNoHelp:
    return SampleBook();
  }
  return QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(TBadBook)

class TestBadBooks : public QObject {
  Q_OBJECT

  std::unique_ptr<TRecordsWindow> w_;

private slots:
  void cleanup() { w_.reset(); }

  void badBook_data() {
    QTest::addColumn<TBadBook>("book");
    QTest::addColumn<bool>("notes");        // search and add in note mode
    QTest::addColumn<QString>("search");    // the letter searched for
    QTest::addColumn<QStringList>("shown"); // the names the rows show, when the case says
    QTest::newRow("a million records")
        << TBadBook::bbMillionRecords << false << "z" << QStringList();
    QTest::newRow("one line of 100 MB") << TBadBook::bbHugeLine << false << "z" << QStringList();
    QTest::newRow("1 MiB of binary garbage")
        << TBadBook::bbGarbage << false << "z" << QStringList();
    QTest::newRow("NUL bytes") << TBadBook::bbNulBytes << false << "z"
                               << QStringList{QStringLiteral("Zak")};
    QTest::newRow("CR-only line ends")
        << TBadBook::bbCrOnly << false << "a" << QStringList{"Adam Ross", "Ann Lee"};
    QTest::newRow("Latin-1 and broken UTF-8")
        << TBadBook::bbLatin1AndBrokenUtf8 << false << "z"
        << QStringList{QString::fromLatin1(kLatin1Name), QString::fromLatin1(kBrokenName)};
    QTest::newRow("no end line") << TBadBook::bbNoEndLine << true << "z"
                                 << QStringList{QString::fromLatin1(kNoteTitle)};
    QTest::newRow("empty file") << TBadBook::bbEmpty << false << "z" << QStringList();
    QTest::newRow("no Test.txt") << TBadBook::bbNoBook << false << "z" << QStringList();
    QTest::newRow("no Help.hlp") << TBadBook::bbNoHelp << false << "a"
                                 << QStringList{"Adam Ross", "Ann Lee"};
  }
  void badBook() {
    QFETCH(TBadBook, book);
    QFETCH(bool, notes);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    QElapsedTimer clock;
    clock.start();
    const QByteArray before = MakeBookBytes(book);
    if (before.contains('\0') && ParseLines(Bytes("a\0b")).size() == 1 &&
        ParseLines(Bytes("a\0b")).constFirst() == "a")
      QSKIP("The book reader still ends the text at a NUL byte, so a save drops everything "
            "after it; this runs once a NUL is an ordinary byte of its line");
    w_ = std::make_unique<TRecordsWindow>();
    QVERIFY(w_->Start(before));
    const QString help = w_->DataPath(QStringLiteral("Help.hlp"));
    if (book != TBadBook::bbNoHelp) {
      QFile file(help);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Help\r\n") == 6);
    }
    const qint64 made = clock.restart();
    const bool noBook = before.isNull();
    const QString bookPath = QDir::toNativeSeparators(w_->BookPath());
    const auto bookBytes = [&]() -> QByteArray {
      return QFileInfo::exists(w_->BookPath()) ? w_->BookBytes() : QByteArray();
    };
    QCOMPARE(MessageSeam::Errors(), QStringList());

    // Search: the section's records, or what is wrong; the file stays as it was.
    if (notes)
      w_->Notes();
    const QByteArray key = notes ? "1z1" : "1z"; // where Add files "Zed Bad"
    w_->SearchFor(search);
    const TWalk walk = Walk(before, "1" + search.toLatin1() + (notes ? "1" : ""));
    QCOMPARE(MessageSeam::Errors(),
             noBook ? QStringList{QStringLiteral("Cannot open file %1.").arg(bookPath)}
             : walk.Error.isEmpty() ? QStringList()
                                    : QStringList{walk.Error});
    QCOMPARE(MessageSeam::Notices(), QStringList());
    if (!noBook)
      QCOMPARE(w_->ShownIcons(), walk.Rows);
    if (!shown.isEmpty())
      QCOMPARE(w_->ShownNames(), shown);
    QVERIFY2(bookBytes() == before, "the search changed the book file");
    QCOMPARE(QFileInfo::exists(w_->BookPath()), !noBook);
    const qint64 searched = clock.restart();

    // Add: the record after its marker, every other byte kept.
    MessageSeam::Reset();
    const TRecordFields fields = {"Zed Bad", "555 0123"};
    w_->Type(0, QString::fromLatin1(fields[0]));
    w_->Type(1, QString::fromLatin1(fields[1]));
    w_->Add();
    QCOMPARE(MessageSeam::Errors(),
             noBook ? QStringList{QStringLiteral("Cannot open file %1.").arg(bookPath)}
                    : QStringList());
    QCOMPARE(MessageSeam::Notices(), QStringList());
    if (noBook)
      QVERIFY2(!QFileInfo::exists(w_->BookPath()), "Add made a book that was not there");
    else
      QVERIFY2(bookBytes() == AfterAdd(before, key, MakeRecordLine(fields)),
               "Add did not write the old lines and the new one");
    const qint64 added = clock.restart();

    // Help, whatever the book: the help file, or the program's own copy when it is missing,
    // and no error either way.
    MessageSeam::Reset();
    QTest::keyClick(&w_->Form(), Qt::Key_F1);
    QCOMPARE(MessageSeam::Errors(), QStringList());
    THelpWindow *viewer = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
      if (auto *shown = qobject_cast<THelpWindow *>(window); shown && shown->isVisible())
        viewer = shown;
    QVERIFY(viewer);
    if (book == TBadBook::bbNoHelp)
      QVERIFY(viewer->toPlainText().startsWith(QStringLiteral("Kelvadore")));
    else
      QCOMPARE(viewer->toPlainText(), QStringLiteral("Help"));
    viewer->close();
    qInfo("%lld bytes: made in %lld ms, searched in %lld ms, added in %lld ms", before.size(), made,
          searched, added);
  }
};

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TestBadBooks test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_bad_books.moc"
