#pragma once
// The main window: the organizer's frame with the Info menu, and what happens when it is
// created, activated and closed. Its parts (the calendar column, the clock, the field editor,
// the result panel, the record commands, the File commands and the status line) each create,
// own and wire their own controls; the window creates them on its client area, gives them one
// another and sets the keyboard's way through them. The book session below does the record
// work. The game window and the About box are other windows: the program's start-up wires
// them to this one's signals.

#include "book/book_session.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;

namespace kel {

class TCalendarColumn;
class TClock;
class TBookHistory;
class TCommandView;
class TEditCommands;
class TFindBar;
class TFieldEditor;
class TFileCommands;
class THelpWindow;
class TRecordCommands;
class TReminderPart;
class TResultPanel;
class TStatusLine;

class TForm3 : public QMainWindow {
  Q_OBJECT
public:
  // dataDir: the folder of the data files; empty for the program's own (ProgramDataDir).
  explicit TForm3(const QString &dataDir = QString(), QWidget *parent = nullptr);
  ~TForm3() override;

  // The book session's state as it stands (book path, kind, pick, rows), for reading.
  const TBookSession &Session() const { return session_; }
  // The reminders of the notes whose time comes.
  TReminderPart &Reminders() const { return *reminders_; }

  // Opens path as the book, as File, "Open" does with a chosen file (the program's command line).
  void OpenBookFile(const QString &path);

  void FormCreate();
  void FormActivate();
  void FormDestroy();
  void Help2Click();
  void About1Click();

  // Where the data files live for the running program, with its trailing separator.
  static QString ProgramDataDir();
  // The window's data folder, with its trailing separator.
  QString DataDir() const;

signals:
  void Activated();      // the window became the program's active form (the About box closes)
  void AboutRequested(); // Info, "About"
  void GameRequested();  // "Game"
  void Ended();          // the window has closed: the program ends

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void CreateParts();
  void WireMarks();
  // The book's dated notes brought up to its file; the marks drawn again when they changed or
  // when redraw asks.
  void RefreshMarks(bool redraw);
  void CreateMenus();
  void SetTabOrder();
  void FormClose();

  TBookSession session_;
  std::unique_ptr<TBookHistory> history_; // goes before the session it works on
  std::unique_ptr<TCommandView> view_;
  QWidget *client_ = nullptr; // the 785 x 443 client area
  TStatusLine *status_ = nullptr;
  TFieldEditor *editor_ = nullptr;
  TResultPanel *panel_ = nullptr;
  TCalendarColumn *calendar_ = nullptr;
  TClock *clock_ = nullptr;
  TRecordCommands *records_ = nullptr;
  TFileCommands *files_ = nullptr;
  TEditCommands *edits_ = nullptr;
  TFindBar *find_ = nullptr;
  TReminderPart *reminders_ = nullptr;
  QAction *Help2 = nullptr, *About1 = nullptr;
  QString dataDir_;
  QPointer<THelpWindow> help_; // the help window while it stands
  bool closing_ = false;
};

// The one main window, created first at start.
extern TForm3 *Form3;

} // namespace kel
