// The find bar driven through the main window as a user drives it: Ctrl+F, typing, F3, Tab into
// the results, Enter on a found note, Escape.

#include "records_window.h"
#include "tests/support/records.h"

#include <QLineEdit>

using namespace kel;
using namespace kel::test;

namespace {

// Twenty address entries "Kim 01" .. "Kim 20" under "k", a note under "m" and one in front.
QByteArray Book() {
  QList<QByteArray> lines = TemplateLines();
  for (int k = 20; k >= 1; --k) {
    lines.insert(lines.indexOf("1k") + 1,
                 MakeRecordLine(Fields({"Kim " + QByteArray::number(k).rightJustified(2, '0'),
                                        "555 01" + QByteArray::number(k).rightJustified(2, '0')})));
  }
  lines.insert(lines.indexOf("1m1") + 1,
               MakeRecordLine(Fields({"Meeting", "5.3.2026", "09:30", "Kim brings the papers"})));
  return Serialize(lines);
}

} // namespace

class TestFindBar : public QObject {
  Q_OBJECT

  std::unique_ptr<TRecordsWindow> w_;

  QLineEdit *FindEdit() { return w_->Control<QLineEdit>("FindEdit1"); }
  QWidget *Bar() { return w_->Control<QWidget>("FindBar1"); }
  QString Status() {
    const QLabel *panel = w_->Control<QWidget>("StatusBar1")->findChild<QLabel *>();
    return panel ? panel->text() : QString();
  }
  // A key to the window as the user gives it: through the focus widget, so shortcuts work.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }

private slots:
  void init() {
    w_ = std::make_unique<TRecordsWindow>();
    QVERIFY(w_->Start(Book()));
    w_->Form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w_->Form()));
  }
  void cleanup() { w_.reset(); }

  void typingFindsPagesAndEscapeRestores() {
    w_->SearchFor(QStringLiteral("Meeting"));
    w_->AddressBook();
    const QStringList searched = w_->ShownNames();
    QVERIFY(!Bar()->isVisible());
    const QByteArray before = w_->BookBytes();
    Key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Bar()->isVisible());
    QVERIFY(FindEdit()->hasFocus());
    QTest::keyClicks(FindEdit(), QStringLiteral("kim"));
    QCOMPARE(w_->ShownNames().size(), 12);
    QCOMPARE(w_->ShownNames().first(), QStringLiteral("Kim 01"));
    Key(Qt::Key_F3);
    QCOMPARE(w_->ShownNames(), QStringList({"Kim 13", "Kim 14", "Kim 15", "Kim 16", "Kim 17",
                                            "Kim 18", "Kim 19", "Kim 20", "Meeting"}));
    Key(Qt::Key_F3);
    QVERIFY(Status().startsWith(QStringLiteral("No more records found")));
    QCOMPARE(w_->ShownNames().size(), 9);
    // Typing never writes the book.
    QCOMPARE(w_->BookBytes(), before);
    Key(Qt::Key_Escape);
    QVERIFY(!Bar()->isVisible());
    QCOMPARE(w_->ShownNames(), searched);
  }

  // A digit query finds phones however written; Tab goes to the results, where Enter picks the
  // found note and the editor shows it as a note.
  void pickFoundNoteByKeys() {
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(FindEdit(), QStringLiteral("555-0107"));
    QCOMPARE(w_->ShownNames(), QStringList({"Kim 07"}));
    FindEdit()->selectAll();
    QTest::keyClicks(FindEdit(), QStringLiteral("papers"));
    QCOMPARE(w_->ShownNames(), QStringList({"Meeting"}));
    Key(Qt::Key_Tab);
    QVERIFY(w_->Panel()->hasFocus());
    Key(Qt::Key_Return);
    QVERIFY(w_->RowPicked(1));
    QCOMPARE(w_->Label(1), QStringLiteral(" Date"));
    QCOMPARE(w_->Values().mid(0, 4),
             QStringList({"Meeting", "5.3.2026", "09:30", "Kim brings the papers"}));
    QCOMPARE(w_->Session().RecordKind, kNoteKind);
  }
};

QTEST_MAIN(TestFindBar)
#include "tst_find_bar.moc"
