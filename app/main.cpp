// Start-up: the application title, then the three windows in their order: the main window
// first (it is the application's main window), the About box (visible at once, a short splash
// until the main window is active) and the game window (hidden).

#include "about/about_box.h"
#include "app/windows.h"
#include "core/raised_error.h"
#include "game_window/game_window.h"
#include "organizer/main_window.h"
#include "ui/messages.h"
#include "ui/screen.h"

#include <QApplication>
#include <QIcon>

namespace {

// The program icon from the PNG sizes built in; Qt picks the size each place asks for.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icon/%1x%1/apps/org.kelvadore.Kelvadore.png").arg(size),
                 QSize(size, size));
  return icon;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvadore"));
  QApplication::setApplicationVersion(QStringLiteral("1.2"));
  // The installed desktop entry's name, so that desktops match the windows to its menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvadore.Kelvadore"));
  QApplication::setWindowIcon(ProgramIcon());
  QApplication::setQuitOnLastWindowClosed(false);
  kel::InstallFontSubstitutes();
  try {
    kel::Form3 = new kel::TForm3;
    kel::Form2 = new kel::TForm2;
    kel::CenterOnScreen(kel::Form2);
    kel::Form2->show();
    kel::Form1 = new kel::TForm1;
    kel::ConnectWindows(*kel::Form3, kel::Form1);

    kel::CenterOnScreen(kel::Form3);
    kel::Form3->show();
    kel::Form3->raise();
    kel::Form3->activateWindow();
  } catch (const kel::TRaisedError &error) {
    kel::ShowRaisedError(error.text());
    return 1;
  }
  const int result = QApplication::exec();
  delete kel::Form1;
  delete kel::Form2;
  delete kel::Form3;
  return result;
}
