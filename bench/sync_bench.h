#pragma once
// What the sync benchmark's cases share (bench_sync.cpp, bench_sync_calendar.cpp): the
// vdirsyncer set-up it is compared with, a book in a fresh folder, the account, our process's
// CPU time, and the printing of a row of figures.

#include "bench/bench_support.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "sync/note_entries.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "tests/support/radicale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

namespace kel::bench {

inline const QString kSyncPassword = QString::fromLatin1(test::TRadicale::kPassword);

inline void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    Fail("cannot write a file");
}

inline int CountFiles(const QString &dir, const QString &pattern) {
  return static_cast<int>(QDir(dir).entryList({pattern}, QDir::Files).size());
}

// Runs a program to its end; fails the bench unless it ends with 0.
inline void RunProgram(const QString &program, const QStringList &args) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, args);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    std::fprintf(stderr, "%s %s:\n%s\n", qPrintable(program), qPrintable(args.join(' ')),
                 process.readAll().constData());
    Fail("a program failed");
  }
}

// A vdirsyncer set-up in its own folder: the config, the status folder, the local storage.
// storage is the server's kind ("carddav", "caldav"), extension that of the local files
// (".vcf", ".ics").
class TVdirsyncer {
public:
  TVdirsyncer(const QString &program, const QUrl &collection, const QString &local,
              const QString &storage = QStringLiteral("carddav"),
              const QString &extension = QStringLiteral(".vcf"))
      : program_(program) {
    if (!dir_.isValid())
      Fail("cannot make a temporary folder");
    config_ = dir_.filePath(QStringLiteral("config"));
    QDir().mkpath(local);
    const QByteArray text =
        QStringLiteral("[general]\n"
                       "status_path = \"%1\"\n\n"
                       "[pair bench]\n"
                       "a = \"bench_local\"\n"
                       "b = \"bench_remote\"\n"
                       "collections = null\n"
                       "conflict_resolution = \"b wins\"\n\n"
                       "[storage bench_local]\n"
                       "type = \"filesystem\"\n"
                       "path = \"%2\"\n"
                       "fileext = \"%6\"\n\n"
                       "[storage bench_remote]\n"
                       "type = \"%7\"\n"
                       "url = \"%3\"\n"
                       "username = \"%4\"\n"
                       "password = \"%5\"\n")
            .arg(dir_.filePath(QStringLiteral("status")), local, collection.toString(),
                 QString::fromLatin1(test::TRadicale::kUser), kSyncPassword, extension, storage)
            .toUtf8();
    WriteFile(config_, text);
    RunProgram(program_, {QStringLiteral("-c"), config_, QStringLiteral("discover")});
  }
  void Sync() { RunProgram(program_, {QStringLiteral("-c"), config_, QStringLiteral("sync")}); }

private:
  QString program_;
  QTemporaryDir dir_;
  QString config_;
};

// A book session over a fresh folder whose book is the template (no entries), or a copy of
// from.
class TBook {
public:
  explicit TBook(const QString &from = {}) {
    if (!dir_.isValid())
      Fail("cannot make a temporary folder");
    session_.ResetBookPath(dir_.path() + QLatin1Char('/'));
    session_.RecordKind = kAddressKind;
    if (from.isEmpty()) {
      TRecordBook book;
      book.AppendTemplate();
      WriteFile(session_.BookPath, Serialize(book.Lines()));
    } else if (!QFile::copy(from, session_.BookPath)) {
      Fail("cannot copy the book");
    }
    QFile::setPermissions(session_.BookPath, QFile::ReadOwner | QFile::WriteOwner);
  }
  TSyncResult Sync(const TSyncAccount &account) {
    return SyncBook(session_, account, kSyncPassword, {});
  }
  const QString &Path() const { return session_.BookPath; }
  int Entries() {
    TRecordBook book;
    book.LoadBook(session_.BookPath);
    return static_cast<int>(AddressEntries(book).size());
  }
  // The notes of the book, those the calendar's sync of account filed in front of the first
  // section among them.
  int Notes(const TSyncAccount &account) {
    TRecordBook book;
    book.LoadBook(session_.BookPath);
    TSyncState state;
    ReadSyncState(StatePath(session_.BookPath, CalendarAccount(account)), state);
    int undated = 0;
    return static_cast<int>(NoteEntries(book, StateLines(state), true, undated).size());
  }

private:
  QTemporaryDir dir_;
  TBookSession session_;
};

inline TSyncAccount AccountOf(const QUrl &server, const QUrl &collection) {
  TSyncAccount account;
  account.Server = server;
  account.User = QString::fromLatin1(test::TRadicale::kUser);
  account.Collection = collection;
  return account;
}

inline void CheckOk(const TSyncResult &result, const char *what) {
  if (!result.Ok()) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(result.Reason()));
    Fail("a sync failed");
  }
}

// This process's CPU time so far in ms (its children, the servers and vdirsyncer, left out).
inline double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Times run as Time does, and adds the CPU time this process spent in it to cpu.
template <class F> double TimeWithCpu(std::vector<double> &cpu, F &&run) {
  const double before = CpuMs();
  const double ms = Time(run);
  cpu.push_back(CpuMs() - before);
  return ms;
}

inline void PrintHeader() {
  std::printf("%-28s %10s %12s %9s %10s\n", "ms", "ours", "vdirsyncer", "ratio", "our CPU");
}

inline void PrintRow(const char *what, double ours, double theirs, double cpu) {
  std::printf("%-28s %10.0f %12.0f %8.2fx %10.0f\n", what, ours, theirs, ours / theirs, cpu);
}

inline void PrintRuns(const char *label, const std::vector<double> &runs) {
  std::printf("%s", label);
  for (double ms : runs)
    std::printf(" %.0f", ms);
}

// The calendar case: events on a calendar of server, synced with the notes of an empty book
// against vdirsyncer's sync of the same calendar into a folder of .ics files.
void RunCalendarCase(test::TRadicale &server, const QString &vdirsyncer, int events, int runs);

} // namespace kel::bench
