#include "app/windows.h"

#include "about/about_box.h"
#include "game_window/game_window.h"
#include "organizer/main_window.h"

#include <QPointer>

namespace kel {

void ConnectWindows(TForm3 &mainWindow, TForm1 *gameWindow) {
  QObject::connect(&mainWindow, &TForm3::Activated, &mainWindow, [] { CloseAbout(); });
  QObject::connect(&mainWindow, &TForm3::AboutRequested, &mainWindow, [] { ShowAbout(); });
  QPointer<TForm1> game(gameWindow);
  QObject::connect(&mainWindow, &TForm3::GameRequested, &mainWindow, [game] {
    if (!game)
      return;
    game->show();
    game->raise();
    game->activateWindow();
  });
}

} // namespace kel
