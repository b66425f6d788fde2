// A seeded monkey on the program's windows: clicks at random points of the main window's
// client area (often on a control), key presses and shortcuts, and text typed into the field
// editor, all delivered through the window system's input path; now and then the game window,
// clicked and keyed the same way. Questions are answered Yes or No at random, file dialogs with
// a file of the data folder, a new name or Cancel. After every burst of events no file has lost
// a record but the picked ones a Delete or Edit removed (files written whole by Save As, an
// export or closing aside), every book is still a book (the template's markers in their order,
// the end line last), the default book loads, nothing but the program's files lies in the
// folder, and the game's pieces are where their pictures are.
//
// KEL_MONKEY_EVENTS sets the number of events (20000 by default), KEL_MONKEY_SEED the seed.

#include "about/about_box.h"
#include "app/window_wiring.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "game_window/game_window.h"
#include "organizer/main_window.h"
#include "tests/support/book_maker.h"
#include "tests/support/children.h"
#include "tests/support/files.h"
#include "tests/support/opponent_fixture.h"
#include "ui/activation.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kel;
using namespace kel::test;
using kel::test::Child;

namespace {

constexpr int kBurst = 100; // events between two checks

// A book: the template's lines in their order among its lines, and the end line last.
bool IsBook(const QList<QByteArray> &lines) {
  if (lines.isEmpty() || lines.constLast() != kEndLine)
    return false;
  const QList<QByteArray> markers = TemplateLines();
  qsizetype next = 0;
  for (const QByteArray &line : lines) {
    if (next < markers.size() && line == markers[next])
      ++next;
  }
  return next == markers.size();
}

// The record lines of old that new lacks, each as often as it is missing.
QList<QByteArray> LostRecords(const QList<QByteArray> &oldLines,
                              const QList<QByteArray> &newLines) {
  QHash<QByteArray, int> have;
  for (const QByteArray &line : newLines)
    ++have[line];
  QList<QByteArray> lost;
  for (const QByteArray &line : oldLines) {
    if (!IsRecordLine(line))
      continue;
    if (have.value(line) > 0)
      --have[line];
    else
      lost.append(line);
  }
  return lost;
}

struct TKey {
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  int Weight;
};

// Keys a user presses in the main window: moving about, editing, the buttons' mnemonics and the
// menus' shortcuts. Exit (Ctrl+Q) is rare: it ends the program, which the monkey then starts
// again.
const TKey kMainKeys[] = {{Qt::Key_Tab, Qt::NoModifier, 12},
                          {Qt::Key_Backtab, Qt::ShiftModifier, 4},
                          {Qt::Key_Return, Qt::NoModifier, 8},
                          {Qt::Key_Escape, Qt::NoModifier, 4},
                          {Qt::Key_Up, Qt::NoModifier, 3},
                          {Qt::Key_Down, Qt::NoModifier, 3},
                          {Qt::Key_Left, Qt::NoModifier, 2},
                          {Qt::Key_Right, Qt::NoModifier, 2},
                          {Qt::Key_PageUp, Qt::NoModifier, 1},
                          {Qt::Key_PageDown, Qt::NoModifier, 1},
                          {Qt::Key_Space, Qt::NoModifier, 4},
                          {Qt::Key_F2, Qt::NoModifier, 3},
                          {Qt::Key_Delete, Qt::NoModifier, 2},
                          {Qt::Key_Backspace, Qt::NoModifier, 2},
                          {Qt::Key_A, Qt::NoModifier, 2},
                          {Qt::Key_Z, Qt::NoModifier, 1},
                          {Qt::Key_5, Qt::NoModifier, 1},
                          {Qt::Key_A, Qt::AltModifier, 6},
                          {Qt::Key_D, Qt::AltModifier, 3},
                          {Qt::Key_E, Qt::AltModifier, 3},
                          {Qt::Key_S, Qt::AltModifier, 5},
                          {Qt::Key_N, Qt::AltModifier, 4},
                          {Qt::Key_B, Qt::AltModifier, 2},
                          {Qt::Key_O, Qt::AltModifier, 2},
                          {Qt::Key_T, Qt::AltModifier, 2},
                          {Qt::Key_Y, Qt::AltModifier, 1},
                          {Qt::Key_G, Qt::AltModifier, 1},
                          {Qt::Key_F, Qt::AltModifier, 2},
                          {Qt::Key_I, Qt::AltModifier, 1},
                          {Qt::Key_N, Qt::ControlModifier, 2},
                          {Qt::Key_O, Qt::ControlModifier, 2},
                          {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 2},
                          {Qt::Key_F1, Qt::NoModifier, 1},
                          {Qt::Key_PageUp, Qt::AltModifier, 1},
                          {Qt::Key_PageDown, Qt::ControlModifier | Qt::AltModifier, 1},
                          {Qt::Key_Q, Qt::ControlModifier, 1}};

// Keys in the game window: its menus and buttons by keyboard, and keys it ignores.
const TKey kGameKeys[] = {{Qt::Key_Tab, Qt::NoModifier, 3},    {Qt::Key_Space, Qt::NoModifier, 3},
                          {Qt::Key_Return, Qt::NoModifier, 2}, {Qt::Key_Escape, Qt::NoModifier, 2},
                          {Qt::Key_Down, Qt::NoModifier, 1},   {Qt::Key_G, Qt::AltModifier, 1},
                          {Qt::Key_N, Qt::NoModifier, 1}};

template <std::size_t N> const TKey &PickKey(QRandomGenerator &random, const TKey (&keys)[N]) {
  int total = 0;
  for (const TKey &key : keys)
    total += key.Weight;
  int roll = static_cast<int>(random.bounded(total));
  for (const TKey &key : keys) {
    if (roll < key.Weight)
      return key;
    roll -= key.Weight;
  }
  return keys[0];
}

// Text a user types into a field: mostly names and numbers, now and then the characters a
// field cannot hold, accented letters or nothing at all.
QString RandomText(QRandomGenerator &random) {
  static const QString pieces[] = {
      QStringLiteral("Ann"),   QStringLiteral("Zed"),     QStringLiteral("Mark Lee"),
      QStringLiteral("ivy"),   QStringLiteral("Meeting"), QStringLiteral("555 0101"),
      QStringLiteral(" "),     QStringLiteral("*"),       QStringLiteral("#"),
      QStringLiteral("12.3."), QString::fromUtf8("Jörg"), QString::fromUtf8("ß€"),
      QStringLiteral("9"),     QStringLiteral("b"),       QStringLiteral("Zoe")};
  QString text;
  const int count = static_cast<int>(random.bounded(4));
  for (int k = 0; k < count; ++k)
    text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
  return text;
}

// The name the checked writer gives its temporary file: another file's name, a dot and six
// letters or digits.
bool IsTemporaryOf(const QString &name, const QStringList &names) {
  static const QRegularExpression pattern(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
  const QRegularExpressionMatch match = pattern.match(name);
  return match.hasMatch() && names.contains(match.captured(1));
}

class TMonkey {
public:
  // A Delete or Edit answered Yes may remove the record picked at the moment it asks, from the
  // book in use then. That moment is noted as the question is asked: a button pressed by its
  // mnemonic is clicked a moment later, after events that may have picked another row.
  TMonkey(quint32 seed, QString dir) : random_(seed), dir_(std::move(dir)) {
    MessageSeam::OnQuestion([this](const QString &, const QString &text, bool yes) {
      if (yes && main_ && (text == QLatin1String("Delete?") || text == QLatin1String("Edit?"))) {
        const TBookSession &session = main_->Session();
        removable_[session.BookPath].append(session.SelectedText);
      }
      if (yes && text.startsWith(QLatin1String("Put back the book")))
        bookStepped_ = true;
    });
  }
  ~TMonkey() {
    MessageSeam::OnQuestion(nullptr);
    CloseWindows();
  }

  QString Path(const QString &name) const { return dir_ + QLatin1Char('/') + name; }

  // The program's start: the main window first, the About box shown at once, the game window
  // hidden; the main window comes up and is activated.
  bool OpenWindows() {
    main_ = std::make_unique<TForm3>(dir_);
    QObject::connect(main_.get(), &TForm3::Ended, main_.get(), [this] { ended_ = true; });
    // Undo and redo may take records out of the book in use, as a restore may.
    for (const char *name : {"Undo1", "Redo1"}) {
      QObject::connect(main_->findChild<QAction *>(QLatin1String(name)), &QAction::triggered,
                       main_.get(), [this] { bookStepped_ = true; });
    }
    Form3 = main_.get();
    about_ = std::make_unique<TForm2>();
    Form2 = about_.get();
    game_ = std::make_unique<TForm1>();
    Form1 = game_.get();
    ConnectWindows(*main_, [this] { return game_.get(); });
    about_->show();
    main_->show();
    if (!QTest::qWaitForWindowExposed(main_.get()))
      return false;
    ActivateMain();
    ended_ = false;
    return QApplication::activeWindow() == main_.get();
  }
  void CloseWindows() {
    game_.reset();
    Form1 = nullptr;
    about_.reset();
    Form2 = nullptr;
    main_.reset();
  }

  // One event of the monkey, with the seams' answers queued before it and what it led to
  // noted after it. Returns the number of input events delivered.
  int Step() {
    MessageSeam::Reset();
    const bool answers[2] = {random_.bounded(3) != 0, random_.bounded(2) != 0};
    for (bool answer : answers)
      MessageSeam::QueueAnswer(answer);
    const QString fileAnswer = FileAnswer();
    MessageSeam::QueueFileName(fileAnswer);
    MessageSeam::QueueChoice(static_cast<int>(random_.bounded(4)) - 1); // a backup, or Cancel
    const QString bookInUse = main_->Session().BookPath;
    const QByteArray bookBefore = ReadBytes(bookInUse);
    bookStepped_ = false;

    // Input goes to the window in front: the game window while it is active, the main window
    // otherwise, which the user first clicks into when another window is in front.
    int delivered = 0;
    event_.clear();
    const int roll = static_cast<int>(random_.bounded(100));
    if (QApplication::activeWindow() == game_.get() && game_->isVisible() && roll < 85) {
      delivered = GameEvent();
      ++counts_[QStringLiteral("game window events")];
    } else if (QApplication::activeWindow() != main_.get() && ActivateMain() && roll < 95) {
      delivered = ClickMain();
    } else if (roll < 45) {
      delivered = ClickMain();
    } else if (roll < 80) {
      delivered = KeyMain();
    } else {
      delivered = TypeIntoEditor();
    }
    QCoreApplication::processEvents();
    const TBookSession &session = main_->Session();
    const QStringList questions = MessageSeam::Questions();
    const QList<TFileDialogRequest> dialogs = MessageSeam::FileDialogs();

    // What happened, for the report should the burst's check fail.
    QString entry = event_;
    for (qsizetype q = 0; q < questions.size(); ++q)
      entry +=
          QStringLiteral("; asked %1: %2").arg(questions[q], q < 2 && !answers[q] ? "No" : "Yes");
    for (const TFileDialogRequest &dialog : dialogs)
      entry += QStringLiteral("; %1 dialog: \"%2\"")
                   .arg(dialog.Caption, QFileInfo(fileAnswer).fileName());
    for (const QString &text : MessageSeam::Notices() + MessageSeam::Errors())
      entry += QStringLiteral("; shown \"%1\"").arg(text.left(60));
    if (session.BookPath != bookInUse || !questions.isEmpty())
      entry += QStringLiteral("; book %1 -> %2")
                   .arg(QFileInfo(bookInUse).fileName(), QFileInfo(session.BookPath).fileName());
    journal_.append(entry);

    // Which files the event's commands may have changed by more than adding records: an undo,
    // a redo or a restore takes out of the book what it takes out.
    if (bookStepped_) {
      removable_[bookInUse].append(
          LostRecords(ParseLines(bookBefore), ParseLines(ReadBytes(bookInUse))));
      ++counts_[QStringLiteral("undo, redo or restore")];
    }
    for (qsizetype q = 0; q < questions.size(); ++q) {
      const QString text = questions[q].section(QLatin1Char('|'), 1);
      const bool yes = q < 2 ? answers[q] : true;
      ++counts_[text + (yes ? QStringLiteral(" Yes") : QStringLiteral(" No"))];
    }
    if (!dialogs.isEmpty()) {
      const TFileDialogRequest &dialog = dialogs.constFirst();
      ++counts_[dialog.Caption + (fileAnswer.isEmpty() ? QStringLiteral(" cancelled") : QString())];
      if (!fileAnswer.isEmpty() && !dialog.DefaultSuffix.isEmpty()) // Save As, Export vCard
        rewritten_.insert(QFileInfo(fileAnswer).fileName().contains(QLatin1Char('.'))
                              ? fileAnswer
                              : fileAnswer + QLatin1Char('.') + dialog.DefaultSuffix);
    }
    for (const QString &error : MessageSeam::Errors())
      ++counts_[QStringLiteral("error ") + error.section(QLatin1Char(' '), 0, 2)];
    for (const QString &notice : MessageSeam::Notices())
      ++counts_[QStringLiteral("notice ") + notice.left(24)];
    if (QApplication::activeWindow() == game_.get() && !gameActive_)
      ++counts_[QStringLiteral("game window brought up")];
    gameActive_ = QApplication::activeWindow() == game_.get();
    if (ended_) {
      // Closing emptied the scratch book; the program is started again.
      rewritten_.insert(Path(QStringLiteral("Db0.txt")));
      ++counts_[QStringLiteral("program ended and started again")];
      CloseWindows();
      if (!OpenWindows())
        QTest::qFail("the main window did not come up again", __FILE__, __LINE__);
    }
    return delivered;
  }

  // Every file of the folder by name, with its bytes.
  QMap<QString, QByteArray> Snapshot() const {
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(dir_).entryList(QDir::Files | QDir::Hidden))
      files.insert(name, ReadBytes(Path(name)));
    return files;
  }

  // The checks after a burst against the folder as it was before it.
  void CheckBurst(const QMap<QString, QByteArray> &before) {
    const QMap<QString, QByteArray> now = Snapshot();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      const QString path = Path(it.key());
      if (rewritten_.contains(path))
        continue;
      QVERIFY2(now.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is gone")));
      const QList<QByteArray> oldLines = ParseLines(it.value());
      const QList<QByteArray> newLines = ParseLines(now.value(it.key()));
      QList<QByteArray> lost = LostRecords(oldLines, newLines);
      for (const QByteArray &line : removable_.value(path))
        lost.removeOne(line);
      QVERIFY2(lost.isEmpty(),
               qPrintable(QStringLiteral("%1 lost %2 record(s) no command removed, first: %3")
                              .arg(it.key())
                              .arg(lost.size())
                              .arg(QString::fromLatin1(lost.value(0)))));
      if (IsBook(oldLines))
        QVERIFY2(IsBook(newLines),
                 qPrintable(it.key() + QStringLiteral(" is no longer a book: a marker is gone, "
                                                      "out of order, or the end line")));
    }
    // The default book loads, and is put back when a whole-file write made it something else
    // (an exported vCard file), so that the record commands keep working on a book.
    TRecordBook book;
    const QString bookPath = Path(QStringLiteral("Test.txt"));
    if (QFileInfo::exists(bookPath)) {
      try {
        book.LoadBook(bookPath);
      } catch (const std::exception &error) {
        QFAIL(error.what());
      }
    }
    if (!IsBook(ParseLines(ReadBytes(bookPath)))) {
      QFile file(bookPath);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(Serialize(test::MakeBook(300, random_.generate())));
      ++counts_[QStringLiteral("default book put back")];
    }
    // Nothing but the program's files: no temporary file of a save.
    const QStringList names = now.keys();
    for (const QString &name : names)
      QVERIFY2(!IsTemporaryOf(name, names), qPrintable(name + QStringLiteral(" left behind")));
    // The game's pieces stand where their pictures are, and the window shows the data.
    const QString fault = test::PositionFault(game_->Game);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("game: ") + fault));
    for (int n = kFirstGreenPicture; n <= kRowObstaclePicture; ++n) {
      const TPictureData &data = game_->Game.Pictures[n];
      QCOMPARE(game_->Picture(n)->pos(), QPoint(data.Left, data.Top));
      QCOMPARE(!game_->Picture(n)->isHidden(), data.Visible);
    }
    removable_.clear();
    rewritten_.clear();
    journal_.clear();
  }

  const QMap<QString, int> &Counts() const { return counts_; }
  // What the events of the burst so far did, one line each.
  const QStringList &Journal() const { return journal_; }

private:
  QWidget *Client() { return Child<QWidget>(*main_, "Client"); }

  // The main window comes to the front and becomes the active form. Always true.
  bool ActivateMain() {
    event_ += QStringLiteral("main window to the front; ");
    main_->activateWindow();
    QCoreApplication::processEvents();
    TActivationTracker::Instance().WindowActivated(main_.get());
    return true;
  }

  QString FileAnswer() {
    const int roll = static_cast<int>(random_.bounded(100));
    if (roll < 25)
      return QString(); // Cancel
    if (roll < 40)
      return Path(QStringLiteral("Monkey%1.txt").arg(random_.bounded(5)));
    if (roll < 50)
      return Path(QStringLiteral("monkey%1").arg(random_.bounded(3)));
    const QStringList files = QDir(dir_).entryList(QDir::Files);
    return files.isEmpty() ? QString() : Path(files[random_.bounded(files.size())]);
  }

  QPoint RandomPointIn(const QRect &rect) {
    return {rect.left() + static_cast<int>(random_.bounded(qMax(1, rect.width()))),
            rect.top() + static_cast<int>(random_.bounded(qMax(1, rect.height())))};
  }

  // A click at a point of window's client area given in client coordinates.
  int Click(QWidget *window, QWidget *client, QPoint at) {
    if (auto *button = qobject_cast<QPushButton *>(client->childAt(at)))
      ++counts_[QStringLiteral("click ") + button->text().remove(QLatin1Char('&'))];
    QWindow *handle = window->windowHandle();
    const QPoint inWindow = client->mapTo(window, at);
    const int kind = static_cast<int>(random_.bounded(20));
    const QWidget *under = client->childAt(at);
    event_ +=
        QStringLiteral("%1 %2 at %3,%4 on %5")
            .arg(kind < 3   ? "double click"
                 : kind < 5 ? "right click"
                            : "click")
            .arg(window->objectName())
            .arg(at.x())
            .arg(at.y())
            .arg(under ? under->objectName() + QLatin1Char(' ') + under->metaObject()->className()
                       : QStringLiteral("nothing"));
    if (kind < 3) {
      QTest::mouseDClick(handle, Qt::LeftButton, {}, inWindow);
    } else if (kind < 5) {
      // Some context menus (a scroll bar's) run a loop of their own until they close: the
      // user presses Escape in it, as in any menu a right click opens.
      QTimer::singleShot(0, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
          QTest::keyClick(popup, Qt::Key_Escape);
      });
      QTest::mouseClick(handle, Qt::RightButton, {}, inWindow);
    } else {
      QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow);
    }
    return 1;
  }

  // A third of the clicks land anywhere in the client area, the others on a control: a
  // button, a row of the result panel, a cell of the field editor or any other.
  int ClickMain() {
    QWidget *client = Client();
    const int roll = static_cast<int>(random_.bounded(12));
    QWidget *control = nullptr;
    if (roll < 4)
      return Click(main_.get(), client, RandomPointIn(client->rect()));
    if (roll < 7) {
      static const char *const kButtons[] = {
          "Button6",  "Button12", "Button13", "Button7", "Button10", "Button1", "Button9",
          "Button15", "Button16", "Button2",  "Button3", "Button4",  "Button5", "Button14"};
      // The game button less often: its window takes a share of the events while it is up.
      const char *name = kButtons[random_.bounded(static_cast<int>(std::size(kButtons)) * 4) / 4];
      if (qstrcmp(name, "Button14") == 0 && random_.bounded(4) != 0)
        name = "Button7";
      control = Child<QPushButton>(*main_, name);
    } else if (roll < 9) {
      const int row = static_cast<int>(random_.bounded(kPanelRows));
      // Row n's icon is Image(n + 3), the label of its first column Label(n + 3).
      control = Child<QWidget>(*main_, random_.bounded(2) == 0 ? "Image" : "Label", 4 + row);
    } else if (roll < 10) {
      QTableWidget *grid = Child<QTableWidget>(*main_, "StringGrid1");
      const QModelIndex cell = grid->model()->index(static_cast<int>(random_.bounded(kFieldCount)),
                                                    static_cast<int>(random_.bounded(2)));
      grid->scrollTo(cell);
      const QRect rect = grid->visualRect(cell).intersected(grid->viewport()->rect());
      return Click(main_.get(), client,
                   grid->viewport()->mapTo(
                       client, RandomPointIn(rect.isEmpty() ? grid->viewport()->rect() : rect)));
    } else {
      QList<QWidget *> shown;
      for (QWidget *child : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
          shown.append(child);
      }
      control = shown[random_.bounded(shown.size())];
    }
    if (!control->isVisible())
      return Click(main_.get(), client, RandomPointIn(client->rect()));
    return Click(main_.get(), client, control->mapTo(client, RandomPointIn(control->rect())));
  }

  int KeyMain() {
    const TKey &key = PickKey(random_, kMainKeys);
    event_ += QStringLiteral("key %1 to %2")
                  .arg(QKeySequence(key.Key | key.Modifiers).toString(),
                       QApplication::focusWidget()
                           ? QApplication::focusWidget()->objectName() + QLatin1Char(' ') +
                                 QApplication::focusWidget()->metaObject()->className()
                           : QStringLiteral("none"));
    if (QWidget *popup = QApplication::activePopupWidget())
      event_ += QStringLiteral(" (popup ") + popup->metaObject()->className() + QLatin1Char(')');
    QTest::keyClick(main_->windowHandle(), key.Key, key.Modifiers);
    return 1;
  }

  // A double click into a value cell of the field editor, text typed, and Enter or not.
  int TypeIntoEditor() {
    QTableWidget *grid = Child<QTableWidget>(*main_, "StringGrid1");
    const int row = static_cast<int>(random_.bounded(kFieldCount));
    const QModelIndex index = grid->model()->index(row, 1);
    grid->scrollTo(index);
    const QPoint at = grid->viewport()->mapTo(Client(), grid->visualRect(index).center());
    event_ += QStringLiteral("double click on value %1").arg(row);
    QTest::mouseDClick(main_->windowHandle(), Qt::LeftButton, {}, Client()->mapTo(main_.get(), at));
    QCoreApplication::processEvents();
    int delivered = 1;
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor)
      return delivered;
    if (random_.bounded(2) == 0)
      editor->selectAll();
    // Key by key; a character beyond ASCII comes as the text of a key the test cannot name.
    const QString text = RandomText(random_);
    event_ += QStringLiteral(", typed \"%1\"").arg(text);
    for (const QChar ch : text) {
      if (ch.unicode() < 128)
        QTest::keyClick(editor, static_cast<char>(ch.unicode()));
      else
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      ++delivered;
    }
    if (random_.bounded(3) != 0) {
      QTest::keyClick(main_->windowHandle(), Qt::Key_Return);
      event_ += QStringLiteral(", Enter");
      ++delivered;
    }
    return delivered;
  }

  // A click on the game window's client area (the board most of the time) or a key.
  int GameEvent() {
    QWidget *client = game_->centralWidget();
    if (random_.bounded(5) == 0) {
      const TKey &key = PickKey(random_, kGameKeys);
      event_ += QStringLiteral("game key ") + QKeySequence(key.Key | key.Modifiers).toString();
      QTest::keyClick(game_->windowHandle(), key.Key, key.Modifiers);
      return 1;
    }
    const QPoint at = random_.bounded(4) == 0 ? RandomPointIn(client->rect())
                                              : RandomPointIn(game_->Image1->geometry());
    event_ += QStringLiteral("game click at %1,%2").arg(at.x()).arg(at.y());
    QTest::mouseClick(game_->windowHandle(), Qt::LeftButton, {}, client->mapTo(game_.get(), at));
    // The computer's turn comes from the window's timer 10 ms later, while the monkey goes on
    // clicking: a fast player.
    return 1;
  }

  QRandomGenerator random_;
  QString dir_;
  std::unique_ptr<TForm3> main_;
  std::unique_ptr<TForm2> about_;
  std::unique_ptr<TForm1> game_;
  bool ended_ = false;
  bool bookStepped_ = false; // an undo, redo or restore ran in this event
  bool gameActive_ = false;  // the game window was in front after the last event
  // By file, the record lines this burst's Deletes and Edits may have removed.
  QHash<QString, QList<QByteArray>> removable_;
  QSet<QString> rewritten_; // files written whole in this burst (Save As, export, closing)
  QMap<QString, int> counts_;
  QString event_;       // the event being delivered, in words
  QStringList journal_; // the burst's events
};

} // namespace

// The offscreen platform warns at every raise() and keyboard grab, which the windows and menus
// do often; those warnings say nothing about the program.
QtMessageHandler g_previousHandler = nullptr;
void DropPlatformWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
    return;
  g_previousHandler(type, context, text);
}

class TestMonkey : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    g_previousHandler = qInstallMessageHandler(DropPlatformWarnings);
    MessageSeam::Enable();
  }

  void monkey() {
    const int events = qEnvironmentVariableIsSet("KEL_MONKEY_EVENTS")
                           ? qEnvironmentVariableIntValue("KEL_MONKEY_EVENTS")
                           : 20000;
    const quint32 seed = qEnvironmentVariableIsSet("KEL_MONKEY_SEED")
                             ? static_cast<quint32>(qEnvironmentVariableIntValue("KEL_MONKEY_SEED"))
                             : 1994u;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&dir](const char *name, const QByteArray &bytes) {
      QFile file(dir.filePath(QLatin1String(name)));
      return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write("Test.txt", Serialize(test::MakeBook(300, seed))));
    QVERIFY(write("Db0.txt", QByteArray()));
    QVERIFY(write("Other.txt", Serialize(test::MakeBook(40, seed + 1))));
    QVERIFY(write("Help.hlp", "Kelvadore help\r\n"));

    TMonkey monkey(seed, dir.path());
    QVERIFY(monkey.OpenWindows());
    QElapsedTimer clock;
    clock.start();
    int delivered = 0;
    int nextReport = 100000;
    while (delivered < events) {
      const QMap<QString, QByteArray> before = monkey.Snapshot();
      for (int k = 0; k < kBurst && delivered < events; ++k) {
        delivered += monkey.Step();
        if (QTest::currentTestFailed())
          return;
      }
      monkey.CheckBurst(before);
      // A long session says how far it has come.
      if (events >= 200000 && delivered >= nextReport) {
        qInfo("%d events in %lld ms", delivered, clock.elapsed());
        nextReport += 100000;
      }
      if (QTest::currentTestFailed()) {
        qInfo("seed %u, after %d events; the burst's events:\n%s", seed, delivered,
              qPrintable(monkey.Journal().join(QLatin1Char('\n'))));
        return;
      }
    }
    QStringList counts;
    for (auto it = monkey.Counts().cbegin(); it != monkey.Counts().cend(); ++it)
      counts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    const auto records = [&dir] {
      int count = 0;
      QFile file(dir.filePath(QStringLiteral("Test.txt")));
      if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : ParseLines(file.readAll()))
          count += IsRecordLine(line) ? 1 : 0;
      }
      return count;
    };
    qInfo("seed %u: %d events in %lld ms, Test.txt holds %d records; %s", seed, delivered,
          clock.elapsed(), records(), qPrintable(counts.join(QStringLiteral(", "))));
  }
};

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TestMonkey test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_monkey.moc"
