#include "core/file_copy.h"

#include <QFile>
#include <QIODevice>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kel {

TContentWriter CopyOf(const QString &source) {
  return [source](QIODevice *device) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
      const qint64 n = file.read(chunk.data(), chunk.size());
      if (n < 0)
        return false;
      if (n == 0)
        return file.error() == QFileDevice::NoError;
      if (!WriteAll(device, QByteArrayView(chunk.constData(), n)))
        return false;
    }
  };
}

bool MakeHardLink(const QString &source, const QString &target) {
#if defined(Q_OS_WIN)
  return CreateHardLinkW(reinterpret_cast<const wchar_t *>(target.utf16()),
                         reinterpret_cast<const wchar_t *>(source.utf16()), nullptr) != 0;
#else
  return ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
#endif
}

} // namespace kel
