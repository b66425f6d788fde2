// Benchmark of File > Export...'s memory: the menu's own export (ExportFileAs on a session, as
// the File menu's Export... runs it once a file and a format are chosen) of a generated book of
// 500 000 records, in each format, each run in a fresh process so that one run's peak does not
// hide another's. Printed: each run's peak resident memory (VmHWM) against the book file's
// size; the target is at most 1.2 times the book plus a few MiB. For scale, the idle process
// (nothing loaded), the book loaded alone, and the vCard export made as one list of entries
// and one whole file in memory, as the menu once made it.
//
//   bench_export [--records N]           the runs, on a book of N records (500 000)
//   bench_export --peak RUN FOLDER       one run on FOLDER/Test.txt in this process; prints
//                                        the peak KiB, the milliseconds, the bytes written and
//                                        the entries exported

#include "bench/bench_support.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "exchange/contact_fields.h"
#include "exchange/exchange_commands.h"
#include "exchange/vcard_exchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kel::bench;

namespace {

struct TRun {
  const char *Name;  // as --peak takes it
  const char *Label; // as the table shows it
  int Format;        // a TExportFormat, or -1
};

constexpr TRun kRuns[] = {
    {"idle", "idle (nothing loaded)", -1},
    {"load", "book loaded alone", -1},
    {"vcard", "vCard", int(kel::TExportFormat::xfVCard)},
    {"google", "CSV, Google", int(kel::TExportFormat::xfGoogleCsv)},
    {"outlook", "CSV, Outlook", int(kel::TExportFormat::xfOutlookCsv)},
    {"ldif", "LDIF", int(kel::TExportFormat::xfLdif)},
    {"whole", "vCard held whole (former)", -1},
};

// --peak RUN FOLDER
int Peak(const char *name, const QString &folder) {
  kel::TBookSession session;
  session.ResetBookPath(folder + QLatin1Char('/'));
  const QString out = folder + QStringLiteral("/export.out");
  long entries = 0;
  const double ms = Time([&] {
    if (std::strcmp(name, "load") == 0) {
      session.LoadBook();
    } else if (std::strcmp(name, "whole") == 0) {
      session.LoadBook();
      const QList<kel::TRecordFields> list = kel::AddressEntries(session.Book);
      kel::SaveVCards(out, kel::ExportBytes(list, kel::TExportFormat::xfVCard));
      entries = list.size();
    } else {
      for (const TRun &run : kRuns) {
        if (std::strcmp(name, run.Name) == 0 && run.Format >= 0)
          entries = kel::ExportFileAs(session, out, kel::TExportFormat(run.Format))
                        .section(u' ', 0, 0)
                        .toLong();
      }
      if (entries == 0 && std::strcmp(name, "idle") != 0)
        Fail("unknown run, or nothing exported");
    }
  });
  std::printf("%ld %.0f %lld %ld\n", PeakKiB(), ms,
              static_cast<long long>(QFileInfo(out).exists() ? QFileInfo(out).size() : 0), entries);
  QFile::remove(out);
  return 0;
}

struct TFigures {
  double PeakMiB = 0, Ms = 0, WrittenMiB = 0;
  long Entries = 0;
};

TFigures RunChild(const QString &program, const char *name, const QString &folder) {
  QProcess child;
  child.start(program, {QStringLiteral("--peak"), QString::fromLatin1(name), folder});
  if (!child.waitForFinished(1800000) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0)
    Fail("a run failed");
  const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
  if (words.size() != 4)
    Fail("a run printed no figures");
  constexpr double kMiB = 1024.0 * 1024.0;
  return {words[0].toDouble() / 1024.0, words[1].toDouble(), words[2].toDouble() / kMiB,
          words[3].toLong()};
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_export";
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
    return Peak(argv[2], QString::fromLocal8Bit(argv[3]));
  QCoreApplication app(argc, argv);
  int records = 500000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--records") == 0)
      records = std::atoi(argv[i + 1]);
  }
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  const QString bookPath = dir.filePath(QStringLiteral("Test.txt"));
  {
    kel::TRecordBook book;
    book.SetLines(kel::test::MakeBook(records, 4501u));
    book.SaveBook(bookPath);
  }
  const double bookMiB = static_cast<double>(QFileInfo(bookPath).size()) / (1024.0 * 1024.0);

  const QString self = QCoreApplication::applicationFilePath();
  long entries = 0;
  std::printf("File > Export... of a generated book of %d records (%.1f MiB); each run in a "
              "fresh process\n\n",
              records, bookMiB);
  std::printf("%-27s %8s %8s %9s %8s %12s %19s\n", "run", "entries", "out MiB", "ms", "peak MiB",
              "peak / book", "(peak - idle) / book");
  double idle = 0;
  for (const TRun &run : kRuns) {
    const TFigures f = RunChild(self, run.Name, dir.path());
    if (std::strcmp(run.Name, "idle") == 0)
      idle = f.PeakMiB;
    entries = std::max(entries, f.Entries);
    std::printf("%-27s %8ld %8.1f %9.0f %8.1f %12.2f %19.2f\n", run.Label, f.Entries, f.WrittenMiB,
                f.Ms, f.PeakMiB, f.PeakMiB / bookMiB, (f.PeakMiB - idle) / bookMiB);
    std::fflush(stdout);
  }
  std::printf("\nTarget: the exports' peak <= 1.2 x book + a few MiB = %.1f MiB + a few MiB "
              "(%ld address entries)\n",
              1.2 * bookMiB, entries);
  return 0;
}
