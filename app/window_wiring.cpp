#include "app/window_wiring.h"

#include "about/about_box.h"
#include "game_window/game_window.h"
#include "organizer/main_window.h"

namespace kel {

void ConnectWindows(TForm3 &mainWindow, std::function<TForm1 *()> gameWindow) {
  QObject::connect(&mainWindow, &TForm3::Activated, &mainWindow, [] { CloseAbout(); });
  QObject::connect(&mainWindow, &TForm3::AboutRequested, &mainWindow, [] { ShowAbout(); });
  QObject::connect(&mainWindow, &TForm3::GameRequested, &mainWindow, [gameWindow] {
    TForm1 *game = gameWindow ? gameWindow() : nullptr;
    if (!game)
      return;
    game->show();
    game->raise();
    game->activateWindow();
  });
}

} // namespace kel
