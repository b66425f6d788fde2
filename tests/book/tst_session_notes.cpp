// The session's dated notes against the book file: after every kind of change the session
// makes (adds, edits, deletes, undo and redo both ways, restores) and after changes another
// copy writes to the file, the notes are those a fresh load of the file finds; a book in
// memory that holds another file's lines (after Save As) keeps them.

#include "book/book_session.h"
#include "tests/support/book_maker.h"
#include "tests/support/files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace kel;

namespace {

// The undo history's stand-in: the changes in the order they were made.
class TChanges : public TChangeLog {
public:
  void Record(TBookChange change) override { Steps.push_back(std::move(change)); }
  void Reset() override { Steps.clear(); }
  std::vector<TBookChange> Steps;
};

QList<TDatedNote> Listed(const TNoteIndex &index) {
  const std::vector<TDatedNote> all = index.Between(QDate(1, 1, 1), QDate(9999, 12, 31));
  return QList<TDatedNote>(all.begin(), all.end());
}

QList<TDatedNote> FreshNotes(const QString &path) {
  TRecordBook book;
  book.LoadBook(path);
  return Listed(book.DatedNotes());
}

} // namespace

class TstSessionNotes : public QObject {
  Q_OBJECT

private slots:
  void keptWithTheFile_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {11u, 12u, 13u})
      QTest::newRow(qPrintable(QString::number(seed))) << seed;
  }
  void keptWithTheFile() {
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    const auto below = [&random](int n) { return static_cast<int>(random() % unsigned(n)); };
    test::TRecordMaker maker(seed);
    QTemporaryDir dir;
    TBookSession session;
    TChanges changes;
    session.History = &changes;
    session.ResetBookPath(dir.path() + QLatin1Char('/'));
    QVERIFY(test::WriteBytes(session.BookPath, Serialize(test::MakeBook(300, seed))));
    QVERIFY(session.RefreshDatedNotes());
    QVERIFY(!session.RefreshDatedNotes()); // nothing changed: nothing read
    std::size_t undone = 0;                // steps at the end of the list that are undone
    for (int step = 0; step < 60; ++step) {
      const char letter = static_cast<char>('a' + below(26));
      TAnswer answer;
      TChangeOutcome outcome = TChangeOutcome::coNotDone;
      switch (below(6)) {
      case 0: // a new note, or an address entry with a date in its phone field
        answer = below(3) ? session.FileRecord(kNoteKind, ReadRecordLine(maker.Note(letter)))
                          : session.FileRecord(kAddressKind, ReadRecordLine(maker.Note(letter)));
        undone = 0;
        break;
      case 1: // Edit or Delete of a listed note
        session.ListComingNotes(QDate(2000, 1, 1));
        if (!session.PickRow(1 + below(kPanelRows)).Record)
          break;
        answer = below(2) ? session.DeletePicked()
                          : session.EditPicked(ReadRecordLine(maker.Note(letter)));
        undone = 0;
        break;
      case 2:
        if (changes.Steps.size() > undone) {
          answer = session.ApplyChange(changes.Steps[changes.Steps.size() - 1 - undone],
                                       TChangeWay::cwUndo, outcome, {});
          undone += outcome == TChangeOutcome::coApplied ? 1 : 0;
        }
        break;
      case 3:
        if (undone > 0) {
          answer = session.ApplyChange(changes.Steps[changes.Steps.size() - undone],
                                       TChangeWay::cwRedo, outcome, {});
          undone -= outcome == TChangeOutcome::coApplied ? 1 : 0;
        }
        break;
      case 4: { // another copy writes the book
        TRecordBook other;
        other.LoadBook(session.BookPath);
        other.InsertRecord(SectionKey(kNoteKind, QByteArray(1, letter)), maker.Note(letter));
        if (other.Count() > 100)
          other.DeleteLine(below(other.Count()));
        other.SaveBook(session.BookPath);
        break;
      }
      case 5: // a restore of the newest backup (an undo then takes it back line by line)
        if (!session.RestoreBackup().BackupChoice)
          break;
        answer = session.RestoreFrom(session.RestoreBackup().BackupChoice->Backups.first().Path);
        undone = 0;
        break;
      }
      QCOMPARE(answer.Error, QString());
      session.RefreshDatedNotes();
      QCOMPARE(Listed(session.DatedNotes()), FreshNotes(session.BookPath));
    }
  }

  // Save As leaves the book in memory holding the lines it wrote while the default book is the
  // one in use: the notes come from the default book's file, and the lines in memory stay.
  void saveAsKeepsTheBookInMemory() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    TBookSession session;
    session.ResetBookPath(folder);
    QVERIFY(test::WriteBytes(session.BookPath, Serialize(test::MakeBook(200, 1))));
    const QString other = folder + "Other.txt";
    QVERIFY(test::WriteBytes(other, Serialize(test::MakeBook(200, 2))));
    QCOMPARE(session.OpenBook(other).Error, QString());
    const QList<QByteArray> opened = session.Book.Lines();
    session.SaveAs(folder);
    QCOMPARE(session.SaveBookAs(folder + "Copy.txt").Error, QString());
    QVERIFY(session.RefreshDatedNotes());
    QCOMPARE(Listed(session.DatedNotes()), FreshNotes(session.BookPath));
    QVERIFY(Listed(session.DatedNotes()) != FreshNotes(other));
    QCOMPARE(session.Book.Lines(), opened);
    QVERIFY(!session.RefreshDatedNotes());
    // A book that cannot be read has no notes, and is not tried again until it changes.
    QVERIFY(QFile::remove(session.BookPath));
    QVERIFY(session.RefreshDatedNotes());
    QCOMPARE(session.DatedNotes().Count(), 0);
    QVERIFY(!session.RefreshDatedNotes());
  }
};

QTEST_GUILESS_MAIN(TstSessionNotes)
#include "tst_session_notes.moc"
