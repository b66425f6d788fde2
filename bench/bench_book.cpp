// Benchmark of the record book's whole-file cycles against the plain file I/O they stand on.
//
// For books of 1 000, 10 000 and 100 000 records it times, side by side in one run:
//   baseline  QFile::readAll of the book file, then a QSaveFile write of the same bytes;
//   add       LoadBook, InsertRecord, SaveBook (the cycle of the Add command);
//   walk      LoadBook, the walk of one section reading every record line, SaveBook (a search).
// Each is repeated, the runs interleaved, and the median is printed with its ratio to the
// baseline. Target: add and walk at most 1.5 times the baseline at 100 000 records.

#include "bench/bench_support.h"
#include "book/record_book.h"

#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using kel::TRecordBook;
using kel::TRecordFields;
using namespace kel::bench;
using namespace kel::test;

namespace {

// Runs of each cycle per book size; the file's fsync makes single runs noisy, more so on a
// busy machine, so small books (cheap runs) get more of them.
int RepeatsFor(int records) { return records >= 100000 ? 25 : records >= 10000 ? 31 : 41; }

double AddCycle(const QString &path, const QByteArray &line) {
  return Time([&] {
    TRecordBook book;
    book.LoadBook(path);
    book.InsertRecord("1s", line);
    book.SaveBook(path);
  });
}

// Walks the section of key as a search does, reading every record line; returns the time and
// stores how many records it read.
double WalkCycle(const QString &path, const QByteArray &key, int *recordsRead,
                 qsizetype *bytesRead) {
  int records = 0;
  qsizetype bytes = 0;
  const double ms = Time([&] {
    TRecordBook book;
    book.LoadBook(path);
    for (int position = book.FindLine(key) + 1; position < book.Count(); ++position) {
      const QByteArray &line = book.Line(position);
      if (TRecordBook::IsMarkerLine(line))
        break;
      if (!TRecordBook::IsRecordLine(line))
        continue;
      const TRecordFields fields = TRecordBook::ReadRecordLine(line);
      ++records;
      bytes += fields[0].size() + fields[1].size() + fields[2].size();
    }
    book.SaveBook(path);
  });
  *recordsRead = records;
  *bytesRead = bytes;
  return ms;
}

} // namespace

int main() {
  BenchName = "bench_book";
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  std::printf("Record book cycles, median of 25 to 41 interleaved runs each (ms); ratio = cycle / "
              "baseline\n");
  std::printf("baseline = QFile::readAll + QSaveFile write of the same bytes\n\n");
  std::printf("%8s %8s %9s | %9s | %9s %6s | %9s %6s  (walk: %s)\n", "records", "lines", "file KB",
              "baseline", "add", "ratio", "walk", "ratio", "section records");

  TRecordMaker extra(7);
  for (const int records : {1000, 10000, 100000}) {
    const QString path = dir.filePath(QStringLiteral("Book%1.txt").arg(records));
    TRecordBook book;
    book.SetLines(MakeBook(records, 2006u + static_cast<unsigned>(records)));
    book.SaveBook(path);
    const QByteArray walkKey = "1m1"; // a note section, about records / 75 lines

    // Not timed: the cycles do their job (the walk writes the book back unchanged, the add
    // cycle puts its record after its marker).
    int walked = 0;
    qsizetype walkedBytes = 0;
    const QByteArray beforeWalk = ReadAll(path);
    WalkCycle(path, walkKey, &walked, &walkedBytes);
    if (ReadAll(path) != beforeWalk)
      Fail("the walk changed the book");
    if (walked < 12)
      Fail("the walked section holds fewer than 12 records");
    const QByteArray probe = extra.Address('s');
    AddCycle(path, probe);
    TRecordBook check;
    check.LoadBook(path);
    if (check.Line(check.FindLine("1s") + 1) != probe)
      Fail("the add cycle did not file its record");

    std::vector<double> baseline, add, walk;
    RunInterleaved(RepeatsFor(records),
                   {[&] { baseline.push_back(BaselineCycle(path)); },
                    [&] { add.push_back(AddCycle(path, extra.Address('s'))); },
                    [&] { walk.push_back(WalkCycle(path, walkKey, &walked, &walkedBytes)); }});
    const double b = Median(baseline);
    const double a = Median(add);
    const double w = Median(walk);
    std::printf("%8d %8lld %9.0f | %9.2f | %9.2f %6.2f | %9.2f %6.2f  (%d)\n", records,
                static_cast<long long>(check.Count()),
                static_cast<double>(ReadAll(path).size()) / 1024.0, b, a, a / b, w, w / b, walked);
  }
  std::printf("\nTarget: ratio <= 1.50 at 100000 records\n");
  return 0;
}
