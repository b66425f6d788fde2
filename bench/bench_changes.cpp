// Benchmark of the change cycle the session runs for every change of the book, against the plain
// file I/O it stands on, and of the memory that an undo history of many steps takes.
//
// At 100 000 records (--records N) it times, side by side in one run:
//   write base  QFile::readAll of the book, then a QSaveFile write of the same bytes (a
//               temporary file, fsync, rename): one read plus one atomic write;
//   checked     the same with the sync's result checked before the rename, as the book's save
//               does (Qt's commit() then syncs again: one more disk flush);
//   add, read   the Add command through a TBookSession with backups on: the lock beside the
//               book, the book read again because something outside the session changed the
//               file since, the record filed, the save that keeps the replaced file as a backup
//               by hard link, the thinning, the step handed to the undo history;
//   add, held   the same right after the session's own save: the file is as the session wrote
//               it, so the book in memory is used as it stands.
// Each timed run comes right after an untimed Add, and the runs are interleaved; the median of
// each is printed with its ratio to the write base and to checked. Target: add <= 1.15 x write
// base.
//
// Then, in a fresh process (bench_changes --memory FOLDER STEPS), the resident memory of a
// session on a book of 1 000 000 records (--memory-records N) after loading it and one Add, and
// after STEPS Adds (--steps N, 1 000) whose steps an undo history keeps all. Target: <= 1.1 x.
//
// bench_changes [--runs N] [--records N] [--memory-records N] [--steps N]

#include "bench/bench_support.h"
#include "book/backups.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

using kel::TBookChange;
using kel::TBookSession;
using kel::TChangeLog;
using kel::TRecordBook;
using namespace kel::bench;
using namespace kel::test;

namespace {

// The undo history as the window keeps it: every step, none dropped.
struct TKeepAll : TChangeLog {
  void Record(TBookChange change) override { Changes.push_back(std::move(change)); }
  void Reset() override { Changes.clear(); }
  std::vector<TBookChange> Changes;
};

// A session on the book Test.txt in folder, keeping its steps in history.
void SetUp(TBookSession &session, const QString &folder, TKeepAll &history) {
  session.ResetBookPath(folder + QLatin1Char('/'));
  session.RecordKind = kel::kAddressKind;
  session.History = &history;
}

void Add(TBookSession &session, TRecordMaker &maker) {
  const kel::TAnswer answer = session.AddRecord(kel::ReadRecordLine(maker.Address('s')));
  if (!answer.Error.isEmpty() || !answer.Notice.isEmpty() || answer.Question)
    Fail("the Add did not file its record");
}

// Something outside the session changes the file: its time moves, its bytes stay.
void TouchOutside(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) ||
      !file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                        QFileDevice::FileModificationTime))
    Fail("cannot touch the book");
}

void MakeBookFile(const QString &path, int records) {
  TRecordBook made;
  made.SetLines(MakeBook(records, 2006u + static_cast<unsigned>(records)));
  made.SaveBook(path);
}

// A line of /proc/self/status, in KiB.
double StatusKiB(const char *field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    Fail("cannot read /proc/self/status");
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith(field))
      return line.mid(static_cast<qsizetype>(std::strlen(field)))
          .trimmed()
          .split(' ')
          .value(0)
          .toDouble();
  }
  Fail("no such line in /proc/self/status");
}

// --memory FOLDER STEPS: a session on FOLDER's book, one Add, then the other STEPS - 1; prints
// the resident memory after the first and after the last, and the peak, in KiB.
int Memory(const QString &folder, int steps) {
  TKeepAll history;
  TBookSession session;
  SetUp(session, folder, history);
  TRecordMaker maker(5);
  Add(session, maker);
  const double first = StatusKiB("VmRSS:");
  for (int step = 1; step < steps; ++step)
    Add(session, maker);
  if (static_cast<int>(history.Changes.size()) != steps)
    Fail("the history did not keep every step");
  std::printf("%.0f %.0f %.0f\n", first, StatusKiB("VmRSS:"), StatusKiB("VmHWM:"));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_changes";
  if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
    return Memory(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
  QCoreApplication app(argc, argv);
  int runs = 21, records = 100000, memoryRecords = 1000000, steps = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = value;
    else if (std::strcmp(argv[i], "--records") == 0)
      records = value;
    else if (std::strcmp(argv[i], "--memory-records") == 0)
      memoryRecords = value;
    else if (std::strcmp(argv[i], "--steps") == 0)
      steps = value;
  }

  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  const QString path = dir.filePath(QStringLiteral("Test.txt"));
  MakeBookFile(path, records);
  TKeepAll history;
  TBookSession session;
  SetUp(session, dir.path(), history);
  TRecordMaker maker(7);
  Add(session, maker); // not timed: the first load, the backups folder made
  // Every timed run follows an untimed Add: each finds the disk just as busy with the session's
  // last save (a held Add always comes right after one).
  std::vector<double> write, checked, addRead, addHeld;
  RunInterleaved(runs, {[&] {
                          Add(session, maker);
                          write.push_back(BaselineCycle(path));
                        },
                        [&] {
                          Add(session, maker);
                          checked.push_back(BaselineCycle(path, TSync::sChecked));
                        },
                        [&] {
                          Add(session, maker);
                          TouchOutside(path);
                          addRead.push_back(Time([&] { Add(session, maker); }));
                        },
                        [&] {
                          Add(session, maker);
                          addHeld.push_back(Time([&] { Add(session, maker); }));
                        }});
  const double fileMiB = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
  if (kel::ListBackups(path).size() !=
      static_cast<size_t>(std::min(1 + 6 * runs, kel::kKeptVersions)))
    Fail("the backups were not kept and thinned");

  std::printf("The Add command through the session (lock, backup by hard link, thinning, undo "
              "step) against one atomic rewrite of the book: median of %d interleaved runs (ms)\n"
              "add, read = the file changed outside the session since its last save; add, held "
              "= right after its own save\n\n",
              runs);
  std::printf("%8s %8s | %8s %8s | %9s %5s %5s | %9s %5s %5s\n", "records", "file MiB", "write",
              "checked", "add, read", "ratio", "chk", "add, held", "ratio", "chk");
  const double w = Median(write), c = Median(checked), r = Median(addRead), h = Median(addHeld);
  std::printf("%8d %8.1f | %8.2f %8.2f | %9.2f %5.2f %5.2f | %9.2f %5.2f %5.2f\n", records, fileMiB,
              w, c, r, r / w, r / c, h, h / w, h / c);

  QTemporaryDir memoryDir;
  if (!memoryDir.isValid())
    Fail("cannot make a temporary folder");
  const QString memoryBook = memoryDir.filePath(QStringLiteral("Test.txt"));
  MakeBookFile(memoryBook, memoryRecords);
  const double memoryMiB = static_cast<double>(QFileInfo(memoryBook).size()) / (1024.0 * 1024.0);
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--memory"), memoryDir.path(), QString::number(steps)});
  if (!child.waitForFinished(-1) || child.exitCode() != 0)
    Fail("the memory run failed");
  const QList<QByteArray> kib = child.readAllStandardOutput().trimmed().split(' ');
  if (kib.size() != 3)
    Fail("the memory run printed nothing");
  const double first = kib[0].toDouble() / 1024.0, last = kib[1].toDouble() / 1024.0,
               peak = kib[2].toDouble() / 1024.0;
  std::printf("\nResident memory of a session (MiB), the book of %d records (%.1f MiB): after "
              "loading it and one Add, and after %d Adds kept in the undo history\n\n",
              memoryRecords, memoryMiB, steps);
  std::printf("%10s %10s %6s %10s\n", "one Add", "all steps", "ratio", "peak");
  std::printf("%10.1f %10.1f %6.3f %10.1f\n", first, last, last / first, peak);
  std::printf("\nTargets: add ratio <= 1.15 x write base; memory ratio <= 1.1\n");
  return 0;
}
