#include "core/temp_file.h"

#if !defined(Q_OS_WIN)

#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kel {
namespace {

constexpr int kNameTries = 100;
constexpr qint64 kCopyChunk = 64 * 1024;

// The folder part of a native path.
QByteArray FolderOf(const QByteArray &path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0)
    return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Up to a chunk from offset at, fewer only at the file's end; -1 when the read fails.
qint64 ReadFully(int fd, char *into, qint64 at) {
  qint64 got = 0;
  while (got < kCopyChunk) {
    const ssize_t n = ::pread(fd, into + got, static_cast<size_t>(kCopyChunk - got), at + got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    got += n;
  }
  return got;
}

} // namespace

TTempFile::~TTempFile() {
  if (fd_ >= 0)
    ::close(fd_);
  if (!name_.isEmpty() && !leave_)
    ::unlink(name_.constData());
}

QByteArray TTempFile::RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray suffix(7, '.');
  for (qsizetype i = 1; i < suffix.size(); ++i)
    suffix[i] = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
  return suffix;
}

bool TTempFile::Create(mode_t mode, bool named) {
#if defined(O_TMPFILE)
  if (!named) {
    fd_ = ::open(FolderOf(target_).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd_ >= 0)
      return true;
    // Only a file system without unnamed files (or an old kernel) falls back to a named file;
    // any other error is the folder's, which a named file would meet too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return false;
  }
#else
  Q_UNUSED(named);
#endif
  return CreateNamed(mode);
}

bool TTempFile::TakeFreshName(const std::function<bool(const QByteArray &name)> &place) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    const QByteArray name = target_ + RandomSuffix();
    if (place(name)) {
      name_ = name;
      return true;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

bool TTempFile::CreateNamed(mode_t mode) {
  return TakeFreshName([this, mode](const QByteArray &name) {
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd_ >= 0;
  });
}

bool TTempFile::Name() {
  if (!name_.isEmpty())
    return true;
  if (fd_ < 0)
    return false;
  // An unnamed file gets a name through its /proc link; without /proc, through the
  // descriptor itself (which the kernel allows only to a privileged process).
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd_);
  return TakeFreshName([this, &link](const QByteArray &name) {
    int result =
        ::linkat(AT_FDCWD, link.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
    if (result != 0 && errno == ENOENT)
      result = ::linkat(fd_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
#endif
    return result == 0;
  });
}

bool TTempFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  // No retry after EINTR: the descriptor is gone whatever close() answers.
  return fd >= 0 && ::close(fd) == 0;
}

bool TTempFile::RenameOverTarget() {
  if (name_.isEmpty() || fd_ >= 0 || ::rename(name_.constData(), target_.constData()) != 0)
    return false;
  name_.clear();
  return true;
}

bool WriteFd(int fd, const char *data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= n;
  }
  return true;
}

qint64 CopyFd(int from, int to) {
  QByteArray buffer(kCopyChunk, Qt::Uninitialized);
  qint64 copied = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), static_cast<size_t>(buffer.size()), copied);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      return copied;
    if (!WriteFd(to, buffer.constData(), n))
      return -1;
    copied += n;
  }
}

bool SameBytes(int one, int other) {
  QByteArray a(kCopyChunk, Qt::Uninitialized), b(kCopyChunk, Qt::Uninitialized);
  for (qint64 at = 0;; at += kCopyChunk) {
    const qint64 n = ReadFully(one, a.data(), at);
    if (n < 0 || ReadFully(other, b.data(), at) != n)
      return false;
    if (std::memcmp(a.constData(), b.constData(), static_cast<size_t>(n)) != 0)
      return false;
    if (n < kCopyChunk)
      return true;
  }
}

bool SyncFd(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void StampWithClock(int fd) {
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  if (::clock_gettime(CLOCK_REALTIME, &times[1]) == 0)
    (void)!::futimens(fd, times);
}

bool KeepOwnerAndMode(int fd, const struct stat &old) {
  struct stat now;
  if (::fstat(fd, &now) != 0)
    return false;
  bool kept = true;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      kept = false;
      // The owner is lost; the group may still be one of the user's own.
      if (now.st_gid != old.st_gid)
        (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  // After the owner: a change of owner clears the set-id bits. A mode that cannot be set
  // leaves the file with the mode it was made with, which for a replaced file is 0600, never
  // more open than the old one.
  (void)!::fchmod(fd, old.st_mode & 07777);
  return kept;
}

} // namespace kel

#endif
