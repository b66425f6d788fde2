#pragma once
// The program's start and end around the event loop: the application's names and icon, then
// the windows in their order: the main window first (it is the application's main window), the
// About box (visible at once, a short splash until the main window is active). The game window
// is hidden until the Game button asks for it, so it is made then, after the main window's
// first paint, not before it.

#include <QString>

namespace kel {

// Sets up the application and shows the windows, with bookFile (when given) opened as the book;
// false (with the error box shown) when a window could not be made.
bool StartProgram(const QString &bookFile = QString());
// Releases the windows once the event loop has ended.
void EndProgram();

// The whole program: the command line (app/command_line.h), the application, its start, the event
// loop and the end. An end signal (SIGTERM, SIGINT, SIGHUP) ends it as the user's close does, with
// exit code 0: the program ended in its usual way, its book written whole.
int RunProgram(int argc, char **argv);

} // namespace kel
