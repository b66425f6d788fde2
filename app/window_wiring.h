#pragma once
// How the three windows meet: the main window's activation closes the About box, its About
// command shows it and its Game button brings up the game window. The windows know nothing of
// each other; the program's start-up (and the window tests) wire them here.

#include <functional>

namespace kel {

class TForm1;
class TForm3;

// gameWindow makes (on first use) or returns the game window; it may be empty (a main window
// without the game window, as in some tests).
void ConnectWindows(TForm3 &mainWindow, std::function<TForm1 *()> gameWindow);

} // namespace kel
