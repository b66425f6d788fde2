// Benchmark of File > Import vCard... and File > Export vCard... with 10 000 address entries.
//
// Times, side by side in one run (median of interleaved runs, in a temporary folder):
//   baseline  reading the .vcf, reading the template book, a QSaveFile write of the imported
//             book's bytes: the plain file I/O an import stands on;
//   import    ReadVCardFile + ImportVCardCycle (LoadBook, 10 000 inserts, one SaveBook) into a
//             book made from the template, the way the window runs it;
//   export    ExportVCardCycle of the imported book (LoadBook, AddressEntries, one atomic write).
// It also prints the parts of an import: reading the cards, filing them, saving the book.

#include "bench/bench_support.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/vcard.h"
#include "exchange/vcard_exchange.h"

#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using kel::ReadRecordLine;
using kel::Serialize;
using kel::TRecordBook;
using kel::TRecordFields;
using namespace kel::bench;
using namespace kel::test;

namespace {

constexpr int kEntries = 10000;
constexpr int kRuns = 9;

void WriteFile(const QString &path, const QByteArray &bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    Fail("cannot write a file");
}

} // namespace

int main() {
  BenchName = "bench_vcard";
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");

  // 10 000 generated address entries, every letter, written as one .vcf.
  TRecordMaker maker(1402u);
  QList<TRecordFields> entries;
  for (int e = 0; e < kEntries; ++e)
    entries.append(ReadRecordLine(maker.Address(static_cast<char>('a' + maker.Below(26)))));
  const QByteArray vcf = kel::WriteVCards(entries);
  const QString vcfPath = dir.filePath("entries.vcf");
  WriteFile(vcfPath, vcf);

  TRecordBook templateBook;
  templateBook.AppendTemplate();
  const QByteArray templateBytes = Serialize(templateBook.Lines());
  const QString bookPath = dir.filePath("Book.txt");
  const QString outPath = dir.filePath("export.vcf");

  // Not timed: the import files every card and saves once; the export writes them back.
  WriteFile(bookPath, templateBytes);
  {
    TRecordBook book;
    const kel::TImportResult result =
        kel::ImportVCardCycle(book, bookPath, kel::ReadVCardFile(vcfPath));
    if (result.Imported != kEntries || !result.Skipped.isEmpty())
      Fail("the import did not file every card");
    TRecordBook check;
    check.LoadBook(bookPath);
    if (check.Count() != 76 + kEntries)
      Fail("the imported book does not hold every entry");
    if (kel::ExportVCardCycle(check, bookPath, outPath) != kEntries)
      Fail("the export did not write every entry");
  }
  const QByteArray importedBook = ReadAll(bookPath);

  std::vector<double> baseline, import, exportTimes, read, file, save;
  RunInterleaved(
      kRuns,
      {[&] {
    baseline.push_back(Time([&] {
      if (ReadAll(vcfPath).size() != vcf.size() || ReadAll(bookPath).isEmpty())
        Fail("cannot read");
      WriteFile(dir.filePath("Plain.txt"), importedBook);
    }));
       },
       [&] {
    WriteFile(bookPath, templateBytes);
    int imported = 0;
         import.push_back(Time([&] {
           TRecordBook book;
         imported = kel::ImportVCardCycle(book, bookPath, kel::ReadVCardFile(vcfPath)).Imported;
         }));
         if (imported != kEntries)
           Fail("the import did not file every card");
}
,
    [&] {
      TRecordBook book;
      exportTimes.push_back(Time([&] { kel::ExportVCardCycle(book, bookPath, outPath); }));
    },
    [&] {
      // The parts of one import, each timed on its own.
      kel::TVCardRead cards;
      read.push_back(Time([&] { cards = kel::ReadVCards(vcf); }));
      TRecordBook book;
      book.AppendTemplate();
      file.push_back(Time([&] { kel::ImportVCards(book, vcf); }));
      save.push_back(Time([&] { book.SaveBook(dir.filePath("Parts.txt")); }));
    }
});

const double b = Median(baseline);
const double i = Median(import);
const double x = Median(exportTimes);
std::printf("vCard import and export of %d address entries, median of %d interleaved runs (ms)\n",
            kEntries, kRuns);
std::printf(".vcf %.0f KB, imported book %.0f KB\n\n", static_cast<double>(vcf.size()) / 1024.0,
            static_cast<double>(importedBook.size()) / 1024.0);
std::printf("%-58s %9.2f\n", "baseline (read .vcf and book, QSaveFile write of the book)", b);
std::printf("%-58s %9.2f  ratio %.2f\n", "import (read .vcf, load book, 10 000 inserts, one save)",
            i, i / b);
std::printf("%-58s %9.2f\n", "export (load, address entries, one atomic write)", x);
std::printf("\nparts of an import, in memory unless said:\n");
std::printf("%-58s %9.2f\n", "  ReadVCards", Median(read));
std::printf("%-58s %9.2f\n", "  ImportVCards (read and file into the template)", Median(file));
std::printf("%-58s %9.2f\n", "  SaveBook of the imported book", Median(save));
return 0;
}
