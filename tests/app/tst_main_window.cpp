// The main window as a frame: start-up, activation, closing, Help, the About box and the error
// box, driven offscreen over a temporary data folder.

#include "about/about_box.h"
#include "organizer/help_window.h"
#include "organizer/main_window.h"
#include "tests/support/main_window_fixture.h"
#include "ui/activation.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace kel;
using kel::test::Caption;

class TestMainWindow : public QObject {
  Q_OBJECT

  test::TMainWindowFixture window_; // the pointers below are its windows
  TForm3 *form3_ = nullptr;
  TForm2 *form2_ = nullptr;
  QWidget *otherForm_ = nullptr; // stands in for the game window
  int endCalls_ = 0;

  QString DataPath(const QString &name) const { return window_.DataPath(name); }

  const TBookSession &Session() const { return window_.Session(); }
  template <class W> W *Control(const char *name) { return window_.Control<W>(name); }
  QLabel *Label(const char *name) { return Control<QLabel>(name); }
  QComboBox *Box(const char *name) { return Control<QComboBox>(name); }
  QString Value(int row) {
    auto *item = Control<QTableWidget>("StringGrid1")->item(row, 1);
    return item ? item->text() : QString();
  }

private slots:
  // The program's start: main window, About box visible, then the main window's activation.
  void init() {
    endCalls_ = 0;
    QVERIFY(window_.Prepare([this] { ++endCalls_; }));
    TForm2::AboutPage = 0;
    otherForm_ = window_.OtherForm();
    window_.Open({.AboutBox = true});
    form3_ = &window_.Form();
    form2_ = window_.AboutBox();
  }

  void cleanup() {
    window_.Close();
    form3_ = nullptr;
    form2_ = nullptr;
    otherForm_ = nullptr;
  }

  void startSequence() {
    QVERIFY(!form2_->isVisible());
    QVERIFY(form2_->Memo1->toPlainText().isEmpty());
    QCOMPARE(form3_->windowTitle(), QStringLiteral("Kelvadore 1.2"));
    QCOMPARE(Control<QWidget>("Client")->size(), QSize(785, 443));
    const QString book = QDir::toNativeSeparators(DataPath(QStringLiteral("Test.txt")));
    QCOMPARE(Label("StatusPanel")->text(), book);
    QCOMPARE(Session().BookPath, DataPath(QStringLiteral("Test.txt")));
    QCOMPARE(Session().DataDir, window_.DataDir() + QLatin1Char('/'));
    QCOMPARE(Session().RecordKind, QByteArray("1"));
    QCOMPARE(Label("Panel2")->text(), QStringLiteral("Address Book"));
    QCOMPARE(Label("Label3")->text(), QStringLiteral("        Full name"));
    QCOMPARE(Label("Label48")->text(), QStringLiteral("Home. Fhone"));
    QCOMPARE(Label("Label49")->text(), QStringLiteral("Pers. Fhone"));
    QCOMPARE(Box("ComboBox1")->currentText(), QStringLiteral("00"));
    QCOMPARE(Box("ComboBox2")->currentText(), QStringLiteral("00"));
    QCOMPARE(Box("ComboBox4")->currentText(), QStringLiteral("a"));
    QCOMPARE(Box("ComboBox1")->count(), 24);
    QCOMPARE(Box("ComboBox2")->itemText(11), QStringLiteral("55"));
    QCOMPARE(Box("ComboBox4")->count(), 26);
    QCOMPARE(Box("ComboBox4")->itemText(8), QStringLiteral("i"));
  }

  void controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Button4") << "Button4" << QRect(8, 8, 25, 25) << "<";
    QTest::newRow("Button2") << "Button2" << QRect(208, 8, 25, 25) << ">";
    QTest::newRow("Button15") << "Button15" << QRect(85, 13, 75, 17) << "Date";
    QTest::newRow("Button16") << "Button16" << QRect(8, 221, 73, 20) << "Today";
    QTest::newRow("Button1") << "Button1" << QRect(8, 336, 225, 25) << "Address Book";
    QTest::newRow("Button9") << "Button9" << QRect(8, 368, 225, 25) << "Notes";
    QTest::newRow("Button14") << "Button14" << QRect(8, 400, 225, 25) << "Game";
    QTest::newRow("Button7") << "Button7" << QRect(400, 5, 75, 17) << "Search";
    QTest::newRow("Button10") << "Button10" << QRect(496, 5, 75, 17) << "Next  >";
    QTest::newRow("Button6") << "Button6" << QRect(696, 64, 75, 17) << "Add";
    QTest::newRow("Button12") << "Button12" << QRect(696, 88, 75, 17) << "Delete";
    QTest::newRow("Button13") << "Button13" << QRect(696, 112, 75, 17) << "Edit";
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 66, 225, 25)
                            << " San    Mon    Tue   Wed    Thu      Fri      Sat";
    QTest::newRow("StringGrid1") << "StringGrid1" << QRect(248, 40, 441, 113) << "";
    QTest::newRow("Image1") << "Image1" << QRect(248, 160, 529, 263) << "";
    QTest::newRow("Image15") << "Image15" << QRect(256, 406, 17, 17) << "";
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 424, 785, 19) << "";
  }
  void controlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    auto *widget = Control<QWidget>("Client")->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), place);
    if (auto *button = qobject_cast<QPushButton *>(widget))
      QCOMPARE(Caption(button->text()), caption);
    if (auto *label = qobject_cast<QLabel *>(widget); label && !caption.isEmpty())
      QCOMPARE(label->text(), caption);
  }

  // The keyboard's way through the window: the calendar column from the top left, then the
  // editor column from Search down to Edit, then the result panel; "Address Book" has the focus
  // at start.
  void keyboardOrder() {
    QStringList order;
    QWidget *start = Control<QWidget>("Button4");
    QWidget *widget = start;
    do {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(form3_) &&
          !widget->objectName().isEmpty())
        order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != start);
    QCOMPARE(order, QStringList({"Button4",   "Button5",   "Button15",    "Button3",  "Button2",
                                 "Edit1",     "Edit2",     "CCalendar1",  "Button16", "ComboBox1",
                                 "ComboBox2", "ComboBox4", "Button1",     "Button9",  "Button14",
                                 "Button7",   "Button10",  "StringGrid1", "Button6",  "Button12",
                                 "Button13",  "Image1"}));
    QCOMPARE(form3_->focusWidget(), Control<QWidget>("Button1"));
  }

  // Each button's tooltip names its key: the mnemonic of its caption, or its shortcut.
  void toolTipsNameKeys() {
    for (const char *name :
         {"Button1", "Button9", "Button14", "Button6", "Button12", "Button13", "Button7",
          "Button10", "Button15", "Button16", "Button2", "Button3", "Button4", "Button5"}) {
      const auto *button = Control<QPushButton>(name);
      QKeySequence key = QKeySequence::mnemonic(button->text());
      if (key.isEmpty())
        key = button->shortcut();
      const QString tip = button->toolTip();
      QVERIFY2(!key.isEmpty() && tip.contains(key.toString(QKeySequence::NativeText)),
               qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), tip)));
    }
  }

  void menus() {
    const QList<QAction *> menus = form3_->menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(Caption(menus[0]->text()), QStringLiteral("File"));
    QStringList file;
    QStringList mnemonics; // each item's key is its own
    for (QAction *item : menus[0]->menu()->actions()) {
      file << Caption(item->text());
      const QString key = QKeySequence::mnemonic(item->text()).toString();
      if (!item->isSeparator()) {
        QVERIFY2(!key.isEmpty() && !mnemonics.contains(key), qPrintable(item->text()));
        mnemonics << key;
      }
    }
    QCOMPARE(file, QStringList({"New", "Open", "Save As", "Restore from Backup...", "", "Import...",
                                "Export...", "Sync...", "", "Exit"}));
    // Edit comes between File and Info; with nothing done yet Undo and Redo are greyed.
    QCOMPARE(Caption(menus[1]->text()), QStringLiteral("Edit"));
    QStringList edit;
    for (QAction *item : menus[1]->menu()->actions()) {
      edit << Caption(item->text());
      QCOMPARE(item->isEnabled(), !item->text().contains(QStringLiteral("do")));
    }
    QCOMPARE(edit, QStringList({"Undo", "Redo", "", "Find...", "Find Next", "", "Coming Notes"}));
    QStringList info;
    for (QAction *item : menus[2]->menu()->actions())
      info << Caption(item->text());
    QCOMPARE(Caption(menus[2]->text()), QStringLiteral("Info"));
    QCOMPARE(info, QStringList({"Help", "About"}));
  }

  // Coming back from another form resets the kind and the read-outs, not the typed values;
  // coming back from the window's own dialog is no activation.
  void activationResetsKindButKeepsValues() {
    // Notes chosen and a note picked: kind "3", the notes' title and headers, a pick.
    QFile book(DataPath(QStringLiteral("Test.txt")));
    QVERIFY(book.open(QIODevice::WriteOnly));
    book.write("1m1\r\n3*Meeting*5.3.2006*09:30*Room 4******#\r\n1n1\r\n");
    book.close();
    QTest::mouseClick(Control<QPushButton>("Button9"), Qt::LeftButton);
    Control<QTableWidget>("StringGrid1")->item(0, 1)->setText(QStringLiteral("Meeting"));
    QTest::mouseClick(Control<QPushButton>("Button7"), Qt::LeftButton);
    QTest::mouseClick(Control<QWidget>("Image4"), Qt::LeftButton);
    QVERIFY(Session().RecordSelected);
    QCOMPARE(Label("Label48")->text(), QStringLiteral(" Date"));
    QCOMPARE(Label("Label3")->text(), QStringLiteral("        Title"));
    QCOMPARE(Label("StatusPanel")->text(), QStringLiteral("Notes"));
    QCOMPARE(MessageSeam::Errors(), QStringList());

    // A message box of its own closes: no activation.
    TActivationTracker::Instance().WindowActivated(form3_);
    QCOMPARE(Session().RecordKind, QByteArray("3"));
    QCOMPARE(Label("Panel2")->text(), QStringLiteral("Notes"));

    TActivationTracker::Instance().WindowActivated(otherForm_);
    TActivationTracker::Instance().WindowActivated(form3_);
    QCOMPARE(Session().RecordKind, QByteArray("1"));
    QCOMPARE(Label("Panel2")->text(), QStringLiteral("Address Book"));
    QCOMPARE(Label("Label48")->text(), QStringLiteral("Home. Fhone"));
    QVERIFY(!Session().RecordSelected);
    QCOMPARE(Value(0), QStringLiteral("Meeting"));
    QCOMPARE(Label("Label3")->text(), QStringLiteral("        Title"));
    QCOMPARE(Label("StatusPanel")->text(), QStringLiteral("Notes"));
  }

  // Notes narrows the phone headers to " Date" and " Time"; coming back from another form puts
  // the address headers back whole, each label as wide as its text.
  void headersWholeAfterActivation() {
    QTest::mouseClick(Control<QPushButton>("Button9"), Qt::LeftButton);
    TActivationTracker::Instance().WindowActivated(otherForm_);
    TActivationTracker::Instance().WindowActivated(form3_);
    for (QLabel *label : {Label("Label48"), Label("Label49")}) {
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
      QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    }
    QCOMPARE(Label("Label48")->text(), QStringLiteral("Home. Fhone"));
  }

  // The time box labels are drawn in the bold 13-pixel font.
  void timeLabelsBold() {
    for (QLabel *label : {Label("Label20"), Label("Label21")}) {
      QVERIFY(label->font().bold());
      QCOMPARE(label->font().pixelSize(), 13);
    }
    QCOMPARE(Label("Label20")->text(), QStringLiteral("hour"));
    QCOMPARE(Label("Label21")->text(), QStringLiteral(" min"));
  }

  void closingEmptiesScratchBook() {
    QFile db0(DataPath(QStringLiteral("Db0.txt")));
    QVERIFY(db0.open(QIODevice::WriteOnly));
    db0.write("1a\r\n3*Ann*********#\r\n");
    db0.close();
    otherForm_->show(); // the game window open does not keep the program alive
    form3_->close();
    QCOMPARE(QFileInfo(DataPath(QStringLiteral("Db0.txt"))).size(), 0);
    QVERIFY(QFileInfo::exists(DataPath(QStringLiteral("Db0.txt"))));
    QCOMPARE(endCalls_, 1);
    QVERIFY(MessageSeam::Errors().isEmpty());
    QCOMPARE(Session().Book.Count(), 0);
  }

  void closingWhenScratchBookCannotBeWritten() {
    QVERIFY(QDir(window_.DataDir()).mkdir(QStringLiteral("Db0.txt")));
    form3_->close();
    const QString path = QDir::toNativeSeparators(DataPath(QStringLiteral("Db0.txt")));
    QCOMPARE(MessageSeam::Errors(),
             QStringList{QStringLiteral("Cannot create file %1.").arg(path)});
    QCOMPARE(endCalls_, 1);
  }

  void raisedErrorShowsBoxAndGoesOn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("dot added") << "Cannot open file x"
                               << "Cannot open file x.";
    QTest::newRow("dot kept") << "List index out of bounds (3)."
                              << "List index out of bounds (3).";
  }
  void raisedErrorShowsBoxAndGoesOn() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    bool after = false;
    auto handler = Guarded([&] {
      RaiseError(text);
      after = true; // never reached: the error ends the handler
    });
    handler();
    QVERIFY(!after);
    QCOMPARE(MessageSeam::Errors(), QStringList{shown});
    // The program goes on: the next handler runs normally.
    int runs = 0;
    Guarded([&] { ++runs; })();
    QCOMPARE(runs, 1);
  }

  void aboutBoxShowsHeaderAndHides() {
    Control<QAction>("About1")->trigger();
    QVERIFY(form2_->isVisible());
    TActivationTracker::Instance().WindowActivated(form2_);
    const QStringList lines = form2_->Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines, QStringList({"           ", "   ", "   ", "         Kelvadore ",
                                 "         version 1.2"}));
    QCOMPARE(form2_->Memo1->font().pointSize(), 18);
    // Back to the main window: the box hides, and is not destroyed.
    TActivationTracker::Instance().WindowActivated(form3_);
    QVERIFY(!form2_->isVisible());
    kel::ShowAbout();
    TActivationTracker::Instance().WindowActivated(form2_);
    QVERIFY(form2_->Memo1->toPlainText().endsWith(QStringLiteral("         version 1.2")));
    form2_->Button1->click();
    QVERIFY(!form2_->isVisible());
  }

  // Escape, Return and Enter close the box, whichever of its controls has the focus.
  void aboutBoxClosesByKey_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("focus");
    for (const QString focus : {"Memo1", "Button1"}) {
      QTest::newRow(qPrintable("Escape " + focus)) << Qt::Key_Escape << focus;
      QTest::newRow(qPrintable("Return " + focus)) << Qt::Key_Return << focus;
      QTest::newRow(qPrintable("Enter " + focus)) << Qt::Key_Enter << focus;
    }
  }
  void aboutBoxClosesByKey() {
    QFETCH(Qt::Key, key);
    QFETCH(QString, focus);
    QCoreApplication::processEvents(); // the start's activations are over
    kel::ShowAbout();
    TActivationTracker::Instance().WindowActivated(form2_);
    auto *control = form2_->findChild<QWidget *>(focus);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Down); // any other key leaves it open
    QVERIFY(form2_->isVisible());
    QTest::keyClick(control, key);
    QVERIFY(!form2_->isVisible());
  }

  // The visible help windows, whatever their number.
  static QList<THelpWindow *> HelpWindows() {
    QList<THelpWindow *> shown;
    for (QWidget *window : QApplication::topLevelWidgets())
      if (auto *help = qobject_cast<THelpWindow *>(window); help && help->isVisible())
        shown << help;
    return shown;
  }

  // F1 pressed in the main window, as the user does: with the main window active.
  void PressF1() {
    window_.Form().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &window_.Form());
    QTest::keyClick(&window_.Form(), Qt::Key_F1);
  }

  // F1 opens the program's own help window on the data folder's help file with its headings;
  // the status bar shows the file's path; F1 again brings back the same window; Escape closes it.
  void helpWindowShowsTheHelpFile() {
    QFile help(DataPath(QStringLiteral("Help.hlp")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.write("# How to use Kelvadore\n\nSome text.\n\n## Keys\n\nF1 shows this.\n");
    help.close();
    const QString bookPath = Session().BookPath;
    PressF1();
    QCOMPARE(Label("StatusPanel")->text(),
             QDir::toNativeSeparators(DataPath(QStringLiteral("Help.hlp"))));
    QCOMPARE(Session().BookPath, bookPath);
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QList<THelpWindow *> shown = HelpWindows();
    QCOMPARE(shown.size(), 1);
    THelpWindow *viewer = shown.constFirst();
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Kelvadore 1.2 Help"));
    QVERIFY(viewer->isReadOnly());
    QStringList headings;
    for (QTextBlock block = viewer->document()->begin(); block.isValid(); block = block.next())
      if (block.blockFormat().headingLevel() > 0)
        headings
            << QStringLiteral("%1 %2").arg(block.blockFormat().headingLevel()).arg(block.text());
    QCOMPARE(headings, QStringList({"1 How to use Kelvadore", "2 Keys"}));

    PressF1();
    QCOMPARE(HelpWindows(), QList<THelpWindow *>{viewer});

    QPointer<THelpWindow> closed = viewer;
    QTest::keyClick(viewer, Qt::Key_Down); // other keys leave it open
    QVERIFY(viewer->isVisible());
    QTest::keyClick(viewer, Qt::Key_Escape);
    QVERIFY(HelpWindows().isEmpty());
    QTRY_VERIFY(!closed); // the closed window is released
  }

  // A help file that is missing or cannot be read: the copy built into the program, no error.
  void helpFallsBackToBuiltInText_data() {
    QTest::addColumn<bool>("folder"); // a folder named Help.hlp, which cannot be read as a file
    QTest::newRow("missing") << false;
    QTest::newRow("unreadable") << true;
  }
  void helpFallsBackToBuiltInText() {
    QFETCH(bool, folder);
    const QString path = DataPath(QStringLiteral("Help.hlp"));
    QFile::remove(path);
    if (folder)
      QVERIFY(QDir().mkpath(path));
    Control<QAction>("Help2")->trigger();
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(Label("StatusPanel")->text(), QDir::toNativeSeparators(path));
    const QList<THelpWindow *> shown = HelpWindows();
    QCOMPARE(shown.size(), 1);
    QTextDocument builtIn;
    QFile bundled(QStringLiteral(":/starter/Help.hlp"));
    QVERIFY(bundled.open(QIODevice::ReadOnly));
    builtIn.setMarkdown(QString::fromUtf8(bundled.readAll()));
    QVERIFY(builtIn.toPlainText().startsWith(QStringLiteral("Kelvadore 1.2 Help")));
    QCOMPARE(shown.constFirst()->toPlainText(), builtIn.toPlainText());
    QCOMPARE(shown.constFirst()->document()->begin().blockFormat().headingLevel(), 1);
    shown.constFirst()->close();
  }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
