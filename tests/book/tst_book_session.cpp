// The organizer's commands on the book without any window: whole sessions of Add, Search, Next,
// picks, Delete, Edit and the File commands run on a book file in a temporary folder, and the
// file's bytes are checked after every step.

#include "book/book_session.h"
#include "book/record_line.h"
#include "core/raised_error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kel;

namespace {

template <typename F> QString RaisedText(F &&call) {
  try {
    call();
  } catch (const TRaisedError &error) {
    return error.text();
  }
  return QString();
}

QByteArray ReadBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TRecordFields Fields(std::initializer_list<const char *> values) {
  TRecordFields fields;
  size_t k = 0;
  for (const char *value : values)
    fields[k++] = value;
  return fields;
}

QByteArray Line(std::initializer_list<const char *> values) {
  return MakeRecordLine(Fields(values));
}

// The template book with the given record lines put directly after their markers, in order.
QByteArray BookWith(const QList<QPair<QByteArray, QByteArray>> &records) {
  QList<QByteArray> lines = TemplateLines();
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    lines.insert(lines.indexOf(it->first) + 1, it->second);
  return Serialize(lines);
}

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
  QStringList ShownNames() const {
    QStringList names;
    for (const TPanelRow &row : s_.PanelRows) {
      if (row.Filled)
        names << QString::fromUtf8(ReadRecordLine(row.LineText)[0]);
    }
    return names;
  }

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
    QTest::newRow("leading blank")
        << kAddressKind << QByteArray(" Ann") << QByteArray() << QByteArray() << noKey;
    QTest::newRow("digit") << kAddressKind << QByteArray("1st") << QByteArray() << QByteArray()
                           << noKey;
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
    QCOMPARE(s_.AddRecord(fields), notice);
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

    TSearchOutcome found = s_.Search("M5");
    QCOMPARE(found.Notice, QString());
    QCOMPARE(found.Error, QString());
    QCOMPARE(ShownNames().size(), 12);
    QCOMPARE(ShownNames().first(), QStringLiteral("M1"));
    QCOMPARE(ShownNames().last(), QStringLiteral("M12"));
    QCOMPARE(found.RecordShown, std::optional<QByteArray>(Line({"M5", "555"})));
    QCOMPARE(s_.SelectedLine, marker + 5);
    QVERIFY(s_.PanelRows[4].Marked);
    QVERIFY(!s_.PanelRows[3].Marked);
    QVERIFY(!s_.RecordSelected); // the automatic pick is no pick by the user
    QCOMPARE(s_.ResumeLine, marker + 1);

    for (int first = 2; first <= 15; ++first) {
      const TSearchOutcome next = s_.Next("M");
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

    QCOMPARE(s_.Search(" M").Notice, QString::fromLatin1(kNoKeyNotice));
    QCOMPARE(ShownNames(), QStringList());
    QCOMPARE(ReadBytes(TestTxt()), book);
    QCOMPARE(QFileInfo(TestTxt()).lastModified(), written);
  }

  // A section that runs off the end of the book: the rows met so far stay and can be picked,
  // and the index error is reported.
  void searchOffTheEnd() {
    const QByteArray book =
        "1a\r\n3*Ann Lee*1********#\r\n1b\r\n3*Bob*2********#\r\n3*Bea*3********#\r\n";
    Start(book);
    const TSearchOutcome outcome = s_.Search("b");
    QCOMPARE(outcome.Error, QStringLiteral("List index out of bounds (5)"));
    QCOMPARE(ShownNames(), (QStringList{"Bob", "Bea"}));
    QCOMPARE(s_.PickRow(2), std::optional<QByteArray>("3*Bea*3********#"));
    QCOMPARE(ReadBytes(TestTxt()), book);
  }

  // Picks, and Delete and Edit on them: they act on the picked line only, and a pick the book no
  // longer holds is refused before any question.
  void pickDeleteEdit() {
    const QByteArray ann = Line({"Ann Lee", "555 0101"});
    const QByteArray adam = Line({"Adam Ross"});
    Start(BookWith({{"1a", adam}, {"1a", ann}}));
    QCOMPARE(s_.CheckPick(), QString::fromLatin1(kChooseRecordNotice));
    s_.Search("a");
    QCOMPARE(s_.PickRow(13), std::nullopt);
    QCOMPARE(s_.PickRow(3), std::nullopt); // an empty row
    QCOMPARE(s_.PickRow(2), std::optional<QByteArray>(ann));
    QVERIFY(s_.RecordSelected);

    // Edit moves the record to the section of its new name.
    QCOMPARE(s_.CheckPick(), QString());
    QCOMPARE(s_.EditPicked(Fields({"Zoe Lee", "555 0101"})), QString());
    QVERIFY(!s_.RecordSelected);
    QList<QByteArray> lines = FileLines(TestTxt());
    QCOMPARE(lines.count(ann), 0);
    QCOMPARE(lines.value(lines.indexOf("1z") + 1), Line({"Zoe Lee", "555 0101"}));

    // An Add in front of the picked line makes the pick stale: refused, the file untouched.
    s_.Search("a");
    QCOMPARE(s_.PickRow(1), std::optional<QByteArray>(adam));
    QCOMPARE(s_.AddRecord(Fields({"Al"})), QString());
    const QByteArray before = ReadBytes(TestTxt());
    QCOMPARE(s_.CheckPick(), QString::fromLatin1(kChooseRecordNotice));
    QVERIFY(!s_.RecordSelected);
    QCOMPARE(ReadBytes(TestTxt()), before);

    // Edit with a name that gives no key changes nothing and keeps the pick.
    s_.Search("a");
    s_.PickRow(2);
    QCOMPARE(s_.EditPicked(Fields({"", "1"})), QString::fromLatin1(kNoKeyNotice));
    QVERIFY(s_.RecordSelected);
    QCOMPARE(ReadBytes(TestTxt()), before);

    QCOMPARE(s_.DeletePicked(), QString());
    lines = FileLines(TestTxt());
    QCOMPARE(lines.count(adam), 0);
    QCOMPARE(lines.count(Line({"Al"})), 1);
    QCOMPARE(s_.CheckPick(), QString::fromLatin1(kChooseRecordNotice));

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
    s_.SaveBookAs(Path("copy.txt"));
    QCOMPARE(ReadBytes(Path("copy.txt")), book);

    s_.NewBook();
    QCOMPARE(s_.BookPath, Path("Db0.txt"));
    QCOMPARE(FileLines(Path("Db0.txt")), TemplateLines());
    QCOMPARE(s_.AddRecord(Fields({"Bob"})), QString());
    QCOMPARE(ReadBytes(TestTxt()), book);

    s_.OpenBook(Path("copy.txt"));
    QCOMPARE(s_.Book.Count(), ParseLines(book).size());
    s_.Search("a");
    QCOMPARE(ShownNames(), QStringList{"Ann Lee"});

    const QString missing = Path("missing.txt");
    QCOMPARE(RaisedText([&] { s_.OpenBook(missing); }), "Cannot open file " + missing);
    QCOMPARE(s_.BookPath, missing);
    QCOMPARE(RaisedText([&] { s_.AddRecord(Fields({"Cy"})); }), "Cannot open file " + missing);
    QVERIFY(!QFile::exists(missing));

    s_.ResetBookPath(dir_->path() + QLatin1Char('/'));
    s_.CloseBook();
    QCOMPARE(ReadBytes(Path("Db0.txt")), QByteArray());
    QCOMPARE(ReadBytes(TestTxt()), book);
  }
};

QTEST_GUILESS_MAIN(TstBookSession)
#include "tst_book_session.moc"
