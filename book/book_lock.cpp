#include "book/book_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kel {

TBookLock::TBookLock(const QString &bookPath) : lock_(bookPath + QStringLiteral(".lock")) {
  // A lock lives only as long as one change cycle; it is stale only when its copy has died.
  lock_.setStaleLockTime(0);
}

TLockState TBookLock::Acquire(int waitMs) {
  if (lock_.tryLock(waitMs))
    return TLockState::lsHeld;
  return lock_.error() == QLockFile::LockFailedError ? TLockState::lsBusy
                                                     : TLockState::lsUnavailable;
}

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
  const QString canonical = QFileInfo(bookPath).absoluteFilePath();
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha1).toHex();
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
