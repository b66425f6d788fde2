#pragma once
// A request to end from outside (SIGTERM from a session manager or `kill`, SIGINT from Ctrl+C
// in a terminal, SIGHUP when the terminal goes) ends the program as the user's close does:
// open boxes and dialogs are closed as their close buttons close them, the main window closes
// through its usual path and the program's end runs. A second such signal while the program
// is ending ends it at once, with 128 + the signal's number as its exit code.
//
// The handler only writes the signal's number to a pipe; the event loop reads it there (the
// self-pipe way: nothing but async-signal-safe calls in the handler). Systems without POSIX
// signals keep their own handling.

#include <functional>

namespace kel {

// Catches the end signals from now on; one that comes before the event loop runs waits for it.
// Call first thing, before the application object exists. A signal the program was started
// with ignored (nohup, a background job) stays ignored.
void CatchEndSignals();

// Once the application object exists: a caught signal closes what is open and then runs end
// from the top level of the event loop. end is to end the event loop.
void EndOnCaughtSignals(std::function<void()> end);

} // namespace kel
