#include "book/backups.h"

#include "core/file_copy.h"
#include "core/file_stamp.h"
#include "core/raised_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <set>

namespace kel {
namespace {

// 2026-12-15T22-10-05.123Z.txt: sortable, and valid in a file name on every system.
const char *const kNameFormat = "yyyy-MM-ddTHH-mm-ss.zzz";

QString BackupName(const QDateTime &made, const QString &suffix) {
  return made.toUTC().toString(QLatin1String(kNameFormat)) + QLatin1Char('Z') + suffix;
}

} // namespace

std::optional<QDateTime> MadeFromName(const QString &name) {
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3})Z(\\..*)?$"));
  const QRegularExpressionMatch match = pattern.match(name);
  if (!match.hasMatch())
    return std::nullopt;
  QDateTime made = QDateTime::fromString(match.captured(1), QLatin1String(kNameFormat));
  if (!made.isValid())
    return std::nullopt;
  made.setTimeZone(QTimeZone::utc());
  return made;
}

namespace {

// A backup name not yet taken in folder, for a save at now.
QString FreeBackupPath(const QString &folder, const QString &suffix) {
  QDateTime made = QDateTime::currentDateTimeUtc();
  for (;;) {
    const QString path = folder + BackupName(made, suffix);
    if (!QFileInfo::exists(path))
      return path;
    made = made.addMSecs(1);
  }
}

} // namespace

QString BackupFolder(const QString &bookPath) {
  const QFileInfo book(bookPath);
  return book.absolutePath() + QStringLiteral("/backups/") + book.fileName() + QLatin1Char('/');
}

std::vector<TBackup> ListBackups(const QString &bookPath) {
  std::vector<TBackup> backups;
  const QDir folder(BackupFolder(bookPath));
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString &name : names) {
    if (const std::optional<QDateTime> made = MadeFromName(name))
      backups.push_back(TBackup{folder.filePath(name), *made});
  }
  std::sort(backups.begin(), backups.end(),
            [](const TBackup &a, const TBackup &b) { return a.Made > b.Made; });
  return backups;
}

std::vector<int> BackupsToThin(const std::vector<QDateTime> &made, const QDateTime &now) {
  const QDate today = now.toLocalTime().date();
  std::set<QDate> daysKept;
  std::vector<int> thin;
  for (int i = 0; i < static_cast<int>(made.size()); ++i) {
    const QDate day = made[static_cast<size_t>(i)].toLocalTime().date();
    const bool recentDay = day.daysTo(today) < kKeptDays;
    // Newest first: the first backup met of a recent day is that day's newest.
    const bool dayKeeper = recentDay && daysKept.insert(day).second;
    if (i >= kKeptVersions && !dayKeeper)
      thin.push_back(i);
  }
  return thin;
}

void ThinBackups(const QString &bookPath, const QDateTime &now) {
  const std::vector<TBackup> backups = ListBackups(bookPath);
  std::vector<QDateTime> made;
  made.reserve(backups.size());
  for (const TBackup &backup : backups)
    made.push_back(backup.Made);
  for (const int i : BackupsToThin(made, now))
    QFile::remove(backups[static_cast<size_t>(i)].Path);
}

qint64 CountRecords(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return -1;
  qint64 count = 0;
  bool lineStart = true;
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(chunk.data(), chunk.size());
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    const char *p = chunk.constData();
    const char *const end = p + n;
    if (lineStart && *p == '3')
      ++count;
    while (const void *found = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      p = static_cast<const char *>(found) + 1;
      if (p < end && *p == '3')
        ++count;
    }
    lineStart = end[-1] == '\n';
  }
  return count;
}

void TBackupKeeper::Keep(const TOldFile &old) {
  try {
    KeepFile(old);
  } catch (const TRaisedError &error) {
    Made.clear();
    Failure = error.text();
  } catch (...) {
    Made.clear();
    Failure = QStringLiteral("Cannot keep a backup of %1").arg(QDir::toNativeSeparators(bookPath_));
  }
}

quint64 TBackupKeeper::OwnLinks(const QString &path) {
  const TFileStamp book = StampOf(path);
  quint64 own = 0;
  for (const TBackup &backup : ListBackups(bookPath_)) {
    const TFileStamp stamp = StampOf(backup.Path);
    if (book.Exists && stamp.Exists && stamp.Device == book.Device && stamp.Inode == book.Inode) {
      if (linked_.isEmpty())
        linked_ = backup.Path; // the newest
      ++own;
    }
  }
  return own;
}

void TBackupKeeper::KeepFile(const TOldFile &old) {
  // A save cut off between keeping its backup and its rename left that backup linked to the
  // book: it already holds the bytes this save replaces. Replaced whole, the book lets go of
  // them and the backup keeps them; written in place, the copy of the old bytes takes the
  // backup's name, which would otherwise see the new bytes.
  if (!linked_.isEmpty()) {
    if (!old.IsCopy) {
      Made = linked_;
      kept_ = true;
      return;
    }
    if (QFile::remove(linked_) && QFile::rename(old.Path, linked_)) {
      Made = linked_;
      return;
    }
  }
  const QString folder = BackupFolder(bookPath_);
  if (!QDir().mkpath(folder)) {
    Failure = QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder));
    return;
  }
  // The scratch book is emptied at every end of the program: one empty version is enough, and
  // a run of them must not push the versions that held something out of the last twenty.
  if (QFileInfo(old.Path).size() == 0) {
    const std::vector<TBackup> backups = ListBackups(bookPath_);
    if (!backups.empty() && QFileInfo(backups.front().Path).size() == 0) {
      Made = backups.front().Path;
      kept_ = true;
      return;
    }
  }
  const QString suffix = QFileInfo(bookPath_).suffix().isEmpty()
                             ? QString()
                             : QLatin1Char('.') + QFileInfo(bookPath_).suffix();
  const QString path = FreeBackupPath(folder, suffix);
  // The old file itself is about to lose its name to the new one: a link keeps it. A copy
  // made for a write in place is moved in whole.
  const bool kept = old.IsCopy ? QFile::rename(old.Path, path) : MakeHardLink(old.Path, path);
  if (!kept)
    WriteWholeFile(path, CopyOf(old.Path));
  Made = path;
}

void TBackupKeeper::Forget() {
  if (Made.isEmpty() || kept_)
    return;
  QFile::remove(Made);
  Made.clear();
  // The folders this backup made go with it; rmdir leaves a folder that holds anything.
  QDir folder(BackupFolder(bookPath_));
  const QString name = folder.dirName();
  if (folder.cdUp() && folder.rmdir(name)) {
    const QString backups = folder.dirName();
    if (folder.cdUp())
      folder.rmdir(backups);
  }
}

} // namespace kel
