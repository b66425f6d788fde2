#include "core/file_stamp.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace kel {

TFileStamp StampOf(const QString &path) {
  TFileStamp stamp;
#if defined(Q_OS_UNIX)
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return stamp;
  stamp.Exists = true;
  stamp.Device = static_cast<quint64>(info.st_dev);
  stamp.Inode = static_cast<quint64>(info.st_ino);
  stamp.Size = static_cast<qint64>(info.st_size);
#if defined(Q_OS_DARWIN)
  stamp.ModifiedNs =
      static_cast<qint64>(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
  stamp.ModifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  stamp.Links = static_cast<quint64>(info.st_nlink);
#else
  const QFileInfo info(path);
  if (!info.isFile())
    return stamp;
  stamp.Exists = true;
  stamp.Size = info.size();
  stamp.ModifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
  stamp.Links = 1;
#endif
  return stamp;
}

} // namespace kel
