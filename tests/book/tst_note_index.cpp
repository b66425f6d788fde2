// The book's dated notes: which records count as dated notes where, the order the lists show
// them in, and the index kept right through every change of the book's lines.

#include "book/note_index.h"
#include "book/record_book.h"
#include "tests/support/book_maker.h"
#include "tests/support/files.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace kel;

namespace {

// The notes of the whole calendar as "dd.mm.yyyy hh:mm @line" ("day" for a day note).
QStringList Shown(const TNoteIndex &index) {
  QStringList shown;
  for (const TDatedNote &note : index.Between(QDate(1, 1, 1), QDate(9999, 12, 31))) {
    const QString time = note.Minute < 0 ? QStringLiteral("day")
                                         : QTime(0, 0).addSecs(note.Minute * 60).toString("hh:mm");
    shown << note.Day.toString(QStringLiteral("dd.MM.yyyy")) + ' ' + time + " @" +
                 QString::number(note.Line);
  }
  return shown;
}

QByteArray Note(const char *title, const char *date, const char *time) {
  return MakeRecordLine({title, date, time, "text", {}, {}, {}, {}, {}});
}

TNoteIndex FreshIndex(const QList<QByteArray> &lines) {
  TRecordBook book;
  book.SetLines(lines);
  return book.DatedNotes();
}

} // namespace

class TstNoteIndex : public QObject {
  Q_OBJECT

private slots:
  // Where a record stands decides whether it can be a dated note at all.
  void whichRecordsAreDated_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QStringList>("shown");
    const QByteArray timed = Note("Meeting", "5.3.2026", "09:30");
    const QByteArray dayNote = Note("Holiday", "05.03.26", "00:00");
    QTest::newRow("note section") << QList<QByteArray>{"1a", "1m1", timed, dayNote, "1n1"}
                                  << QStringList{"05.03.2026 day @3", "05.03.2026 09:30 @2"};
    QTest::newRow("marker in capitals")
        << QList<QByteArray>{"1M1", timed} << QStringList{"05.03.2026 09:30 @1"};
    QTest::newRow("address entries never")
        << QList<QByteArray>{"1a", Note("Ann", "5.3.2026", "09:30"), "1a1"} << QStringList{};
    // In front of the first section, and under a marker no command files under, a record is a
    // note only with a date and a time in F1 and F2.
    QTest::newRow("front, date and time")
        << QList<QByteArray>{timed, Note("Idea", "6.3.2026", "00:00"), "1a"}
        << QStringList{"05.03.2026 09:30 @0", "06.03.2026 day @1"};
    QTest::newRow("front, no time is an address entry")
        << QList<QByteArray>{Note("Ivan", "5.3.2026", ""), "1a"} << QStringList{};
    QTest::newRow("odd marker, mixed")
        << QList<QByteArray>{"1a2", timed, Note("Ivan", "5.3.2026", ""), "1010105", dayNote}
        << QStringList{"05.03.2026 day @4", "05.03.2026 09:30 @1"};
    QTest::newRow("not a day") << QList<QByteArray>{"1a1", Note("Bad", "31.4.2026", "10:00"),
                                                    Note("Leap", "29.2.2025", "10:00")}
                               << QStringList{};
    QTest::newRow("short hand-made lines")
        << QList<QByteArray>{"1a1", "3*Short*7.3.2026*08:15#", "3*Shorter*8.3.2026#",
                             "3*T*9.3.2026"}
        << QStringList{"07.03.2026 08:15 @1", "08.03.2026 day @2", "09.03.2026 day @3"};
    QTest::newRow("lines that are no records")
        << QList<QByteArray>{"1a1", "", "x*A*5.3.2026*09:30*#", "3"} << QStringList{};
  }
  void whichRecordsAreDated() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QStringList, shown);
    QCOMPARE(Shown(FreshIndex(lines)), shown);
  }

  // The load finds the same notes in the file's bytes, whatever its line ends, as a book of the
  // same lines; the lines are counted on the way.
  void loadFindsTheSameNotes_data() {
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
  }
  void loadFindsTheSameNotes() {
    QFETCH(QByteArray, lineEnd);
    const QList<QByteArray> lines = test::MakeBook(3000, 7);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.txt");
    QVERIFY(test::WriteBytes(path, lines.join(lineEnd))); // no line end after the last line
    TRecordBook book;
    book.LoadBook(path);
    QCOMPARE(book.Count(), lines.size());
    const TNoteIndex fresh = FreshIndex(lines);
    QVERIFY(fresh.Count() > 900);
    QCOMPARE(Shown(book.DatedNotes()), Shown(fresh));
  }

  // A large book's notes are found on a thread of their own after the read: whatever comes
  // first after the load (a look at the notes, a change, a copy, a move, another load) finds
  // them as a fresh scan of the same lines does.
  void largeBookFirstActs_data() {
    QTest::addColumn<int>("act");
    const char *const acts[] = {"notes", "count", "insert", "delete", "copy", "move", "reload"};
    for (int act = 0; act < 7; ++act)
      QTest::newRow(acts[act]) << act;
  }
  void largeBookFirstActs() {
    QFETCH(int, act);
    static const QList<QByteArray> lines = test::MakeBook(60000, 11);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.txt");
    QVERIFY(test::WriteBytes(path, Serialize(lines)));
    QVERIFY(QFileInfo(path).size() > (4 << 20)); // past the size that takes the thread
    TRecordBook book;
    book.LoadBook(path);
    TRecordBook other;
    switch (act) {
    case 1:
      QCOMPARE(book.Count(), lines.size());
      break;
    case 2:
      book.InsertRecord(SectionKey(kNoteKind, "b"), Note("Bake", "20.12.2026", "9:30"));
      break;
    case 3:
      book.DeleteLine(book.Count() / 2);
      break;
    case 4:
      other = book;
      QCOMPARE(Shown(other.DatedNotes()), Shown(FreshIndex(lines)));
      break;
    case 5:
      other = std::move(book);
      book = std::move(other);
      break;
    case 6:
      book.LoadBook(path);
      break;
    }
    const TNoteIndex fresh = FreshIndex(book.Lines());
    QVERIFY(fresh.Count() > 10000);
    QCOMPARE(Shown(book.DatedNotes()), Shown(fresh));
    QCOMPARE(book.Count(), book.Lines().size());
  }

  // On one day: the day notes first, then by time, then in book order.
  void listsInDateAndTimeOrder() {
    const QList<QByteArray> lines = {"1a1",
                                     Note("A late", "20.12.2026", "18:00"),
                                     Note("A early", "20.12.2026", "07:05"),
                                     Note("A day", "20.12.2026", ""),
                                     Note("A next", "21.12.2026", "00:00"),
                                     Note("A twin", "20.12.2026", "07:05"),
                                     Note("A before", "19.12.2026", "23:59")};
    const TNoteIndex index = FreshIndex(lines);
    QCOMPARE(index.CountOn(QDate(2026, 12, 20)), 4);
    QCOMPARE(index.CountOn(QDate(2026, 12, 22)), 0);
    QCOMPARE(Shown(index),
             QStringList({"19.12.2026 23:59 @6", "20.12.2026 day @3", "20.12.2026 07:05 @2",
                          "20.12.2026 07:05 @5", "20.12.2026 18:00 @1", "21.12.2026 day @4"}));
    const std::vector<TDatedNote> page = index.Page(QDate(2026, 12, 20), QDate(9999, 12, 31), 3, 2);
    QCOMPARE(page.size(), std::size_t(2));
    QCOMPARE(page[0].Line, 1);
    QCOMPARE(page[1].Line, 4);
    QCOMPARE(index.CountBetween(QDate(2026, 12, 20), QDate(9999, 12, 31)), 5);
    QVERIFY(index.Page(QDate(2026, 12, 20), QDate(9999, 12, 31), 5, 12).empty());
  }

  // After every change of a book's lines (records filed, lines taken out and put back, section
  // lines moved) the index is the one a fresh look at the same lines gives.
  void keptThroughChanges_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {1u, 2u, 3u, 4u})
      QTest::newRow(qPrintable(QString::number(seed))) << seed;
  }
  void keptThroughChanges() {
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    const auto below = [&random](int n) { return static_cast<int>(random() % unsigned(n)); };
    test::TRecordMaker maker(seed);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.txt");
    QVERIFY(test::WriteBytes(path, Serialize(test::MakeBook(400, seed))));
    TRecordBook book;
    book.LoadBook(path);
    for (int step = 0; step < 300; ++step) {
      const char letter = static_cast<char>('a' + below(26));
      const int lines = book.Count();
      switch (below(6)) {
      case 0:
        book.InsertRecord(SectionKey(kNoteKind, QByteArray(1, letter)), maker.Note(letter));
        break;
      case 1:
        book.InsertRecord(SectionKey(kAddressKind, QByteArray(1, letter)), maker.Address(letter));
        break;
      case 2:
        book.InsertLine(below(lines + 1), maker.Note(letter));
        break;
      case 3:
        if (lines > 0)
          book.DeleteLine(below(lines));
        break;
      case 4: // a section line moved
        if (lines > 0) {
          const int from = below(lines);
          const QByteArray line = book.Line(from);
          book.DeleteLine(from);
          book.InsertLine(below(lines), line);
        }
        break;
      case 5:
        if (below(10) == 0)
          book.LoadBook(path);
        else
          book.InsertLine(below(lines + 1), below(2) ? "1" + QByteArray(1, letter) + "1" : "1q");
        break;
      }
      QCOMPARE(Shown(book.DatedNotes()), Shown(FreshIndex(book.Lines())));
      if (step % 50 == 49)
        book.SaveBook(path);
    }
  }
};

QTEST_GUILESS_MAIN(TstNoteIndex)
#include "tst_note_index.moc"
