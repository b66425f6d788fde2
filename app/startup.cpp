#include "app/startup.h"

#include "about/about_box.h"
#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/sync_command.h"
#include "app/window_wiring.h"
#include "core/raised_error.h"
#include "game_window/game_window.h"
#include "organizer/main_window.h"
#include "ui/accessible_grid.h"
#include "ui/messages.h"
#include "ui/screen.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <functional>

namespace kel {
namespace {

// The program icon from the PNG sizes built in; Qt picks the size each place asks for.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icon/%1x%1/apps/org.kelvadore.Kelvadore.png").arg(size),
                 QSize(size, size));
  return icon;
}

// Runs work once, after window's first paint has been handed to the screen: what the first
// picture does not need waits until then.
void AfterFirstPaint(QWidget *window, std::function<void()> work) {
  class TFirstPaint : public QObject {
  public:
    // Owned by the window: a program that ends before the first paint takes it along.
    TFirstPaint(QWidget *window, std::function<void()> work)
        : QObject(window), work_(std::move(work)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
      if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
          work_();
          deleteLater();
        });
      }
      return false;
    }

  private:
    std::function<void()> work_;
  };
  window->installEventFilter(new TFirstPaint(window, std::move(work)));
}

// The game window, made on first use: hidden until then, it has nothing to show or keep.
TForm1 *GameWindow() {
  if (!Form1)
    Form1 = new TForm1;
  return Form1;
}

// Once the main window has closed, the program ends.
void QuitApplication() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

// An end signal ends the program as the user's close of the main window does; without a main
// window (it could not be made) the event loop simply ends.
void EndAsClosed() {
  if (!Form3 || !Form3->close())
    QuitApplication();
}

} // namespace

bool StartProgram(const QString &bookFile) {
  QApplication::setApplicationName(QStringLiteral("Kelvadore"));
  QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
  // The installed desktop entry's name, so that desktops match the windows to its menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvadore.Kelvadore"));
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFontSubstitutes();
  // What screen readers read of the painted controls; the application object exists now.
  InstallAccessibleFactory();
  try {
    Form3 = new TForm3;
    QObject::connect(Form3, &TForm3::Ended, qApp, QuitApplication);
    if (!bookFile.isEmpty())
      Form3->OpenBookFile(bookFile);
    Form2 = new TForm2;
    CenterOnScreen(Form2);
    Form2->show();
    ConnectWindows(*Form3, GameWindow);

    CenterOnScreen(Form3);
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
    // The icon's pictures are decoded only once the main window stands on the screen.
    AfterFirstPaint(Form3, [] { QApplication::setWindowIcon(ProgramIcon()); });
  } catch (const TRaisedError &error) {
    ShowRaisedError(error.text());
    return false;
  }
  return true;
}

void EndProgram() {
  delete Form1;
  delete Form2;
  delete Form3;
}

int RunProgram(int argc, char **argv) {
  CatchEndSignals();
  // The command line first, with no display: --help, --version and a wrong line end here.
  const TCommandLine line = ReadProgramArguments(argc, argv);
  if (line.Ends)
    return line.ExitCode;
  if (line.Sync != TCommandLine::TSync::snNone) {
    const QCoreApplication core(argc, argv);
    return RunSyncCommand(line);
  }
  QApplication app(argc, argv);
  EndOnCaughtSignals(EndAsClosed);
  if (!StartProgram(line.BookFile))
    return 1;
  const int result = QApplication::exec();
  EndProgram();
  return result;
}

} // namespace kel
