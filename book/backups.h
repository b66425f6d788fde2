#pragma once
// Automatic backups of a book. Before a save replaces a book file, the replaced file is kept in
// "backups/<book file name>/" beside the book, named by the time (UTC) it was replaced. The
// atomic save renames a new file over the book, so the old one is kept by a hard link: no copy,
// no extra write. Where no link can be made the old file is copied instead. After each save the
// backups are thinned: the last 20 stay, and the newest of each of the last 30 days.

#include "core/checked_writer.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace kel {

inline constexpr int kKeptVersions = 20;
inline constexpr int kKeptDays = 30;

struct TBackup {
  QString Path;
  QDateTime Made; // UTC
};

// When a backup was made, read from its file name; none for a name no backup has.
std::optional<QDateTime> MadeFromName(const QString &name);
// The folder that holds the backups of the book at bookPath, with a trailing separator.
QString BackupFolder(const QString &bookPath);
// The book's backups, newest first.
std::vector<TBackup> ListBackups(const QString &bookPath);
// The indexes into made (newest first) of the backups that thinning at now removes: all but the
// newest kKeptVersions and the newest of each local day among the last kKeptDays days.
std::vector<int> BackupsToThin(const std::vector<QDateTime> &made, const QDateTime &now);
// Removes the book's backups BackupsToThin names.
void ThinBackups(const QString &bookPath, const QDateTime &now);
// The record lines in a book file; -1 when it cannot be read.
qint64 CountRecords(const QString &path);

// Keeps the old file of a book's save as its newest backup. A backup that cannot be made is
// never an error of the save: Failure says why, and the save goes on.
class TBackupKeeper : public TOldFileKeeper {
public:
  explicit TBackupKeeper(QString bookPath) : bookPath_(std::move(bookPath)) {}
  void Keep(const TOldFile &old) override;
  void Forget() override;
  quint64 OwnLinks(const QString &path) override;

  QString Made;    // the backup made by this save; empty when none
  QString Failure; // why no backup was made

private:
  void KeepFile(const TOldFile &old);
  QString bookPath_;
  bool kept_ = false; // Made is a backup made before, not by this save
  QString linked_;    // a backup that is a link to the book itself, left by a cut-off save
};

} // namespace kel
