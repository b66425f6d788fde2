// Benchmark of File > Import... with CSV files of 10 000, 100 000 and 200 000 address entries
// in Google's layout (the layout the export writes) and Outlook's.
//
// For each size, median of interleaved runs, printed as time per entry:
//   read     ReadCsv + CsvLayoutOf + CsvEntries: bytes to the entries' fields;
//   file     FileAddressEntries of those entries into a book made from the template;
//   import   ImportFileStep on a session: the file read, the change cycle under the lock, one
//            save of the book, the way the window runs it.
// An import is linear when the time per entry stays flat from 100 000 to 200 000 entries; the
// ratio of the two totals is printed (2.00 is linear).

#include "bench/bench_support.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "exchange/csv.h"
#include "exchange/csv_table.h"
#include "exchange/exchange_commands.h"

#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

using kel::ReadRecordLine;
using kel::TRecordBook;
using kel::TRecordFields;
using namespace kel::bench;
using namespace kel::test;

namespace {

constexpr int kRuns = 3;

void WriteFile(const QString &path, const QByteArray &bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    Fail("cannot write a file");
}

struct TFigures {
  std::vector<double> Read, File, Import;
};

} // namespace

int main() {
  BenchName = "bench_csv";
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  TRecordBook templateBook;
  templateBook.AppendTemplate();
  const QByteArray templateBytes = kel::Serialize(templateBook.Lines());
  // The book the filing alone goes into, loaded from a file as every import's book is.
  const QString templatePath = dir.filePath(QStringLiteral("template.txt"));
  WriteFile(templatePath, templateBytes);

  std::printf("CSV import, median of %d interleaved runs, microseconds per entry\n\n", kRuns);
  std::printf("%-8s %8s %10s %8s %8s %8s %10s\n", "layout", "entries", "file KB", "read", "file",
              "import", "import s");
  for (const kel::TExportFormat format :
       {kel::TExportFormat::xfGoogleCsv, kel::TExportFormat::xfOutlookCsv}) {
    std::map<int, double> totals;
    for (const int entries : {10000, 100000, 200000}) {
      TRecordMaker maker(2207u);
      QList<TRecordFields> made;
      made.reserve(entries);
      for (int e = 0; e < entries; ++e)
        made.append(ReadRecordLine(maker.Address(static_cast<char>('a' + maker.Below(26)))));
      const QByteArray bytes = kel::ExportBytes(made, format);
      const QString csvPath = dir.filePath(QStringLiteral("entries.csv"));
      WriteFile(csvPath, bytes);
      made.clear();

      kel::TBookSession session;
      session.ResetBookPath(dir.path() + QLatin1Char('/'));
      session.RecordKind = kel::kAddressKind;
      TFigures figures;
      RunInterleaved(
          kRuns,
          {[&] {
             QList<TRecordFields> read;
             figures.Read.push_back(Time([&] {
               const kel::TCsvRows rows = kel::ReadCsv(bytes);
               read = kel::CsvEntries(kel::CsvLayoutOf(rows.Rows.value(0)), rows.Rows).Entries;
             }));
             if (read.size() != entries)
               Fail("the reader did not give every entry");
             TRecordBook book;
             book.LoadBook(templatePath);
             QStringList skipped;
             figures.File.push_back(
                 Time([&] { kel::FileAddressEntries(book, std::move(read), skipped); }));
             if (book.Count() != templateBook.Count() + entries)
               Fail("the entries were not all filed");
           },
           [&] {
             WriteFile(session.BookPath, templateBytes);
             kel::TAnswer answer;
             figures.Import.push_back(
                 Time([&] { answer = kel::ImportFileStep(session, csvPath); }));
             if (!answer.Error.isEmpty() || !answer.Notice.startsWith(QString::number(entries)))
               Fail("the import did not file every entry");
           }});
      const double import = Median(figures.Import);
      totals[entries] = import;
      std::printf("%-8s %8d %10.0f %8.2f %8.2f %8.2f %10.2f\n",
                  format == kel::TExportFormat::xfGoogleCsv ? "Google" : "Outlook", entries,
                  static_cast<double>(bytes.size()) / 1024.0,
                  1000.0 * Median(figures.Read) / entries, 1000.0 * Median(figures.File) / entries,
                  1000.0 * import / entries, import / 1000.0);
      std::fflush(stdout);
    }
    std::printf("import time 200 000 / 100 000 entries: %.2f\n\n", totals[200000] / totals[100000]);
  }
  return 0;
}
