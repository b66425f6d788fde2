#pragma once
// The lock around one change cycle of a book (read the book as it is now, change it, write it),
// so that two copies of the program, or the program and a script that takes the same lock,
// never write over each other's change. On POSIX systems it is two advisory locks (flock),
// written nowhere, so that no failing disk can make taking them hang, and gone with the process
// that held them, however it ends, whatever a file left behind says:
// - a lock file beside the book's true path ("<book>.lock", symbolic links resolved), held for
//   the whole cycle whatever name reached the book, and removed when the cycle ends;
// - a lock on the book file itself, so that the names of a book with other hard links share one
//   lock (such a book is written in place: the file stays the one every name reaches), and so
//   that a script takes the lock with flock(1) on the book.
// Elsewhere it is a lock file beside the book's true path.

#include <QString>

#if !defined(Q_OS_UNIX)
#include <QLockFile>
#include <memory>
#endif

namespace kel {

enum class TLockState {
  lsHeld,        // this copy holds the lock
  lsBusy,        // another copy held it for the whole wait
  lsUnavailable, // no lock can be taken there (a file system without locks): the change goes
                 // on without one, and its write reports what is wrong
};

class TBookLock {
public:
  explicit TBookLock(const QString &bookPath);
  TBookLock(const TBookLock &) = delete;
  TBookLock &operator=(const TBookLock &) = delete;
  ~TBookLock();
  // Waits up to waitMs for the lock; the wait is bounded whatever the file system does.
  TLockState Acquire(int waitMs);

private:
#if defined(Q_OS_UNIX)
  enum class TTry { trHeld, trBusy, trMoved, trUnavailable };
  TTry TryOnce();
  TTry LockFileOnce();
  TTry BookFileOnce();
  void Release();
  QString path_;
  QByteArray lockName_;
  int lockFd_ = -1;
  int bookFd_ = -1;
  bool noLockFile_ = false;
#else
  std::unique_ptr<QLockFile> lock_;
#endif
};

// This copy's mark on the book it has open, held while the mark lives: a shared lock on a small
// file in the temporary folder named after the book's true path.
class TBookPresence {
public:
  TBookPresence() = default;
  TBookPresence(const TBookPresence &) = delete;
  TBookPresence &operator=(const TBookPresence &) = delete;
  ~TBookPresence();
  // Marks bookPath as open here (the mark on a book before is dropped); whether another copy of
  // the program has it open too.
  bool Enter(const QString &bookPath);

private:
  void Leave();
  int fd_ = -1;
  QString path_;
};

} // namespace kel
