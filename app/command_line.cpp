#include "app/command_line.h"

#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace kel {
namespace {

const QString kUsageHint = QStringLiteral("Try 'kelvadore --help' for more information.\n");

TCommandLine Ended(int exitCode, const QString &output, const QString &errors) {
  TCommandLine line;
  line.Ends = true;
  line.ExitCode = exitCode;
  line.Output = output;
  line.Errors = errors;
  return line;
}

TCommandLine WrongUsage(const QString &error) {
  return Ended(kUsageExitCode, QString(),
               QStringLiteral("kelvadore: ") + error + u'\n' + kUsageHint);
}

// The one book the line names, by --book or as its argument.
TCommandLine BookNamed(const QCommandLineParser &parser, const QCommandLineOption &book) {
  const QStringList files = parser.values(book) + parser.positionalArguments();
  if (files.size() > 1)
    return WrongUsage(QStringLiteral("only one book can be opened: %1").arg(files.join(u' ')));
  TCommandLine line;
  if (files.isEmpty())
    return line;
  const QString reason = UnreadableBookReason(files.first());
  if (!reason.isEmpty())
    return Ended(kUsageExitCode, QString(),
                 QStringLiteral("kelvadore: cannot open book %1: %2\n").arg(files.first(), reason));
  line.BookFile = QFileInfo(files.first()).absoluteFilePath();
  return line;
}

// A sync's command line: the book by --book alone, the server and user for a setup.
TCommandLine SyncNamed(const QCommandLineParser &parser, bool setup, const QCommandLineOption &book,
                       const QCommandLineOption &passwordStdin, const QCommandLineOption &trust,
                       const QCommandLineOption &calendar) {
  if (parser.isSet(QStringLiteral("sync")) && parser.isSet(QStringLiteral("sync-setup")))
    return WrongUsage(QStringLiteral("--sync and --sync-setup cannot go together"));
  const QStringList books = parser.values(book);
  if (books.size() != 1)
    return WrongUsage(QStringLiteral("a sync needs one book: --book FILE"));
  const QStringList words = parser.positionalArguments();
  if (setup && (words.size() < 2 || words.size() > 3))
    return WrongUsage(QStringLiteral("--sync-setup needs URL USER [COLLECTION]"));
  if (!setup && !words.isEmpty())
    return WrongUsage(QStringLiteral("--sync takes no arguments: %1").arg(words.join(u' ')));
  if (!setup && parser.isSet(calendar))
    return WrongUsage(QStringLiteral("--calendar goes with --sync-setup"));
  if (parser.isSet(calendar) && parser.value(calendar).trimmed().isEmpty())
    return WrongUsage(QStringLiteral("--calendar needs the name or URL of a calendar"));
  TCommandLine line;
  line.Sync = setup ? TCommandLine::TSync::snSetup : TCommandLine::TSync::snSync;
  if (setup) {
    const QUrl url = QUrl::fromUserInput(words[0]);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") ||
        url.host().isEmpty())
      return WrongUsage(QStringLiteral("not a server address: %1").arg(words[0]));
    line.SyncUrl = url.toString();
    line.SyncUser = words[1];
    line.SyncCollection = words.value(2);
    line.SyncCalendar = parser.value(calendar);
  }
  line.PasswordStdin = parser.isSet(passwordStdin);
  if (parser.isSet(trust)) {
    QByteArray hex = parser.value(trust).toLatin1().toLower();
    hex.replace(':', "").replace(' ', "");
    if (hex.size() != 64 || QByteArray::fromHex(hex).toHex() != hex)
      return WrongUsage(QStringLiteral("--trust-fingerprint needs a SHA-256 fingerprint (64 hex "
                                       "digits): %1")
                            .arg(parser.value(trust)));
    line.TrustFingerprint = hex;
  }
  const QString reason = UnreadableBookReason(books.first());
  if (!reason.isEmpty())
    return Ended(kUsageExitCode, QString(),
                 QStringLiteral("kelvadore: cannot open book %1: %2\n").arg(books.first(), reason));
  line.BookFile = QFileInfo(books.first()).absoluteFilePath();
  return line;
}

void Print(const QString &text, FILE *stream) {
  if (text.isEmpty())
    return;
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

} // namespace

QString UnreadableBookReason(const QString &path) {
  const QFileInfo info(path);
  if (info.isDir())
    return QStringLiteral("Is a directory");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return file.errorString();
  return QString();
}

TCommandLine ReadCommandLine(const QStringList &arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("An organizer with an address book, notes, a calendar and a clock."));
  // Help and version by hand: the parser's own would offer Qt's options too (--help-all), which
  // this program does not take.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Prints the options and exits."));
  const QCommandLineOption version(
      {QStringLiteral("v"), QStringLiteral("version")},
      QStringLiteral("Prints the program's name and version and exits."));
  parser.addOption(help);
  parser.addOption(version);
  const QCommandLineOption book(QStringLiteral("book"),
                                QStringLiteral("Opens FILE as the book, as File, Open does."),
                                QStringLiteral("FILE"));
  parser.addOption(book);
  const QCommandLineOption syncSetup(
      QStringLiteral("sync-setup"),
      QStringLiteral("Finds the address books of USER on the CardDAV server at URL (COLLECTION, "
                     "a name or URL, picks one when there are several) and, with --calendar, "
                     "the calendar for the notes; keeps the account beside the book --book names "
                     "and syncs it. Needs no window."));
  const QCommandLineOption calendar(
      QStringLiteral("calendar"),
      QStringLiteral("With --sync-setup: the CalDAV calendar (its name or URL) the book's notes "
                     "sync with. Without it the notes stay on this machine until a calendar is "
                     "chosen in the window's File, Sync."),
      QStringLiteral("CALENDAR"));
  const QCommandLineOption sync(
      QStringLiteral("sync"),
      QStringLiteral("Syncs the address entries of the book --book names with its account's "
                     "address book and, when the account has a calendar, the notes with the "
                     "calendar, both ways. Exit code 0 when done, 1 when the sync failed (the "
                     "reason on stderr), 2 for a wrong command line."));
  const QCommandLineOption passwordStdin(
      QStringLiteral("password-stdin"),
      QStringLiteral("Reads the server's password from the first line of standard input, for "
                     "this run only."));
  const QCommandLineOption trust(
      QStringLiteral("trust-fingerprint"),
      QStringLiteral("Trusts the server's certificate with this SHA-256 fingerprint even though "
                     "it does not verify (remembered for the book's account)."),
      QStringLiteral("HEX"));
  parser.addOptions({syncSetup, calendar, sync, passwordStdin, trust});
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The book to open."),
                               QStringLiteral("[FILE]"));
  if (!parser.parse(arguments))
    return WrongUsage(parser.errorText());
  if (parser.isSet(help))
    return Ended(0, parser.helpText(), QString());
  if (parser.isSet(version))
    return Ended(0, QString::fromLatin1(kAppTitle) + u'\n', QString());
  if (parser.isSet(syncSetup) || parser.isSet(sync))
    return SyncNamed(parser, parser.isSet(syncSetup), book, passwordStdin, trust, calendar);
  if (parser.isSet(passwordStdin) || parser.isSet(trust))
    return WrongUsage(QStringLiteral("--password-stdin and --trust-fingerprint go with --sync or "
                                     "--sync-setup"));
  if (parser.isSet(calendar))
    return WrongUsage(QStringLiteral("--calendar goes with --sync-setup"));
  return BookNamed(parser, book);
}

TCommandLine ReadProgramArguments(int argc, char **argv) {
  const QCoreApplication core(argc, argv);
  const TCommandLine line = ReadCommandLine(QCoreApplication::arguments());
  Print(line.Output, stdout);
  Print(line.Errors, stderr);
  return line;
}

} // namespace kel
