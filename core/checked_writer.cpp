#include "core/checked_writer.h"

#include "core/file_errors.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

#include <cerrno>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kel {

TWriteReport WriteWholeFile(const QString &path, const TContentWriter &writeContent,
                            const TWriteOptions &options) {
  bool saved = false;
  bool kept = false;
  {
    // QSaveFile writes a temporary file and renames it over the old one only in commit(). The
    // file is unbuffered, so a failing write shows in the write's result. A write that fails
    // before the rename is cancelled, and the destructor removes the temporary file; the old
    // file stays as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      if (writeContent(&file) && file.flush() && SyncFile(file)) {
        if (options.Keeper && QFileInfo::exists(path)) {
          options.Keeper->Keep(TOldFile{path, false});
          kept = true;
        }
        saved = file.commit();
      } else
        file.cancelWriting();
    }
  }
  if (!saved) {
    if (kept)
      options.Keeper->Forget();
    RaiseCreateError(path);
  }
  return TWriteReport();
}

bool WriteAll(QIODevice *device, QByteArrayView bytes) {
  return bytes.isEmpty() || device->write(bytes.data(), bytes.size()) == bytes.size();
}

// The written bytes on disk before the rename, with the result checked: Qt 6.4's
// QSaveFile::commit() syncs too but ignores the result, and would rename a file whose bytes may
// never reach the disk.
bool SyncFile(QFileDevice &file) {
  const int fd = file.handle();
  if (fd < 0)
    return false;
#if defined(Q_OS_WIN)
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#else
  // fsync rather than fdatasync: the file's times go to disk with its bytes, so the sync that
  // commit() runs after this one finds nothing left to write.
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

} // namespace kel
