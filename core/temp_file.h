#pragma once
// The POSIX steps of the checked writer (core/checked_writer.cpp): a temporary file beside the
// file it is to replace or stand by, and the descriptor calls with their results checked. Not
// built on Windows, where the writer is QSaveFile alone.

#include <QtGlobal>

#if !defined(Q_OS_WIN)

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <utility>

namespace kel {

class TTempFile {
public:
  // A temporary file in the folder of target (a native path); nothing is made yet.
  explicit TTempFile(QByteArray target) : target_(std::move(target)) {}
  TTempFile(const TTempFile &) = delete;
  TTempFile &operator=(const TTempFile &) = delete;
  // Closes the file and removes its name, if it has one: a file not renamed over its target
  // leaves nothing behind.
  ~TTempFile();

  // Creates the file, open for reading and writing, with mode (less the umask). Unnamed
  // (O_TMPFILE) where the file system allows it, so that a program killed while writing leaves
  // nothing; named at once when asked, or when the file system has no unnamed files.
  bool Create(mode_t mode, bool named = false);
  // Gives an unnamed file its name; true at once for a named one. The name is the target's
  // with a dot and six letters or digits.
  bool Name();
  // Closes the descriptor; its result (a file system such as NFS reports write errors here).
  bool Close();
  // Renames the named, closed file over the target; afterwards it has no name of its own.
  bool RenameOverTarget();

  // Leaves the named file where it is: the destructor closes it and keeps its name.
  void Leave() { leave_ = true; }

  int Fd() const { return fd_; }
  const QByteArray &Path() const { return name_; }

private:
  bool CreateNamed(mode_t mode);
  // Tries fresh names until place makes the file under one (false with EEXIST: taken); false
  // when place fails otherwise.
  bool TakeFreshName(const std::function<bool(const QByteArray &name)> &place);
  static QByteArray RandomSuffix();

  QByteArray target_;
  QByteArray name_; // empty while the file has no name
  int fd_ = -1;
  bool leave_ = false;
};

// Gives the open file the current time to the nanosecond as its modification time. File
// systems take times from a clock that ticks every few milliseconds: two saves within one tick,
// the second file given the first one's freed inode number and of the same size, would carry
// the same stamp, and a copy of the program would take the changed book for the one it read.
// Best effort: a file system that keeps coarser times keeps what it can.
void StampWithClock(int fd);

// Writes size bytes from data to fd, going on after a short write; false at the first failure.
bool WriteFd(int fd, const char *data, qint64 size);
// Copies from's bytes from its start into to (at to's current offset); the number copied, or
// -1 at the first read or write that fails.
qint64 CopyFd(int from, int to);
// Whether the two open files hold the same bytes (read from their starts); false when either
// cannot be read.
bool SameBytes(int one, int other);
// fsync with its result.
bool SyncFd(int fd);
// Gives the file open at fd the owner, group and mode (set-id bits too) of the file old
// describes; false when the owner or the group could not be kept (a user may give a file only
// to themselves and to their own groups). Called after the last write: a write by a user clears
// the set-id bits.
bool KeepOwnerAndMode(int fd, const struct stat &old);

} // namespace kel

#endif
