// The open book's undo history on its QUndoStack, driven through a book session on real files:
// the steps' names, the stack moving only when the session carried the step out, a refused step
// leaving the stack, a failed one staying for another try, and a new stack for another book.

#include "book/book_session.h"
#include "history/book_history.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kel;
using namespace kel::test;

class TstBookHistory : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TBookSession> session_;
  std::unique_ptr<TBookHistory> history_;

  QString Book() const { return dir_->filePath(QStringLiteral("Test.txt")); }
  void Add(const QByteArray &name) {
    const TAnswer answer = session_->AddRecord(Fields({name, "555"}));
    QCOMPARE(answer.Error, QString());
    QCOMPARE(answer.Notice, QString());
  }

private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(WriteBytes(Book(), "1a\r\n1c\r\n1010105\r\n"));
    session_ = std::make_unique<TBookSession>();
    history_ = std::make_unique<TBookHistory>(*session_);
    session_->Start(dir_->path() + QLatin1Char('/'));
    session_->RecordKind = kAddressKind;
  }
  void cleanup() {
    history_.reset();
    session_.reset();
  }

  void stepsAreNamedAndTakenBackInTurn() {
    const QByteArray empty = ReadBytes(Book());
    Add("Ann Lee");
    const QByteArray one = ReadBytes(Book());
    Add("Carl Test");
    const QByteArray two = ReadBytes(Book());
    QCOMPARE(history_->Stack().undoText(), QStringLiteral("Add Carl Test"));
    QCOMPARE(history_->Undo().Error, QString());
    QCOMPARE(ReadBytes(Book()), one);
    QCOMPARE(history_->Stack().redoText(), QStringLiteral("Add Carl Test"));
    QCOMPARE(history_->Stack().undoText(), QStringLiteral("Add Ann Lee"));
    QCOMPARE(history_->Undo().Error, QString());
    QCOMPARE(ReadBytes(Book()), empty);
    QVERIFY(!history_->Stack().canUndo());
    QCOMPARE(history_->Undo().Notice, QString()); // nothing left: nothing happens
    QCOMPARE(history_->Redo().Error, QString());
    QCOMPARE(history_->Redo().Error, QString());
    QCOMPARE(ReadBytes(Book()), two);
    // A new step drops what could be redone.
    QCOMPARE(history_->Undo().Error, QString());
    Add("Cid Moe");
    QVERIFY(!history_->Stack().canRedo());
    QCOMPARE(history_->Stack().undoText(), QStringLiteral("Add Cid Moe"));
  }

  // The record a step added was deleted by someone else: the undo is refused, the book stays
  // as it is, and the step leaves the stack, so the next Undo takes the step before it.
  void refusedStepLeavesTheStack() {
    Add("Ann Lee");
    Add("Carl Test");
    QByteArray outside = ReadBytes(Book());
    outside.replace("3*Carl Test*555********#\r\n", "");
    QVERIFY(WriteBytes(Book(), outside));
    const TAnswer refused = history_->Undo();
    QVERIFY2(refused.Notice.startsWith(QStringLiteral("Cannot undo \"Add Carl Test\"")),
             qPrintable(refused.Notice));
    QCOMPARE(ReadBytes(Book()), outside);
    QCOMPARE(history_->Stack().count(), 1);
    QVERIFY(!history_->Stack().canRedo());
    QCOMPARE(history_->Stack().undoText(), QStringLiteral("Add Ann Lee"));
    QCOMPARE(history_->Undo().Notice, QString());
    QCOMPARE(ReadBytes(Book()), QByteArray("1a\r\n1c\r\n1010105\r\n"));
  }

  // An undo that cannot be written (a folder stands where the book was) stays on the stack,
  // and works once the book is back.
  void failedStepStays() {
    Add("Ann Lee");
    const QByteArray added = ReadBytes(Book());
    QVERIFY(QFile::rename(Book(), Book() + QStringLiteral(".away")));
    QVERIFY(QDir().mkdir(Book()));
    const TAnswer failed = history_->Undo();
    QVERIFY(!failed.Error.isEmpty());
    QVERIFY(history_->Stack().canUndo());
    QCOMPARE(history_->Stack().undoText(), QStringLiteral("Add Ann Lee"));
    QVERIFY(QDir().rmdir(Book()));
    QVERIFY(QFile::rename(Book() + QStringLiteral(".away"), Book()));
    QCOMPARE(ReadBytes(Book()), added);
    QCOMPARE(history_->Undo().Error, QString());
    QCOMPARE(ReadBytes(Book()), QByteArray("1a\r\n1c\r\n1010105\r\n"));
  }

  // The stack belongs to the open book: Open, New and Save As start a new one.
  void anotherBookStartsAfresh_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("Open") << 0;
    QTest::newRow("New") << 1;
    QTest::newRow("Save As") << 2;
  }
  void anotherBookStartsAfresh() {
    QFETCH(int, command);
    Add("Ann Lee");
    QVERIFY(history_->Stack().canUndo());
    const QString dir = dir_->path() + QLatin1Char('/');
    const TAnswer answer = command == 0   ? session_->Open(dir)
                           : command == 1 ? session_->New(dir)
                                          : session_->SaveAs(dir);
    Q_UNUSED(answer);
    QCOMPARE(history_->Stack().count(), 0);
  }
};

QTEST_GUILESS_MAIN(TstBookHistory)

#include "tst_book_history.moc"
