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

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvadore"));
  QApplication::setApplicationVersion(QStringLiteral("1.2"));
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
