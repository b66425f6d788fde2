#include "core/whole_file.h"

#include "core/file_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace kel {

QByteArray ReadWholeFile(const QString &path, qint64 maxBytes) {
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
    RaiseOpenError(path);
  const auto tooLarge = [&] {
    RaiseError(QStringLiteral("Cannot open file %1: it is larger than %2")
                   .arg(QDir::toNativeSeparators(path), QLocale::c().formattedDataSize(maxBytes)));
  };
  // The size is a hint only (a file may grow while it is read, a pipe has none): the read
  // stops one byte past the limit whatever the size said.
  if (file.size() > maxBytes)
    tooLarge();
  QByteArray bytes = file.read(maxBytes + 1);
  if (file.error() != QFileDevice::NoError)
    RaiseOpenError(path);
  if (bytes.size() > maxBytes)
    tooLarge();
  return bytes;
}

} // namespace kel
