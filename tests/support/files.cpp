/*
 * Test helpers that move whole files through QFile and flatten a folder tree into one map.
 * Snapshot reads each file through ReadBytes, so an unreadable one appears as its marker text
 * instead of ending the walk.
 */
#include "tests/support/files.h"

#include "book/record_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kel::test {

QByteArray ReadBytes(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray("<cannot read ") + path.toUtf8() + ">";
  return file.readAll();
}

bool WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  // The size check catches a short write; the flush brings out errors that buffered bytes would
  // still hide.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size() && file.flush();
}

QList<QByteArray> FileLines(const QString &path) { return ParseLines(ReadBytes(path)); }

QMap<QString, QByteArray> Snapshot(const QString &root) {
  QMap<QString, QByteArray> entries;
  const QDir dir(root);
  const QFileInfoList infos =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo &info : infos) {
    const QString name = dir.relativeFilePath(info.filePath());
    if (!info.isDir()) {
      entries.insert(name, ReadBytes(info.filePath()));
      continue;
    }
    // A folder "a" holding "b" yields "a/" and "a/b", so even an empty folder leaves an entry.
    entries.insert(name + QLatin1Char('/'), "<dir>");
    const QMap<QString, QByteArray> inner = Snapshot(info.filePath());
    for (auto it = inner.begin(); it != inner.end(); ++it)
      entries.insert(name + QLatin1Char('/') + it.key(), it.value());
  }
  return entries;
}

} // namespace kel::test
