#pragma once
// What the record benchmarks share: the timing and median helpers, the failure exit, and the
// baseline cycle every figure is compared with. Books come from tests/support/book_maker.h.

#include "core/checked_writer.h"
#include "tests/support/book_maker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <vector>

namespace kel::bench {

// The program's name in failure messages; main sets it first.
inline const char *BenchName = "bench";

[[noreturn]] inline void Fail(const char *what) {
  std::fprintf(stderr, "%s: %s\n", BenchName, what);
  std::exit(1);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs run once and returns how long it took, in milliseconds.
template <class F> double Time(F &&run) {
  QElapsedTimer timer;
  timer.start();
  run();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Calls each of turns runs times, in a rotating order, so that none always runs right after the
// same other one (the disk may still be busy with the file written last).
inline void RunInterleaved(int runs, std::initializer_list<std::function<void()>> turns) {
  const std::vector<std::function<void()>> order(turns);
  const int count = static_cast<int>(order.size());
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < count; ++turn)
      order[static_cast<std::size_t>((run + turn) % count)]();
  }
}

// This process's peak resident memory in KiB (VmHWM, not getrusage's ru_maxrss: Linux carries
// ru_maxrss over exec from the forked parent).
inline long PeakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    Fail("cannot read /proc/self/status");
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  Fail("no VmHWM in /proc/self/status");
}

// Prints PeakKiB.
inline void PrintPeakKiB() { std::printf("%ld\n", PeakKiB()); }

inline QByteArray ReadAll(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Fail("cannot read the book");
  return file.readAll();
}

enum class TSync { sOnCommit, sChecked };

// The plain file I/O a book cycle stands on: QFile::readAll of the book, then a QSaveFile
// write of the same bytes. With sChecked, the durability the record book's save has: the
// sync's result is checked before the rename. Qt 6.4's QSaveFile::commit() syncs once more
// (ignoring the result), so that write reaches the disk twice where sOnCommit does once.
inline double BaselineCycle(const QString &path, TSync sync = TSync::sOnCommit) {
  return Time([&] {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
      Fail("cannot read the book");
    const QByteArray bytes = in.readAll();
    in.close();
    QSaveFile out(path);
    bool written = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    if (written && sync == TSync::sChecked)
      written = out.flush() && SyncFile(out);
    if (!written || !out.commit())
      Fail("cannot write the book");
  });
}

} // namespace kel::bench
