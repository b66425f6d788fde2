#include "core/data_dir.h"

#include "core/checked_writer.h"
#include "core/raised_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KEL_INSTALLED_FILES_FROM_PROGRAM
#define KEL_INSTALLED_FILES_FROM_PROGRAM "../share/kelvadore"
#endif

namespace kel {
namespace {

const QString kBook = QStringLiteral("Test.txt");
const QString kScratch = QStringLiteral("Db0.txt");
const QString kHelp = QStringLiteral("Help.hlp");

QString WithSlash(QString dir) {
  if (!dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  return dir;
}

// Writes bytes to path through the checked writer, so that a failure leaves no partial file
// behind. The new file gets the user's usual permissions, whatever the source's were: the
// resource copies are read-only, the user's book must not be.
bool WriteWhole(const QString &path, const QByteArray &bytes) {
  try {
    WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
    return true;
  } catch (const TRaisedError &) {
    return false;
  }
}

// Places the starter file name in dataDir when it is missing there. With refresh (the help,
// which belongs to the program), a copy that differs from the program's is written afresh, so
// that an upgraded program shows its own help.
bool PlaceCopy(const QString &dataDir, const QString &sourceDir, const QString &name,
               bool refresh = false) {
  const QString target = dataDir + name;
  if (QFileInfo::exists(target) && !refresh)
    return true;
  QFile source(sourceDir + name);
  if (!source.exists())
    source.setFileName(QStringLiteral(":/starter/") + name);
  if (!source.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = source.readAll();
  if (source.error() != QFileDevice::NoError)
    return false;
  if (refresh && QFileInfo(target).isFile()) {
    QFile placed(target);
    if (placed.open(QIODevice::ReadOnly) && placed.size() == bytes.size() &&
        placed.readAll() == bytes)
      return true;
  } else if (QFileInfo::exists(target)) {
    return true; // not a file: left alone
  }
  return WriteWhole(target, bytes);
}

} // namespace

TDataDirProbe SystemDataDirProbe() {
  return TDataDirProbe{
      [](const QString &dir) { return QFileInfo(dir).isWritable(); },
      [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }};
}

QString InstalledFilesDir(const QString &programDir) {
  return WithSlash(
      QDir::cleanPath(WithSlash(programDir) + QStringLiteral(KEL_INSTALLED_FILES_FROM_PROGRAM)));
}

QString ResolveDataDir(const QString &programDir, const TDataDirProbe &probe) {
  const QString own = WithSlash(programDir);
  if (QFileInfo::exists(own + kBook))
    return own;
  // A writable folder is the program's own only when it is not an installed one: root, or a
  // user who installed into a folder of their own, would otherwise keep books in a bin folder.
  const QString installed = InstalledFilesDir(programDir);
  if (probe.IsWritable(own) && !QFileInfo(installed).isDir())
    return own;
  const QString user = probe.UserDataDir();
  if (user.isEmpty())
    return own;
  const QString dataDir = WithSlash(user);
  // A folder that cannot be made or filled shows later, when the first operation reports the
  // book's path as one it cannot open.
  if (QDir().mkpath(dataDir))
    PlaceStarterFiles(dataDir, installed);
  return dataDir;
}

bool PlaceStarterFiles(const QString &dataDir, const QString &sourceDir) {
  const QString target = WithSlash(dataDir);
  const QString source = WithSlash(sourceDir);
  bool placed = PlaceCopy(target, source, kBook);
  placed = PlaceCopy(target, source, kHelp, true) && placed;
  if (!QFileInfo::exists(target + kScratch))
    placed = WriteWhole(target + kScratch, QByteArray()) && placed;
  return placed;
}

} // namespace kel
