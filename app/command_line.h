#pragma once
// The command line, in the usual Linux way:
//   kelvadore [--book FILE | FILE]   opens FILE as the book, as File, "Open" would
//   kelvadore --version | --help     prints and ends, without a window or a display
//   kelvadore --sync-setup URL USER [COLLECTION] [--calendar CALENDAR] --book FILE
//             [--password-stdin]
//   kelvadore --sync --book FILE [--password-stdin] [--trust-fingerprint HEX]
//                                    sets up and syncs, or syncs, the book's address entries
//                                    with a CardDAV server and its notes with a CalDAV
//                                    calendar, without a window (sync_command.h)
// A wrong command line or a book that cannot be read is a message on stderr and exit code 2.

#include <QString>
#include <QStringList>

namespace kel {

// The exit code of a wrong command line or a book that cannot be read.
inline constexpr int kUsageExitCode = 2;

// What the command line asks for.
struct TCommandLine {
  bool Ends = false; // the program ends at once with ExitCode, having printed Output, Errors
  int ExitCode = 0;  // with Ends
  QString Output;    // for stdout
  QString Errors;    // for stderr
  QString BookFile;  // the book to open at start, absolute; empty for the usual one

  // A sync from the command line, with no window: --sync-setup URL USER [COLLECTION]
  // [--calendar CALENDAR] or --sync, on the book --book names.
  enum class TSync { snNone, snSetup, snSync } Sync = TSync::snNone;
  QString SyncUrl, SyncUser, SyncCollection;
  QString SyncCalendar; // --calendar: empty when not given
  bool PasswordStdin = false;
  QByteArray TrustFingerprint; // --trust-fingerprint HEX, lower case without separators
};

// Reads arguments (the first one is the program's own name). Needs the application object only
// for the help text's usage line.
TCommandLine ReadCommandLine(const QStringList &arguments);

// Reads the command line with a core application object of its own, so that no display is
// needed, and prints what it says to print; the caller ends with ExitCode when Ends is set.
TCommandLine ReadProgramArguments(int argc, char **argv);

// Why path cannot be read as a book ("No such file or directory", "Is a directory", ...);
// empty when it can.
QString UnreadableBookReason(const QString &path);

} // namespace kel
