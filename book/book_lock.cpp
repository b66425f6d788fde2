#include "book/book_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kel {
namespace {

// The book's path with its symbolic links resolved (as it would be for a book not made yet),
// so that every name of one book gives one path.
QString TruePath(const QString &bookPath) {
  QFileInfo info(bookPath);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty())
    return canonical;
  constexpr int kMaxLinks = 40;
  for (int depth = 0; depth < kMaxLinks && info.isSymLink(); ++depth)
    info.setFile(info.symLinkTarget());
  return info.absoluteFilePath();
}

} // namespace

#if defined(Q_OS_UNIX)

TBookLock::TBookLock(const QString &bookPath)
    : path_(bookPath), lockName_(QFile::encodeName(TruePath(bookPath) + QStringLiteral(".lock"))) {}

TBookLock::~TBookLock() { Release(); }

void TBookLock::Release() {
  if (bookFd_ >= 0)
    ::close(bookFd_);
  bookFd_ = -1;
  if (lockFd_ >= 0) {
    // Removed while still held: a copy that opened it meanwhile finds, once it has the lock,
    // that the name no longer names its file, and makes a new one.
    ::unlink(lockName_.constData());
    ::close(lockFd_);
  }
  lockFd_ = -1;
}

namespace {

// Whether the open file fd is the file name names now.
bool NamesFile(const QByteArray &name, int fd, bool followLinks) {
  struct stat held {};
  struct stat named {};
  const int result =
      followLinks ? ::stat(name.constData(), &named) : ::lstat(name.constData(), &named);
  return result == 0 && ::fstat(fd, &held) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// An exclusive flock on fd without waiting: 0, or the error. NFS takes an exclusive lock only
// on a file open for writing: a file open only for reading is opened again with reopenFlags.
int LockNow(int &fd, const QByteArray &name, int reopenFlags) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    return 0;
  if (errno != EBADF)
    return errno;
  const int writable = ::open(name.constData(), reopenFlags);
  if (writable < 0)
    return EBADF;
  ::close(fd);
  fd = writable;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

} // namespace

TBookLock::TTry TBookLock::LockFileOnce() {
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  int fd = ::open(lockName_.constData(), O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && errno == EACCES)
    fd = ::open(lockName_.constData(), O_RDONLY | kFlags);
  if (fd < 0) {
    // A lock file left behind that cannot even be read holds nothing: it makes way.
    struct stat left {};
    if (errno == EACCES && ::lstat(lockName_.constData(), &left) == 0 &&
        ::unlink(lockName_.constData()) == 0)
      return TTry::trMoved;
    return TTry::trUnavailable;
  }
  const int error = LockNow(fd, lockName_, O_RDWR | kFlags);
  if (error != 0) {
    ::close(fd);
    return error == EWOULDBLOCK || error == EINTR ? TTry::trBusy : TTry::trUnavailable;
  }
  if (!NamesFile(lockName_, fd, false)) {
    ::close(fd);
    return TTry::trMoved;
  }
  lockFd_ = fd;
  return TTry::trHeld;
}

TBookLock::TTry TBookLock::BookFileOnce() {
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const QByteArray name = QFile::encodeName(path_);
  int fd = ::open(name.constData(), O_RDONLY | kFlags);
  // Without the book's own lock (no book yet, nor another name of it; a book this copy cannot
  // read; a file system without locks) the lock file keeps the cycle alone.
  const TTry alone = noLockFile_ ? TTry::trUnavailable : TTry::trHeld;
  if (fd < 0)
    return alone;
  const int error = LockNow(fd, name, O_RDWR | kFlags);
  if (error != 0) {
    ::close(fd);
    return error == EWOULDBLOCK || error == EINTR ? TTry::trBusy : alone;
  }
  if (!NamesFile(name, fd, true)) {
    ::close(fd);
    return TTry::trMoved;
  }
  bookFd_ = fd;
  return TTry::trHeld;
}

TBookLock::TTry TBookLock::TryOnce() {
  if (lockFd_ < 0 && !noLockFile_) {
    const TTry tried = LockFileOnce();
    // A folder where no lock file can be made (read only): the book's own lock, if any, alone.
    noLockFile_ = tried == TTry::trUnavailable;
    if (tried != TTry::trHeld && !noLockFile_)
      return tried;
  }
  return BookFileOnce();
}

TLockState TBookLock::Acquire(int waitMs) {
  QElapsedTimer clock;
  clock.start();
  int pauseMs = 1;
  for (;;) {
    const TTry tried = TryOnce();
    if (tried == TTry::trHeld)
      return TLockState::lsHeld;
    if (tried == TTry::trUnavailable) {
      Release();
      return TLockState::lsUnavailable;
    }
    const qint64 left = waitMs - clock.elapsed();
    if (left <= 0) {
      Release();
      return TLockState::lsBusy;
    }
    if (tried == TTry::trBusy) {
      QThread::msleep(static_cast<unsigned long>(qMin<qint64>(pauseMs, left)));
      pauseMs = qMin(pauseMs * 2, 50);
    }
  }
}

#else

TBookLock::TBookLock(const QString &bookPath)
    : lock_(std::make_unique<QLockFile>(TruePath(bookPath) + QStringLiteral(".lock"))) {
  // A lock lives only as long as one change cycle; it is stale only when its copy has died.
  lock_->setStaleLockTime(0);
}

TBookLock::~TBookLock() = default;

TLockState TBookLock::Acquire(int waitMs) {
  if (lock_->tryLock(waitMs))
    return TLockState::lsHeld;
  return lock_->error() == QLockFile::LockFailedError ? TLockState::lsBusy
                                                      : TLockState::lsUnavailable;
}

#endif

TBookPresence::~TBookPresence() { Leave(); }

void TBookPresence::Leave() {
#if defined(Q_OS_UNIX)
  if (fd_ >= 0)
    ::close(fd_); // drops this copy's lock
#endif
  fd_ = -1;
  path_.clear();
}

bool TBookPresence::Enter(const QString &bookPath) {
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(TruePath(bookPath)), QCryptographicHash::Sha1)
          .toHex();
  const QString path =
      QDir::tempPath() + QStringLiteral("/kelvadore-open-") + QString::fromLatin1(hash);
  if (path == path_ && fd_ >= 0)
    return false;
  Leave();
#if defined(Q_OS_UNIX)
  // Record locks belong to the process: this copy's own shared lock never conflicts with its
  // own test, and every copy's lock goes when it ends, however it ends.
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0)
    return false;
  path_ = path;
  struct flock mark {};
  mark.l_type = F_RDLCK;
  mark.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_SETLK, &mark) != 0)
    return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_GETLK, &probe) != 0)
    return false;
  return probe.l_type != F_UNLCK;
#else
  return false;
#endif
}

} // namespace kel
