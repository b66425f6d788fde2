// Benchmark of the record book's operations against the plain file I/O they stand on.
//
// For books of 1 000 to 1 000 000 records it times, side by side in one run:
//   write base  QFile::readAll of the book, then a QSaveFile write of the same bytes (a
//               temporary file, fsync, rename): one read plus one atomic write;
//   checked     the same with the sync's result checked before the rename, as SaveBook does
//               (Qt's commit() then syncs again, which costs one more disk flush);
//   add         LoadBook, InsertRecord, SaveBook (the Add command's change cycle);
//   edit        LoadBook, the pick's check (HasLine, Line), DeleteLine, InsertRecord, SaveBook;
//   delete      LoadBook, the pick's check, DeleteLine, SaveBook;
//   read base   QFile::readAll of the book: one plain read;
//   warm read   the book read into memory kept from the run before: the strictest read (the
//               search's ratio to it is printed too);
//   search      LoadBook, FindLine of a note section's marker, SectionEnd, the lines of the
//               first twelve records (the Search button, which no longer writes);
//   next        the same walk from a line index (the "Next  >" button);
//   walk all    the search, reading every line of the section with Line() (the old walk);
//   new object  the search with a new TRecordBook each time (nothing reused from the last load).
// The book object lives through the runs, as the main window's does, so a load reuses the
// memory of the one before. The change cycles and the reads are two groups, each repeated with
// its runs interleaved (the reads three times as often), and the median is printed with its
// ratio to the base it stands on. Targets: add, edit, delete <= 1.15 x write base at 100 000
// and 1 000 000 records; search <= 1.15 x read base at 1 000 000 records.
//
// Then, per size, the peak resident memory of one operation, each run in a fresh process
// (bench_book --peak OPERATION FILE), against the file's size; "idle" is the process with
// nothing loaded. Target: <= 1.5 x the file at 1 000 000 records.
//
// bench_book [--runs N] [--max RECORDS]

#include "bench/bench_support.h"
#include "book/record_book.h"
#include "book/record_line.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

using kel::IsMarkerLine;
using kel::IsRecordLine;
using kel::ReadRecordLine;
using kel::Serialize;
using kel::TRecordBook;
using namespace kel::bench;
using namespace kel::test;

namespace {

// Runs of each operation per book size; the fsync of every atomic write makes single runs
// noisy, more so on a busy machine, so small books (cheap runs) get more of them.
int RepeatsFor(int records) {
  return records >= 1000000 ? 11 : records >= 100000 ? 21 : records >= 10000 ? 31 : 41;
}

// The sections the operations work in: Add and Delete at the front of "1s" (each Delete takes
// back one Add), Edit replaces the first record of "1e" by another, Search walks "1m1".
const QByteArray kAddKey = "1s";
const QByteArray kEditKey = "1e";
const QByteArray kSearchKey = "1m1";

// What the main window's pick check does before Delete and Edit: the index is in the book and
// still holds a record.
bool PickHolds(const TRecordBook &book, int pick) {
  return book.HasLine(pick) && IsRecordLine(book.Line(pick));
}

double AddCycle(TRecordBook &book, const QString &path, const QByteArray &line) {
  return Time([&] {
    book.LoadBook(path);
    book.InsertRecord(kAddKey, line);
    book.SaveBook(path);
  });
}

double EditCycle(TRecordBook &book, const QString &path, int pick, const QByteArray &line) {
  return Time([&] {
    book.LoadBook(path);
    if (!PickHolds(book, pick))
      Fail("the edit's pick is gone");
    book.DeleteLine(pick);
    book.InsertRecord(kEditKey, line);
    book.SaveBook(path);
  });
}

double DeleteCycle(TRecordBook &book, const QString &path, int pick) {
  return Time([&] {
    book.LoadBook(path);
    if (!PickHolds(book, pick))
      Fail("the delete's pick is gone");
    book.DeleteLine(pick);
    book.SaveBook(path);
  });
}

// The walk of Search and Next from the line after `from`: the first twelve records are read (the
// panel's rows), and SectionEnd finds where the section ends without reading the lines between.
// Returns the records read.
int WalkRows(const TRecordBook &book, int from) {
  const int end = book.SectionEnd(from + 1);
  int rows = 0;
  for (int position = from + 1; position < end && rows < 12; ++position) {
    const QByteArray &line = book.Line(position);
    if (IsRecordLine(line))
      rows += ReadRecordLine(line)[0].isEmpty() ? 0 : 1;
  }
  if (!book.HasLine(end))
    book.Line(end); // the walk ran off the end of the book: raises, as the search does
  return rows;
}

double SearchRun(TRecordBook &book, const QString &path, int *rows) {
  return Time([&] {
    book.LoadBook(path);
    *rows = WalkRows(book, book.FindLine(kSearchKey));
  });
}

double NextRun(TRecordBook &book, const QString &path, int resume, int *rows) {
  return Time([&] {
    book.LoadBook(path);
    *rows = WalkRows(book, resume);
  });
}

// The walk as it was: every line of the section is made a text.
double WalkAllRun(TRecordBook &book, const QString &path, int *records) {
  return Time([&] {
    book.LoadBook(path);
    int count = 0;
    for (int position = book.FindLine(kSearchKey) + 1;; ++position) {
      const QByteArray &line = book.Line(position);
      if (IsMarkerLine(line))
        break;
      count += IsRecordLine(line) ? 1 : 0;
    }
    *records = count;
  });
}

double NewObjectSearchRun(const QString &path, int *rows) {
  return Time([&] {
    TRecordBook book;
    book.LoadBook(path);
    *rows = WalkRows(book, book.FindLine(kSearchKey));
  });
}

double ReadBase(const QString &path) {
  return Time([&] {
    if (ReadAll(path).isEmpty())
      Fail("the book is empty");
  });
}

// The strictest read: the file read into memory kept from the run before (no fresh pages).
double WarmReadBase(const QString &path, QByteArray *kept) {
  return Time([&] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      Fail("cannot read the book");
    const qint64 size = file.size();
    if (kept->size() < size + 1)
      *kept = QByteArray(size + 1, Qt::Uninitialized);
    if (file.read(kept->data(), kept->size()) != size)
      Fail("cannot read the book");
  });
}

// The lines of the file, read byte by byte: the reference the checks compare with.
QList<QByteArray> FileLines(const QString &path) {
  const QByteArray bytes = ReadAll(path);
  QList<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      lines.append(bytes.mid(start, i - start - 1)); // the book writes CR LF
      start = i + 1;
    }
  }
  return lines;
}

// --peak OPERATION FILE: one operation in this fresh process; prints the peak resident memory
// in KiB.
int Peak(const char *operation, const QString &path) {
  TRecordBook book;
  int rows = 0;
  TRecordMaker maker(3);
  if (std::strcmp(operation, "search") == 0) {
    SearchRun(book, path, &rows);
  } else if (std::strcmp(operation, "add") == 0) {
    AddCycle(book, path, maker.Address('s'));
  } else if (std::strcmp(operation, "edit") == 0 || std::strcmp(operation, "delete") == 0) {
    book.LoadBook(path);
    const int pick = book.FindLine(kAddKey) + 1;
    if (std::strcmp(operation, "edit") == 0)
      EditCycle(book, path, pick, maker.Address('s'));
    else
      DeleteCycle(book, path, pick);
  } else if (std::strcmp(operation, "read") == 0) {
    ReadBase(path);
  } else if (std::strcmp(operation, "idle") != 0) {
    Fail("unknown operation");
  }
  PrintPeakKiB();
  return 0;
}

double PeakMiB(const QString &program, const char *operation, const QString &path) {
  QProcess child;
  child.start(program, {QStringLiteral("--peak"), QString::fromLatin1(operation), path});
  if (!child.waitForFinished(600000) || child.exitCode() != 0)
    Fail("the peak memory run failed");
  return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_book";
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
    return Peak(argv[2], QString::fromLocal8Bit(argv[3]));
  QCoreApplication app(argc, argv);
  int runs = 0;
  int maxRecords = 1000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--max") == 0)
      maxRecords = std::atoi(argv[i + 1]);
  }
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");

  std::printf("Record book operations at 1 000 to %d records: median of interleaved runs\n\n",
              maxRecords);
  struct TResult {
    int records;
    double fileMiB;
    double write, checked, add, edit, del;                         // change cycles (ms)
    double read, warm, search, next, walkAll, newObj;              // reads (ms)
    double idle, peakRead, peakSearch, peakAdd, peakEdit, peakDel; // peak memory (MiB)
  };
  std::vector<TResult> results;
  TRecordMaker extra(7);
  for (const int records : {1000, 10000, 100000, 1000000}) {
    if (records > maxRecords)
      break;
    const QString path = dir.filePath(QStringLiteral("Book%1.txt").arg(records));
    {
      TRecordBook made;
      made.SetLines(MakeBook(records, 2006u + static_cast<unsigned>(records)));
      made.SaveBook(path);
    }
    TRecordBook book; // lives through the runs, as the main window's book does

    // Not timed: each operation does its job.
    QList<QByteArray> lines = FileLines(path);
    const int addMarker = static_cast<int>(lines.indexOf(kAddKey));
    const int editMarker = static_cast<int>(lines.indexOf(kEditKey));
    const int searchMarker = static_cast<int>(lines.indexOf(kSearchKey));
    const int sectionEnd = static_cast<int>(lines.indexOf("1n1"));
    const int addPick = addMarker + 1;   // Delete takes back the record Add put there
    const int editPick = editMarker + 1; // Edit replaces the first record of "1e"
    int rows = 0;
    SearchRun(book, path, &rows);
    if (rows != 12 || sectionEnd - searchMarker < 14)
      Fail("the search did not fill twelve rows");
    NextRun(book, path, searchMarker + 1, &rows);
    if (rows != 12)
      Fail("next did not fill twelve rows");
    int walked = 0;
    WalkAllRun(book, path, &walked);
    if (walked != sectionEnd - searchMarker - 1)
      Fail("the walk did not read the whole section");
    if (ReadAll(path) != Serialize(lines))
      Fail("the book changed without a change cycle");
    const QByteArray probe = extra.Address('s');
    AddCycle(book, path, probe);
    lines.insert(addPick, probe);
    if (FileLines(path) != lines)
      Fail("the add cycle did not file its record");
    const QByteArray edited = extra.Address('e');
    EditCycle(book, path, editPick, edited);
    lines[editPick] = edited;
    if (FileLines(path) != lines)
      Fail("the edit cycle did not replace its record");
    DeleteCycle(book, path, addPick);
    lines.removeAt(addPick);
    if (FileLines(path) != lines)
      Fail("the delete cycle did not remove its record");
    lines.clear();
    const double fileMiB = static_cast<double>(ReadAll(path).size()) / (1024.0 * 1024.0);

    // The change cycles and the reads run in two groups, each interleaved, so that the disk
    // writing behind the change cycles does not fall into the reads; the reads are cheap and
    // noisy, so they run three times as often.
    const int repeats = runs > 0 ? runs : RepeatsFor(records);
    std::vector<double> write, checked, add, edit, del, read, warm, search, next, walkAll,
        newObject;
    RunInterleaved(repeats,
                   {[&] { write.push_back(BaselineCycle(path)); },
                    [&] { checked.push_back(BaselineCycle(path, TSync::sChecked)); },
                    [&] { add.push_back(AddCycle(book, path, extra.Address('s'))); },
                    [&] { edit.push_back(EditCycle(book, path, editPick, extra.Address('e'))); },
                    [&] { del.push_back(DeleteCycle(book, path, addPick)); }});
    QByteArray warmBytes;
    RunInterleaved(3 * repeats,
                   {[&] { read.push_back(ReadBase(path)); },
                    [&] { warm.push_back(WarmReadBase(path, &warmBytes)); },
                    [&] { search.push_back(SearchRun(book, path, &rows)); },
                    [&] { next.push_back(NextRun(book, path, searchMarker + 1, &rows)); },
                    [&] { walkAll.push_back(WalkAllRun(book, path, &walked)); },
                    [&] { newObject.push_back(NewObjectSearchRun(path, &rows)); }});
    warmBytes.clear();
    book.Clear();
    std::fprintf(stderr, "%d records done\n", records);

    const QString self = QCoreApplication::applicationFilePath();
    results.push_back({records, fileMiB, Median(write), Median(checked), Median(add), Median(edit),
                       Median(del), Median(read), Median(warm), Median(search), Median(next),
                       Median(walkAll), Median(newObject), PeakMiB(self, "idle", path),
                       PeakMiB(self, "read", path), PeakMiB(self, "search", path),
                       PeakMiB(self, "add", path), PeakMiB(self, "edit", path),
                       PeakMiB(self, "delete", path)});
    QFile::remove(path);
  }

  std::printf("Change cycles (ms). write = one read + one atomic write (temporary file, fsync, "
              "rename);\nchecked = the same with the sync's result checked before the rename as "
              "SaveBook does (Qt's commit() syncs again: one more disk flush).\nratio = cycle / "
              "write, chk = cycle / checked\n\n");
  std::printf("%8s %8s | %8s %8s | %8s %5s %5s | %8s %5s %5s | %8s %5s %5s\n", "records",
              "file MiB", "write", "checked", "add", "ratio", "chk", "edit", "ratio", "chk",
              "delete", "ratio", "chk");
  for (const TResult &r : results)
    std::printf("%8d %8.1f | %8.2f %8.2f | %8.2f %5.2f %5.2f | %8.2f %5.2f %5.2f | %8.2f %5.2f "
                "%5.2f\n",
                r.records, r.fileMiB, r.write, r.checked, r.add, r.add / r.write, r.add / r.checked,
                r.edit, r.edit / r.write, r.edit / r.checked, r.del, r.del / r.write,
                r.del / r.checked);

  std::printf("\nReads (ms). read = QFile::readAll; warm = a read into memory kept from the run "
              "before.\nratio = run / read; warm = run / warm read\n\n");
  std::printf("%8s | %8s %8s | %8s %5s %5s | %8s %5s %5s | %8s %5s | %8s %5s\n", "records", "read",
              "warm", "search", "ratio", "warm", "next", "ratio", "warm", "walk all", "ratio",
              "new obj", "ratio");
  for (const TResult &r : results)
    std::printf("%8d | %8.2f %8.2f | %8.2f %5.2f %5.2f | %8.2f %5.2f %5.2f | %8.2f %5.2f | %8.2f "
                "%5.2f\n",
                r.records, r.read, r.warm, r.search, r.search / r.read, r.search / r.warm, r.next,
                r.next / r.read, r.next / r.warm, r.walkAll, r.walkAll / r.read, r.newObj,
                r.newObj / r.read);

  std::printf("\nPeak resident memory of one operation in a fresh process (MiB); ratio = peak / "
              "file size\n\n");
  std::printf("%8s %8s | %6s | %6s %5s | %6s %5s | %6s %5s | %6s %5s | %6s %5s\n", "records",
              "file MiB", "idle", "read", "ratio", "search", "ratio", "add", "ratio", "edit",
              "ratio", "delete", "ratio");
  for (const TResult &r : results) {
    const double f = r.fileMiB;
    std::printf("%8d %8.1f | %6.1f | %6.1f %5.2f | %6.1f %5.2f | %6.1f %5.2f | %6.1f %5.2f | "
                "%6.1f %5.2f\n",
                r.records, f, r.idle, r.peakRead, r.peakRead / f, r.peakSearch, r.peakSearch / f,
                r.peakAdd, r.peakAdd / f, r.peakEdit, r.peakEdit / f, r.peakDel, r.peakDel / f);
  }
  std::printf("\nTargets: add, edit, delete ratio <= 1.15 at 100000 and 1000000 records; at "
              "1000000: search ratio <= 1.15, peak <= 1.5 x file\n");
  return 0;
}
