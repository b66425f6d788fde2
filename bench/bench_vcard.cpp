// Benchmark of the address imports and exports (vCard and LDIF) at 10 000, 100 000 and 200 000
// entries: whether they stay linear, and how much memory they take at their peak.
//
// For each size, in a temporary folder, the way the window runs them:
//   vCard import  ReadWholeFile + ImportVCardCycle (LoadBook, filing, one SaveBook) into a book
//                 made from the template;
//   LDIF import   the same with ImportLdif;
//   vCard export  ExportVCardCycle of the imported book (LoadBook, the entries written into the
//                 file as they are visited);
//   LDIF export   the same written with WriteLdif;
//   baseline      reading the .vcf, reading the template book, a QSaveFile write of the
//                 imported book's bytes: the plain file I/O an import stands on.
// Printed: time per entry, the ratio of 200 000 to 100 000 (linear: 2.0, the target at most
// 2.2), and each run's peak memory above what the process held before it, against the input
// file plus the book (the target at most 2). Last, the export of a book whose one entry holds a
// 50 MB field, against the book.

#include "bench/bench_support.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "core/checked_writer.h"
#include "core/whole_file.h"
#include "exchange/contact_fields.h"
#include "exchange/ldif.h"
#include "exchange/vcard.h"
#include "exchange/vcard_exchange.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

using kel::ReadRecordLine;
using kel::Serialize;
using kel::TRecordBook;
using kel::TRecordFields;
using namespace kel::bench;
using namespace kel::test;

namespace {

void WriteFile(const QString &path, const QByteArray &bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    Fail("cannot write a file");
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char *name) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == std::string(name) + ":") {
      double kb = 0;
      status >> kb;
      return kb * 1024.0;
    }
  }
  return 0;
}

// Runs run and returns the most memory the process held above what it held before (freed
// memory handed back first, the peak mark reset), in bytes; -1 when the system keeps no peak.
double PeakAbove(const std::function<void()> &run) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = StatusBytes("VmRSS");
  if (StatusBytes("VmHWM") > before + 4096.0 * 256) // the mark could not be reset
    return -1;
  run();
  return StatusBytes("VmHWM") - before;
}

struct TFigures {
  double Ms = 0;
  double Peak = 0;
};

TFigures Measure(int runs, const std::function<void()> &prepare, const std::function<void()> &run) {
  std::vector<double> times;
  double peak = 0;
  for (int r = 0; r < runs; ++r) {
    prepare();
    double ms = 0;
    const double above = PeakAbove([&] { ms = Time(run); });
    times.push_back(ms);
    peak = std::max(peak, above);
  }
  return {Median(times), peak};
}

int ExportLdif(TRecordBook &book, const QString &bookPath, const QString &outPath) {
  book.LoadBook(bookPath);
  return kel::SaveAddressEntries(book, outPath, &kel::WriteLdif);
}

struct TSize {
  int Entries;
  TFigures Baseline, VCardImport, LdifImport, VCardExport, LdifExport;
  double VcfBytes = 0, LdifBytes = 0, BookBytes = 0;
};

} // namespace

int main() {
  BenchName = "bench_vcard";
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  TRecordBook templateBook;
  templateBook.AppendTemplate();
  const QByteArray templateBytes = Serialize(templateBook.Lines());
  const QString bookPath = dir.filePath("Book.txt");
  const QString vcfPath = dir.filePath("entries.vcf");
  const QString ldifPath = dir.filePath("entries.ldif");

  std::vector<TSize> sizes{
      {10000, {}, {}, {}, {}, {}}, {100000, {}, {}, {}, {}, {}}, {200000, {}, {}, {}, {}, {}}};
  for (TSize &size : sizes) {
    const int runs = size.Entries <= 10000 ? 7 : 3;
    {
      TRecordMaker maker(1402u);
      QList<TRecordFields> entries;
      entries.reserve(size.Entries);
      for (int e = 0; e < size.Entries; ++e)
        entries.append(ReadRecordLine(maker.Address(static_cast<char>('a' + maker.Below(26)))));
      const QByteArray vcf = kel::WriteVCards(entries);
      WriteFile(vcfPath, vcf);
      size.VcfBytes = static_cast<double>(vcf.size());
      const QByteArray ldif = kel::WriteLdif(entries);
      WriteFile(ldifPath, ldif);
      size.LdifBytes = static_cast<double>(ldif.size());
    }
    const auto freshBook = [&] { WriteFile(bookPath, templateBytes); };
    int imported = 0;
    size.VCardImport = Measure(runs, freshBook, [&] {
      TRecordBook book;
      imported = kel::ImportVCardCycle(book, bookPath, kel::ReadWholeFile(vcfPath)).Imported;
    });
    if (imported != size.Entries)
      Fail("the vCard import did not file every card");
    size.LdifImport = Measure(runs, freshBook, [&] {
      TRecordBook book;
      book.LoadBook(bookPath);
      imported = kel::ImportLdif(book, kel::ReadWholeFile(ldifPath)).Imported;
      book.SaveBook(bookPath);
    });
    if (imported != size.Entries)
      Fail("the LDIF import did not file every entry");
    const QByteArray importedBook = ReadAll(bookPath);
    size.BookBytes = static_cast<double>(importedBook.size());
    const QString outPath = dir.filePath("export.out");
    size.VCardExport = Measure(
        runs, [] {},
        [&] {
          TRecordBook book;
          if (kel::ExportVCardCycle(book, bookPath, outPath) != size.Entries)
            Fail("the vCard export did not write every entry");
        });
    size.LdifExport = Measure(
        runs, [] {},
        [&] {
          TRecordBook book;
          if (ExportLdif(book, bookPath, outPath) != size.Entries)
            Fail("the LDIF export did not write every entry");
        });
    size.Baseline = Measure(
        runs, [] {},
        [&] {
          if (ReadAll(vcfPath).isEmpty() || ReadAll(bookPath).isEmpty())
            Fail("cannot read");
          WriteFile(dir.filePath("Plain.txt"), importedBook);
        });
  }

  std::printf("Address imports and exports (median of 7 runs at 10 000, 3 above)\n\n");
  std::printf("%-14s %9s %9s %9s %9s %9s\n", "us per entry", "baseline", "vCard in", "LDIF in",
              "vCard out", "LDIF out");
  for (const TSize &size : sizes) {
    const double n = size.Entries / 1000.0; // ms -> us per entry
    std::printf("%-14d %9.2f %9.2f %9.2f %9.2f %9.2f\n", size.Entries, size.Baseline.Ms / n,
                size.VCardImport.Ms / n, size.LdifImport.Ms / n, size.VCardExport.Ms / n,
                size.LdifExport.Ms / n);
  }
  const TSize &mid = sizes[1];
  const TSize &big = sizes[2];
  std::printf("%-14s %9.2f %9.2f %9.2f %9.2f %9.2f   (time, target <= 2.2)\n", "200k / 100k",
              big.Baseline.Ms / mid.Baseline.Ms, big.VCardImport.Ms / mid.VCardImport.Ms,
              big.LdifImport.Ms / mid.LdifImport.Ms, big.VCardExport.Ms / mid.VCardExport.Ms,
              big.LdifExport.Ms / mid.LdifExport.Ms);

  std::printf("\npeak memory above the start, against input file + book (target <= 2)\n");
  std::printf("%-14s %9s %9s %9s %9s %9s %9s\n", "entries", ".vcf MB", ".ldif MB", "book MB",
              "vCard in", "LDIF in", "vCard out");
  for (const TSize &size : sizes) {
    const double mb = 1024.0 * 1024.0;
    std::printf("%-14d %9.1f %9.1f %9.1f %9.2f %9.2f %9.2f  LDIF out %.2f\n", size.Entries,
                size.VcfBytes / mb, size.LdifBytes / mb, size.BookBytes / mb,
                size.VCardImport.Peak / (size.VcfBytes + size.BookBytes),
                size.LdifImport.Peak / (size.LdifBytes + size.BookBytes),
                size.VCardExport.Peak / size.BookBytes, size.LdifExport.Peak / size.BookBytes);
  }
  std::printf("%-14s %9.2f %9.2f   (peak ratio, 200k / 100k)\n", "",
              big.VCardImport.Peak / mid.VCardImport.Peak,
              big.LdifImport.Peak / mid.LdifImport.Peak);

  // One entry with a 50 MB street: the export against the book, the import of what it wrote
  // against that file plus the book.
  {
    TRecordFields fields;
    fields[0] = "Long Street";
    fields[4] = QByteArray(50 * 1024 * 1024, 's');
    TRecordBook book;
    book.AppendTemplate();
    QStringList skipped;
    kel::FileAddressEntries(book, {fields}, skipped);
    book.SaveBook(bookPath);
    fields = {};
    const double bookBytes = static_cast<double>(QFileInfo(bookPath).size());
    const TFigures vcardOut = Measure(
        1, [] {},
        [&] {
          TRecordBook session;
          kel::ExportVCardCycle(session, bookPath, vcfPath);
        });
    const TFigures ldifOut = Measure(
        1, [] {},
        [&] {
          TRecordBook session;
          ExportLdif(session, bookPath, ldifPath);
        });
    const auto fresh = [&] { WriteFile(bookPath, templateBytes); };
    const double templateSize = static_cast<double>(templateBytes.size());
    const TFigures vcardIn = Measure(1, fresh, [&] {
      TRecordBook session;
      kel::ImportVCardCycle(session, bookPath, kel::ReadWholeFile(vcfPath));
    });
    const double vcfBytes = static_cast<double>(QFileInfo(vcfPath).size());
    std::printf("\none 50 MB field: vCard export %.2f, LDIF export %.2f times the book; vCard "
                "import %.2f times the file + book\n",
                vcardOut.Peak / bookBytes, ldifOut.Peak / bookBytes,
                vcardIn.Peak / (vcfBytes + templateSize + bookBytes));
  }
  return 0;
}
