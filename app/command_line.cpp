#include "app/command_line.h"

#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The book to open."),
                               QStringLiteral("[FILE]"));
  if (!parser.parse(arguments))
    return WrongUsage(parser.errorText());
  if (parser.isSet(help))
    return Ended(0, parser.helpText(), QString());
  if (parser.isSet(version))
    return Ended(0, QString::fromLatin1(kAppTitle) + u'\n', QString());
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
