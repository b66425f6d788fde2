// The record kinds and the commands that change the book (Add, Delete, Edit), driven through
// the main window as a user would, with the book file checked after every step.

#include "records_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

using namespace kel;
using namespace kel::test;

namespace {

const QByteArray kAnnLee = "3*Ann Lee*555 0101*555 0111*555 0122*1 Main St*Springfield*555 0199*"
                           "ann@example.com*www.example.com*#";
const QByteArray kAdamRoss = "3*Adam Ross*555 0202*555 0303*******#";

QList<QByteArray> SampleLines() { return ParseLines(FixtureBytes("records_sample.txt")); }

// The sample book with one line filed the way Add files it.
QList<QByteArray> SampleWith(const QByteArray &key, const QByteArray &line) {
  TRecordBook book;
  book.SetLines(SampleLines());
  book.InsertRecord(key, line);
  return book.Lines();
}

QList<QByteArray> Without(QList<QByteArray> lines, const QByteArray &line) {
  lines.removeOne(line);
  return lines;
}

} // namespace

class TestRecordChanges : public QObject {
  Q_OBJECT

  std::unique_ptr<TRecordsWindow> w_;

  bool StartWith(const QByteArray &book) {
    w_ = std::make_unique<TRecordsWindow>();
    return w_->Start(book);
  }
  // Keys as the user types them: each goes to whatever widget has the focus by then.
  static void TypeKeys(const QString &text) {
    for (const QChar ch : text)
      QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
  }
  // Search by a first letter and click the row showing name.
  bool PickByName(const QString &letter, const QString &name) {
    w_->SearchFor(letter);
    const int row = static_cast<int>(w_->ShownNames().indexOf(name)) + 1;
    return row > 0 && w_->ClickRow(row);
  }

private slots:
  void init() { QVERIFY(StartWith(FixtureBytes("records_sample.txt"))); }
  void cleanup() { w_.reset(); }

  void modeButtons_data() {
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("headers");
    const QStringList address = {
        " Full Name", " Home Fhone", " Personal Fhone", " Business Fhone", " Str. Addres",
        " City",      " Fax",        " e-mail",         " Web page"};
    const QStringList note = {" Title", " Date", " Time", " ", " ", " ", " ", " ", " "};
    const QStringList addressHeaders = {"        Full name", "Home. Fhone", "Pers. Fhone"};
    const QStringList noteHeaders = {"        Title", " Date", " Time"};
    QTest::newRow("address book, letter k") << false << "k" << address << addressHeaders;
    QTest::newRow("notes, typed Xy") << true << "Xy" << note << noteHeaders;
    QTest::newRow("notes, empty letter box") << true << "" << note << noteHeaders;
    QTest::newRow("address book, letter i") << false << "i" << address << addressHeaders;
  }
  void modeButtons() {
    QFETCH(bool, notes);
    QFETCH(QString, letter);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, headers);
    // Values typed before a mode button is pressed are lost, the open cell editor's too.
    w_->Type(1, QStringLiteral("555 0101"));
    w_->Type(4, QStringLiteral("1 Main St"), true);
    w_->Control<QComboBox>("ComboBox4")->setEditText(letter);
    if (notes)
      w_->Notes();
    else
      w_->AddressBook();
    QStringList expectedValues(kFieldCount);
    expectedValues[0] = letter;
    QCOMPARE(w_->Values(), expectedValues);
    QStringList shownLabels;
    for (int row = 0; row < kFieldCount; ++row)
      shownLabels << w_->Label(row);
    QCOMPARE(shownLabels, labels);
    const QString title = notes ? QStringLiteral("Notes") : QStringLiteral("Address Book");
    QCOMPARE(w_->Control<QLabel>("Panel2")->text(), title);
    QCOMPARE(w_->Control<QLabel>("StatusPanel")->text(), title);
    QCOMPARE(w_->Session().RecordKind, notes ? kNoteKind : kAddressKind);
    QCOMPARE(
        (QStringList{w_->Control<QLabel>("Label3")->text(), w_->Control<QLabel>("Label48")->text(),
                     w_->Control<QLabel>("Label49")->text()}),
        headers);
    // The label column is not editable.
    QVERIFY(!(w_->Grid()->item(0, kLabelColumn)->flags() & Qt::ItemIsEditable));
  }

  // Back from another window the kind is address entries again while the typed note stays;
  // Add then files it as an address entry.
  void activationTurnsNoteIntoAddress() {
    w_->Notes();
    w_->Type(0, QStringLiteral("Meeting"));
    w_->Type(1, QStringLiteral("5.3.2006"));
    w_->Reactivate();
    QCOMPARE(w_->Session().RecordKind, kAddressKind);
    QCOMPARE(w_->Label(0), QStringLiteral(" Full Name"));
    QCOMPARE(w_->Value(1), QStringLiteral("5.3.2006"));
    QCOMPARE(w_->Control<QLabel>("Label3")->text(), QStringLiteral("        Title"));
    QCOMPARE(w_->Control<QLabel>("StatusPanel")->text(), QStringLiteral("Notes"));
    w_->Add();
    QCOMPARE(w_->BookLines(), SampleWith("1m", "3*Meeting*5.3.2006********#"));
  }

  void add_data() {
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QStringList>("typed"); // rows 0, 1, ...
    QTest::addColumn<QByteArray>(
        "key"); // the marker it lands after; "none": line 0; empty: refused
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("notice");
    const QString noKey = QString::fromLatin1(kNoKeyNotice);
    QTest::newRow("address") << false << QStringList{"Ann Lee", "555 0101"} << QByteArray("1a")
                             << QByteArray("3*Ann Lee*555 0101********#") << "";
    QTest::newRow("capital letter") << false << QStringList{"Zoe Lee"} << QByteArray("1z")
                                    << QByteArray("3*Zoe Lee*********#") << "";
    QTest::newRow("small letter") << false << QStringList{"zed"} << QByteArray("1z")
                                  << QByteArray("3*zed*********#") << "";
    QTest::newRow("note") << true << QStringList{"Meeting", "5.3.2006", "09:30", "Room 4"}
                          << QByteArray("1m1")
                          << QByteArray("3*Meeting*5.3.2006*09:30*Room 4******#") << "";
    QTest::newRow("note, letter i: line 0") << true << QStringList{"Idea two"} << QByteArray("none")
                                            << QByteArray("3*Idea two*********#") << "";
    QTest::newRow("address, letter i: line 0")
        << false << QStringList{"ivy Hall"} << QByteArray("none")
        << QByteArray("3*ivy Hall*********#") << "";
    QTest::newRow("nine fields") << false << QStringList{"Bo",   "1", "2",        "3",     "4 St",
                                                         "Town", "5", "bo@x.org", "bo.org"}
                                 << QByteArray("1b")
                                 << QByteArray("3*Bo*1*2*3*4 St*Town*5*bo@x.org*bo.org*#") << "";
    QTest::newRow("typed text as UTF-8")
        << false << QStringList{QString::fromUtf8("Bjørn Ås")} << QByteArray("1b")
        << QByteArray("3*Bj\xc3\xb8rn \xc3\x85s*********#") << "";
    QTest::newRow("empty name") << false << QStringList{"", "555 0101"} << QByteArray()
                                << QByteArray() << noKey;
    QTest::newRow("leading blank: filed by its letter, stored as typed")
        << false << QStringList{" Ann"} << QByteArray("1a") << QByteArray("3* Ann*********#") << "";
    QTest::newRow("only blanks") << false << QStringList{"   "} << QByteArray() << QByteArray()
                                 << noKey;
    QTest::newRow("digit: line 0") << false << QStringList{"9 Lives"} << QByteArray("none")
                                   << QByteArray("3*9 Lives*********#") << "";
    QTest::newRow("sign: line 0") << true << QStringList{"-todo"} << QByteArray("none")
                                  << QByteArray("3*-todo*********#") << "";
    QTest::newRow("accented letter: its base letter")
        << false << QStringList{QString::fromUtf8("Émile")} << QByteArray("1e")
        << QByteArray("3*\xc3\x89mile*********#") << "";
    QTest::newRow("Ölund, note") << true << QStringList{QString::fromUtf8("Ölund")}
                                 << QByteArray("1o1") << QByteArray("3*\xc3\x96lund*********#")
                                 << "";
    QTest::newRow("star in name")
        << false << QStringList{"Ann*Lee"} << QByteArray() << QByteArray()
        << "A field cannot hold these characters: \"*\". Nothing was filed.";
    QTest::newRow("hash and star")
        << false << QStringList{"Ann", "#12", "", "", "", "", "", "a*b"} << QByteArray()
        << QByteArray() << "A field cannot hold these characters: \"*\", \"#\". Nothing was filed.";
  }
  void add() {
    QFETCH(bool, notes);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, line);
    QFETCH(QString, notice);
    if (notes)
      w_->Notes();
    // The last value is still in its cell editor when Add is pressed: it counts all the same.
    for (int row = 0; row < typed.size(); ++row)
      w_->Type(row, typed[row], row == typed.size() - 1);
    const QByteArray before = w_->BookBytes();
    // A click that leaves the focus in the cell, as a key press on the button would.
    w_->Button("Button6")->click();
    QCOMPARE(MessageSeam::Errors(), QStringList());
    if (key.isEmpty()) {
      QCOMPARE(MessageSeam::Notices(), QStringList{notice});
      QCOMPARE(w_->BookBytes(), before);
    } else {
      QCOMPARE(MessageSeam::Notices(), QStringList());
      QCOMPARE(w_->BookLines(), SampleWith(key == "none" ? QByteArray("1i") : key, line));
      QVERIFY(w_->BookBytes().endsWith("\r\n"));
    }
    // Add keeps the editor as it was.
    for (int row = 0; row < typed.size(); ++row)
      QCOMPARE(w_->Value(row), typed[row]);
  }

  void addFilesNewestFirst() {
    w_->Type(0, QStringLiteral("Amy Day"));
    w_->Add();
    w_->Add();
    w_->Type(0, QStringLiteral("abe"));
    w_->Add();
    const QList<QByteArray> lines = w_->BookLines();
    const int marker = static_cast<int>(lines.indexOf("1a"));
    QCOMPARE(lines.mid(marker, 6),
             (QList<QByteArray>{"1a", "3*abe*********#", "3*Amy Day*********#",
                                "3*Amy Day*********#", kAdamRoss, kAnnLee}));
    QCOMPARE(lines.size(), SampleLines().size() + 3);
  }

  void addTheLetterBoxText() {
    w_->Control<QComboBox>("ComboBox4")->setCurrentIndex(1); // "b"
    w_->AddressBook();
    w_->Add();
    QCOMPARE(w_->BookLines(), SampleWith("1b", "3*b*********#"));
  }

  void addWithoutBookFile() {
    QVERIFY(QFile::remove(w_->BookPath()));
    w_->Type(0, QStringLiteral("Ann"));
    w_->Add();
    QCOMPARE(MessageSeam::Errors(),
             QStringList{"Cannot open file " + QDir::toNativeSeparators(w_->BookPath()) + "."});
    QVERIFY(!QFile::exists(w_->BookPath()));
  }

  // A paste can bring a line break into a value; neither Add nor Edit may file it.
  void refusedLineBreaks_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("add, LF") << false << "1 Main St\nSpringfield"
                             << "LF (line break)";
    QTest::newRow("add, CR LF") << false << "1 Main St\r\nSpringfield"
                                << "CR (line break), LF (line break)";
    QTest::newRow("edit, CR") << true << "1 Main St\rSpringfield"
                              << "CR (line break)";
    QTest::newRow("edit, star") << true << "1*Main"
                                << "\"*\"";
  }
  void refusedLineBreaks() {
    QFETCH(bool, edit);
    QFETCH(QString, value);
    QFETCH(QString, named);
    if (edit)
      QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    else
      w_->Type(0, QStringLiteral("Ann Lee"));
    w_->Paste(4, value);
    const QByteArray before = w_->BookBytes();
    if (edit)
      w_->Edit();
    else
      w_->Add();
    QCOMPARE(MessageSeam::Notices(), QStringList{"A field cannot hold these characters: " + named +
                                                 ". Nothing was filed."});
    QCOMPARE(w_->BookBytes(), before);
    QCOMPARE(w_->Session().RecordSelected, edit); // a refused Edit keeps the pick
  }

  void deletePickedRecord() {
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    QCOMPARE(w_->Value(7), QStringLiteral("ann@example.com"));
    w_->Delete();
    QCOMPARE(MessageSeam::Questions(), QStringList{"Delete record|Delete?"});
    QCOMPARE(w_->BookLines(), Without(SampleLines(), kAnnLee));
    // The editor and the panel stay as they were; the pick is gone.
    QCOMPARE(w_->Value(0), QStringLiteral("Ann Lee"));
    QCOMPARE(w_->ShownNames(), (QStringList{"Adam Ross", "Ann Lee"}));
    w_->Delete();
    QCOMPARE(MessageSeam::Notices(), QStringList{kChooseRecordNotice});
    QCOMPARE(MessageSeam::Questions().size(), 1);
  }

  void answerNoChangesNothing_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("delete") << false;
    QTest::newRow("edit") << true;
  }
  void answerNoChangesNothing() {
    QFETCH(bool, edit);
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Adam Ross")));
    w_->Type(1, QStringLiteral("555 7777"));
    const QByteArray before = w_->BookBytes();
    MessageSeam::QueueAnswer(false);
    edit ? w_->Edit() : w_->Delete();
    QCOMPARE(w_->BookBytes(), before);
    QVERIFY(w_->Session().RecordSelected);
    // The pick stays, so the next Yes goes ahead.
    edit ? w_->Edit() : w_->Delete();
    const QString question =
        edit ? QStringLiteral("Edit record|Edit?") : QStringLiteral("Delete record|Delete?");
    QCOMPARE(MessageSeam::Questions(), (QStringList{question, question}));
    TRecordBook expected;
    expected.SetLines(Without(SampleLines(), kAdamRoss));
    if (edit)
      expected.InsertRecord("1a", "3*Adam Ross*555 7777*555 0303*******#");
    QCOMPARE(w_->BookLines(), expected.Lines());
  }

  // The automatic pick of a search marks the record but is no pick for Delete and Edit.
  void automaticPickIsNoChoice() {
    w_->SearchFor(QStringLiteral("Ann Lee"));
    QVERIFY(w_->RowPicked(2));
    QVERIFY(!w_->Session().RecordSelected);
    w_->Delete();
    w_->Edit();
    QCOMPARE(MessageSeam::Notices(), (QStringList{kChooseRecordNotice, kChooseRecordNotice}));
    QCOMPARE(MessageSeam::Questions(), QStringList());
    QCOMPARE(w_->BookLines(), SampleLines());
  }

  // A pick made by a click, then a search that picks another record automatically: Delete acts
  // on the record picked last.
  void automaticPickMovesTheSelection() {
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Adam Ross")));
    w_->SearchFor(QStringLiteral("Ann Lee"));
    QVERIFY(w_->Session().RecordSelected);
    w_->Delete();
    QCOMPARE(w_->BookLines(), Without(SampleLines(), kAnnLee));
  }

  void pickDroppedByActivation() {
    w_->Notes();
    QVERIFY(PickByName(QStringLiteral("m"), QStringLiteral("Meeting")));
    w_->Reactivate();
    w_->Edit();
    QCOMPARE(MessageSeam::Notices(), QStringList{kChooseRecordNotice});
    QCOMPARE(w_->BookLines(), SampleLines());
  }

  void editReplacesRecord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("new phone: first of its section")
        << "Ann Lee"
        << "555 9999" << QByteArray("1a")
        << QByteArray("3*Ann Lee*555 9999*555 0111*555 0122*1 Main St*Springfield*555 0199*"
                      "ann@example.com*www.example.com*#");
    QTest::newRow("new name: another section")
        << "Zoe Lee"
        << "555 0101" << QByteArray("1z")
        << QByteArray("3*Zoe Lee*555 0101*555 0111*555 0122*1 Main St*Springfield*555 0199*"
                      "ann@example.com*www.example.com*#");
  }
  void editReplacesRecord() {
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, line);
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    w_->Type(0, name);
    w_->Type(1, phone, true);
    w_->Edit();
    QCOMPARE(MessageSeam::Questions(), QStringList{"Edit record|Edit?"});
    TRecordBook expected;
    expected.SetLines(Without(SampleLines(), kAnnLee));
    expected.InsertRecord(key, line);
    QCOMPARE(w_->BookLines(), expected.Lines());
    QVERIFY(!w_->Session().RecordSelected);
    w_->Edit();
    QCOMPARE(MessageSeam::Notices(), QStringList{kChooseRecordNotice});
  }

  void editWithoutKeyKeepsRecord() {
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    w_->Type(0, QString());
    w_->Edit();
    QCOMPARE(MessageSeam::Questions(), QStringList{"Edit record|Edit?"});
    QCOMPARE(MessageSeam::Notices(), QStringList{kNoKeyNotice});
    QCOMPARE(w_->BookLines(), SampleLines());
    QVERIFY(w_->Session().RecordSelected);
  }

  // Notes listed, then the address kind chosen: the picked note is filed as an address entry.
  void editFilesUnderCurrentKind() {
    w_->Notes();
    w_->SearchFor(QStringLiteral("m"));
    w_->AddressBook();
    QCOMPARE(w_->ShownNames(), QStringList{"Meeting"});
    QVERIFY(w_->ClickRow(1));
    w_->Edit();
    TRecordBook expected;
    expected.SetLines(Without(SampleLines(), "3*Meeting*5.3.2006*09:30*Room 4******#"));
    expected.InsertRecord("1m", "3*Meeting*5.3.2006*09:30*Room 4******#");
    QCOMPARE(w_->BookLines(), expected.Lines());
  }

  // Fields from a book in another encoding keep their bytes when only another field changes.
  void editKeepsUntouchedBytes() {
    QList<QByteArray> lines = SampleLines();
    lines.insert(lines.indexOf("1r") + 1, "3*Ren\xe9 Roux*555 1*Caf\xe9*******#");
    QVERIFY(w_->WriteBook(Serialize(lines)));
    QVERIFY(PickByName(QStringLiteral("r"), QStringLiteral("Ren\u00e9 Roux")));
    QCOMPARE(w_->Value(2), QStringLiteral("Caf\u00e9"));
    w_->Type(1, QStringLiteral("555 2"));
    w_->Edit();
    QCOMPARE(w_->BookLines().at(lines.indexOf("1r") + 1),
             QByteArray("3*Ren\xe9 Roux*555 2*Caf\xe9*******#"));
  }

  // After the pick, an Add in the same section moves the picked line down by one: Delete and
  // Edit must not touch the line that now stands at the picked index (Adam Ross).
  void stalePickTouchesNothing_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("delete") << false;
    QTest::newRow("edit") << true;
  }
  void stalePickTouchesNothing() {
    QFETCH(bool, edit);
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    const int picked = w_->Session().SelectedLine;
    w_->Type(0, QStringLiteral("Amy Day"));
    w_->Add();
    const QByteArray afterAdd = w_->BookBytes();
    QCOMPARE(w_->BookLines().at(picked), kAdamRoss);
    edit ? w_->Edit() : w_->Delete();
    QCOMPARE(MessageSeam::Notices(), QStringList{kChooseRecordNotice});
    // The stale pick is found before the question, whose Yes could not be carried out.
    QCOMPARE(MessageSeam::Questions(), QStringList());
    QCOMPARE(w_->BookBytes(), afterAdd);
    QVERIFY(!w_->Session().RecordSelected);
  }

  // A pick whose index lies past the end of a smaller book opened since.
  void pickBeyondSmallerBook() {
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    QVERIFY(w_->WriteBook("1a\r\n"));
    w_->Delete();
    QCOMPARE(MessageSeam::Notices(), QStringList{kChooseRecordNotice});
    QCOMPARE(MessageSeam::Questions(), QStringList());
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(w_->BookBytes(), QByteArray("1a\r\n"));
  }

  void deleteWithoutBookFile() {
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    QVERIFY(QFile::remove(w_->BookPath()));
    w_->Delete();
    QCOMPARE(MessageSeam::Errors(),
             QStringList{"Cannot open file " + QDir::toNativeSeparators(w_->BookPath()) + "."});
    QVERIFY(!QFile::exists(w_->BookPath()));
    QVERIFY(w_->Session().RecordSelected);
  }

  // The keyboard: Enter commits a value and moves down a row, Tab walks the value cells only and
  // leaves the grid after the last one, and Alt+A is Add.
  void keyboardInTheFieldEditor() {
    QWidget &form = w_->Form();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTableWidget *grid = w_->Grid();
    grid->setFocus();
    grid->setCurrentCell(0, kValueColumn);
    TypeKeys(QStringLiteral("Zed Ray")); // typing starts editing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the value from its event loop
    QCOMPARE(w_->Value(0), QStringLiteral("Zed Ray"));
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), kValueColumn);
    TypeKeys(QStringLiteral("555 9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // commits, next value cell
    QCOMPARE(w_->Value(1), QStringLiteral("555 9"));
    QCOMPARE(grid->currentRow(), 2);
    QCOMPARE(grid->currentColumn(), kValueColumn);
    QTest::keyClick(grid, Qt::Key_Backtab);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), kValueColumn);
    for (int row = 1; row < kFieldCount - 1; ++row)
      QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->currentRow(), kFieldCount - 1);
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Tab); // from the last value cell on to the next control
    QCOMPARE(QApplication::focusWidget(), w_->Button("Button6"));

    QCOMPARE(QApplication::activeWindow(), &form);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    // A mnemonic presses its button the way a click does, after the button's short animation.
    QTRY_COMPARE(w_->BookLines().value(w_->BookLines().indexOf("1z") + 1),
                 QByteArray("3*Zed Ray*555 9********#"));
    QCOMPARE(MessageSeam::Notices(), QStringList());
  }

  // Edit, Undo and Redo: the items name the step; Ctrl+Z gives back the book byte for byte and
  // Ctrl+Y (or Ctrl+Shift+Z) the book after the step; while a cell editor is open, Ctrl+Z is
  // the cell's own.
  void undoRedoThroughTheEditMenu() {
    auto *undo = w_->Form().findChild<QAction *>(QStringLiteral("Undo1"));
    auto *redo = w_->Form().findChild<QAction *>(QStringLiteral("Redo1"));
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled());
    const QByteArray before = w_->BookBytes();
    QVERIFY(PickByName(QStringLiteral("a"), QStringLiteral("Ann Lee")));
    w_->Delete();
    const QByteArray deleted = w_->BookBytes();
    QVERIFY(deleted != before);
    QCOMPARE(undo->text(), QStringLiteral("&Undo Delete Ann Lee"));
    QVERIFY(undo->isEnabled() && !redo->isEnabled());

    w_->Button("Button1")->setFocus();
    QTest::keyClick(&w_->Form(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(w_->BookBytes(), before);
    QCOMPARE(redo->text(), QStringLiteral("&Redo Delete Ann Lee"));
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    QTest::keyClick(&w_->Form(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w_->BookBytes(), deleted);
    QTest::keyClick(&w_->Form(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&w_->Form(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w_->BookBytes(), deleted);

    // In an open cell editor Ctrl+Z takes back the typing, not the book's step.
    w_->Type(1, QStringLiteral("555 4444"), true);
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(cell);
    QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(cell->text() != QStringLiteral("555 4444"));
    QCOMPARE(w_->BookBytes(), deleted);
    QVERIFY(undo->isEnabled());
    QCOMPARE(MessageSeam::Notices(), QStringList());
  }

  // Every button and menu of the window has its own mnemonic letter.
  void mnemonicsDoNotClash() {
    QStringList letters;
    QStringList names;
    const auto take = [&](const QString &text, const QString &name) {
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      if (at >= 0 && at + 1 < text.size()) {
        letters << text.at(at + 1).toLower();
        names << name;
      }
    };
    for (QPushButton *button : w_->Form().findChildren<QPushButton *>()) {
      const bool arrow =
          button->text() == QStringLiteral("<") || button->text() == QStringLiteral(">");
      QVERIFY2(arrow ? !button->shortcut().isEmpty() : button->text().contains(QLatin1Char('&')),
               qPrintable(button->objectName()));
      take(button->text(), button->objectName());
    }
    for (QAction *menu : w_->Form().menuBar()->actions())
      take(menu->text(), menu->text());
    for (const QString &letter : letters)
      QVERIFY2(letters.count(letter) == 1, qPrintable(letter + " in " + names.join(u',')));
    for (const QString &letter :
         {QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("i")})
      QVERIFY2(letters.contains(letter), qPrintable(letter));
  }
};

QTEST_MAIN(TestRecordChanges)
#include "tst_record_changes.moc"
