#include "core/checked_writer.h"

#include "core/file_errors.h"
#include "core/system_api.h"
#include "core/temp_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <QSaveFile>
#endif

namespace kel {
namespace {

// A keeper's calls: a file that cannot be kept never stops the write, nor does a keeper that
// raises after all.
void KeepOld(TOldFileKeeper &keeper, const TOldFile &old) noexcept {
  try {
    keeper.Keep(old);
  } catch (...) {
  }
}
void ForgetOld(TOldFileKeeper &keeper) noexcept {
  try {
    keeper.Forget();
  } catch (...) {
  }
}

#if defined(Q_OS_WIN)

// QSaveFile: a temporary file in the same folder, renamed over the old one only in commit().
// The file is unbuffered, so a failing write shows in the write's result; a write that fails
// before the rename is cancelled, and the destructor removes the temporary file.
TWriteReport SaveThroughQSaveFile(const QString &path, const TContentWriter &writeContent,
                                  TOldFileKeeper *keeper) {
  bool saved = false;
  bool kept = false;
  {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      if (writeContent(&file) && file.flush() && SyncFile(file)) {
        if (keeper && QFileInfo::exists(path)) {
          KeepOld(*keeper, TOldFile{path, false});
          kept = true;
        }
        saved = file.commit();
      } else
        file.cancelWriting();
    }
  }
  if (!saved) {
    if (kept)
      ForgetOld(*keeper);
    RaiseCreateError(path);
  }
  return TWriteReport();
}

#else

constexpr int kMaxLinks = 128;

// The file path names: a symbolic link is followed to its file (one that points nowhere to the
// file it would point to), so that the link stays a link and its file is written.
QString TargetOf(const QString &path) {
  QFileInfo file(path);
  if (!file.isSymLink())
    return path;
  for (int depth = 0; depth < kMaxLinks && file.isSymLink(); ++depth)
    file.setFile(file.symLinkTarget());
  return file.isSymLink() ? path : file.filePath();
}

// The content into the open file at fd, through a QFile that leaves the descriptor open.
bool WriteContent(int fd, const TContentWriter &writeContent) {
  QFile file;
  return file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle) &&
         writeContent(&file) && file.flush();
}

// The old file's bytes into the file open at to.
bool CopyOldFile(const QByteArray &target, int to) {
  const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool copied = CopyFd(fd, to) >= 0;
  ::close(fd); // read only: nothing written for close to report
  return copied;
}

// Writes the target in place with the bytes of the file open at from: from offset 0, cut to
// their size, synced and closed, every step checked.
bool Overwrite(const QByteArray &target, int from) {
  const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const qint64 size = CopyFd(from, fd);
  bool written = size >= 0 && ::ftruncate(fd, size) == 0;
  if (written)
    StampWithClock(fd);
  written = written && SyncFd(fd);
  return ::close(fd) == 0 && written;
}

// Whether the target holds the bytes of the file open at fd.
bool HoldsBytesOf(const QByteArray &target, int fd) {
  const int in = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  const bool same = SameBytes(in, fd);
  ::close(in);
  return same;
}

// The usual write: a new file beside the old one, renamed over it. A new file gets 0666 less
// the umask; one that replaces a file is made 0600 and given the old file's owner, group and
// mode before the rename.
TWriteReport ReplaceFile(const QString &path, const QByteArray &target, const struct stat *old,
                         const TContentWriter &writeContent, TOldFileKeeper *keeper) {
  TWriteReport report;
  TTempFile file(target);
  if (!file.Create(old ? 0600 : 0666) || !WriteContent(file.Fd(), writeContent))
    RaiseCreateError(path);
  if (old)
    report.OwnerLost = !KeepOwnerAndMode(file.Fd(), *old);
  StampWithClock(file.Fd());
  if (!SyncFd(file.Fd()) || !file.Name() || !file.Close())
    RaiseCreateError(path);
  const bool keeping = keeper && old;
  if (keeping)
    KeepOld(*keeper, TOldFile{QFile::decodeName(target), false});
  if (!file.RenameOverTarget()) {
    if (keeping)
      ForgetOld(*keeper);
    RaiseCreateError(path);
  }
  return report;
}

// A file with other hard links is written in place, so that every name keeps naming it. The
// new bytes are written and synced in a temporary file first, and the old ones copied to a
// second one, named from the start: a write in place that fails is undone from it, and a
// program killed while writing in place leaves the old bytes beside the file.
TWriteReport WriteInPlace(const QString &path, const QByteArray &target, const struct stat &old,
                          const TContentWriter &writeContent, TOldFileKeeper *keeper) {
  TTempFile fresh(target);
  if (!fresh.Create(0600) || !WriteContent(fresh.Fd(), writeContent) || !SyncFd(fresh.Fd()))
    RaiseCreateError(path);
  TTempFile copy(target);
  if (!copy.Create(0600, true) || !CopyOldFile(target, copy.Fd()))
    RaiseCreateError(path);
  KeepOwnerAndMode(copy.Fd(), old); // a copy kept as a backup stays as private as the file
  if (!SyncFd(copy.Fd()))
    RaiseCreateError(path);
  if (!Overwrite(target, fresh.Fd())) {
    // Undone from the copy, which stays beside the file if the file does not hold the old
    // bytes again after that: the copy is then the only place they are left.
    Overwrite(target, copy.Fd());
    if (!HoldsBytesOf(target, copy.Fd()))
      copy.Leave();
    RaiseCreateError(path);
  }
  TWriteReport report;
  report.InPlace = true;
  if (keeper)
    KeepOld(*keeper, TOldFile{QFile::decodeName(copy.Path()), true});
  return report; // the temporary files go, the copy unless the keeper took it away
}

#endif

} // namespace

TWriteReport WriteWholeFile(const QString &path, const TContentWriter &writeContent,
                            const TWriteOptions &options) {
#if defined(Q_OS_WIN)
  return SaveThroughQSaveFile(path, writeContent, options.Keeper);
#else
  const QByteArray target = QFile::encodeName(TargetOf(path));
  struct stat old;
  const bool exists = ::stat(target.constData(), &old) == 0;
  // A folder is never replaced, nor a file the user may not write.
  if (exists &&
      (S_ISDIR(old.st_mode) || ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0))
    RaiseCreateError(path);
  // The links are counted before anything else happens to the file (a keeper may add one).
  if (options.KeepHardLinks && exists && S_ISREG(old.st_mode) && old.st_nlink > 1 &&
      old.st_nlink - (options.Keeper ? options.Keeper->OwnLinks(QFile::decodeName(target)) : 0) > 1)
    return WriteInPlace(path, target, old, writeContent, options.Keeper);
  return ReplaceFile(path, target, exists ? &old : nullptr, writeContent, options.Keeper);
#endif
}

bool WriteAll(QIODevice *device, QByteArrayView bytes) {
  return bytes.isEmpty() || device->write(bytes.data(), bytes.size()) == bytes.size();
}

// The written bytes on disk, with the result checked.
bool SyncFile(QFileDevice &file) {
  const int fd = file.handle();
  if (fd < 0)
    return false;
#if defined(Q_OS_WIN)
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#else
  return SyncFd(fd);
#endif
}

} // namespace kel
