#pragma once
// The sync from the command line, with no window and no display: --sync-setup finds the
// address books (and, with --calendar, the calendar for the notes), keeps the account beside
// the book and syncs; --sync syncs both. The password comes
// from the first line of standard input (--password-stdin) and is used for this run only.
// Prints what the sync did on stdout; a failure is one line on stderr and exit code 1.

#include "app/command_line.h"

namespace kel {

inline constexpr int kSyncFailedExitCode = 1;

// Runs the sync the command line asks for and returns the exit code. Needs an application
// object (a QCoreApplication does).
int RunSyncCommand(const TCommandLine &line);

} // namespace kel
