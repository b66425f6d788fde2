#pragma once
// The main window: the organizer's frame, its controls at their places, the menus and the status
// bar, and what happens when it is created, activated and closed. The record editor, the result
// panel, the calendar and the File commands work on its controls through the shared TOrganizer;
// the book session below it does the record work. The game window and the About box are other
// windows: the program's start-up wires them to this one's signals.

#include "organizer/organizer.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QStatusBar;

namespace kel {

class TForm3 : public QMainWindow {
  Q_OBJECT
public:
  explicit TForm3(QWidget *parent = nullptr);
  ~TForm3() override;

  TOrganizer &Organizer() { return org_; }

  // Menu items: File "New", "Open", "Save As", "Import vCard...", "Export vCard...", "Exit";
  // Info "Help", "About".
  QAction *Exit1 = nullptr, *Open1 = nullptr, *SaveAs1 = nullptr, *Exit2 = nullptr;
  QAction *ImportVCard = nullptr, *ExportVCard = nullptr; // File, vCard exchange
  QAction *Help2 = nullptr, *About1 = nullptr;
  QStatusBar *StatusBar1 = nullptr;
  QWidget *Client = nullptr; // the 785 x 443 client area

  void FormCreate();
  void FormActivate();
  void FormDestroy();
  // DataDir and BookPath back to the data folder and "Test.txt"; the status bar shows the path.
  void ResetBookPath();
  // The status bar shows the book that record operations use now.
  void ShowBookPath();
  void Exit2Click();
  void Help2Click();
  void About1Click();
  void Button14Click();

  // Where the data files live: the running program's folder, with its trailing separator.
  static QString ProgramDataDir();
  // Tests run the window over a temporary data folder; empty restores the program's folder.
  static void SetDataDirOverride(const QString &dir);
  // How the program ends once the main window has closed; tests replace it.
  static std::function<void()> EndProgram;
  // How Help hands a file to the system's default handler; cannotOpen runs, now or later,
  // when the system has no way to open it.
  using TSystemOpener = std::function<void(const QString &path, std::function<void()> cannotOpen)>;
  static TSystemOpener OpenWithSystem;

signals:
  void Activated();      // the window became the program's active form (the About box closes)
  void AboutRequested(); // Info, "About"
  void GameRequested();  // "Game"

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void CreateMenus();
  // The controls, one group at a time, each at its place.
  void CreateControls();
  void CreateCalendarGroup(QWidget *client);
  void CreateLeftButtons(QWidget *client);
  void CreateEditorGroup(QWidget *client);
  void CreateResultPanel(QWidget *client);
  void CreateStatusBar(QWidget *client);
  void SetTabOrder();
  void ConnectHandlers();
  void FormClose();
  void ShowHelpText(const QString &path);

  TOrganizer org_;
  bool closing_ = false;
};

// The one main window, created first at start.
extern TForm3 *Form3;

} // namespace kel
