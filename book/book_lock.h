#pragma once
// The lock around one change cycle of a book (read the book as it is now, change it, write it),
// so that two copies of the program, or the program and a script that takes the same lock,
// never write over each other's change. It is a lock file beside the book ("<book>.lock"),
// taken over when the copy that made it has died. And a copy's mark that it has a book open, so
// that a second copy on the same book can say so.

#include <QLockFile>
#include <QString>

#include <memory>

namespace kel {

enum class TLockState {
  lsHeld,        // this copy holds the lock
  lsBusy,        // another copy held it for the whole wait
  lsUnavailable, // no lock file can be made there (a read-only folder): the change goes on
                 // without one, and its write reports what is wrong
};

class TBookLock {
public:
  explicit TBookLock(const QString &bookPath);
  // Waits up to waitMs for the lock.
  TLockState Acquire(int waitMs);

private:
  QLockFile lock_;
};

// This copy's mark on the book it has open, held while the mark lives: a shared lock on a small
// file in the temporary folder named after the book's path.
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
