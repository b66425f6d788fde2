// The session's change cycle: the lock, the book as it is on disk now, the change, the save
// that keeps the replaced file as a backup, and the step for the undo history; undo and redo of
// such steps, and putting a backup back.

#include "book/answered.h"
#include "book/backups.h"
#include "book/book_lock.h"
#include "book/book_session.h"
#include "core/file_copy.h"
#include "core/file_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace kel {
namespace {

TQuestion BusyQuestion(std::function<TAnswer()> retry) {
  TStep step;
  step.Run = [retry = std::move(retry)](const QString &) { return retry ? retry() : TAnswer(); };
  return TQuestion{QStringLiteral("Another copy of Kelvadore is changing this book right now. "
                                  "Try again?"),
                   QStringLiteral("Book in use"), std::move(step)};
}

// A backup's time as the restore question and the step show it.
QString ShownTime(const QDateTime &made) {
  return made.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// When the backup at path was made, as shown; its file name when the name tells no time.
QString BackupTime(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const std::optional<QDateTime> made = MadeFromName(name);
  return made ? ShownTime(*made) : name;
}

// Whether the two files hold the same bytes.
bool SameBytes(const QString &a, const QString &b) {
  QFile first(a), second(b);
  if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
      first.size() != second.size())
    return false;
  constexpr qint64 kChunk = 1 << 20;
  for (;;) {
    const QByteArray x = first.read(kChunk);
    if (x != second.read(kChunk))
      return false;
    if (x.isEmpty())
      return first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
  }
}

// Whether the book at path is, byte for byte, the file a change last wrote (written, its stamp
// then): that very file, or a copy of it that the undo of a later step put back, while the file
// written lives on as that step's backup (a hard link to it, so with its stamp).
bool HoldsWritten(const QString &path, const TFileStamp &written) {
  const TFileStamp now = StampOf(path);
  if (now.SameState(written))
    return true;
  if (!now.Exists || !written.Exists || now.Size != written.Size)
    return false;
  for (const TBackup &backup : ListBackups(path)) {
    if (StampOf(backup.Path).SameState(written))
      return SameBytes(path, backup.Path);
  }
  return false;
}

} // namespace

TAnswer TBookSession::ChangeCycle(const QString &path, std::function<TAnswer()> retry,
                                  const std::function<void(TAnswer &)> &change) {
  return Answered([&](TAnswer &answer) {
    // Books kept in memory (the fuzzer's) have no file to lock.
    if (ReadBook) {
      change(answer);
      return;
    }
    TBookLock lock(path);
    if (lock.Acquire(LockWaitMs) == TLockState::lsBusy) {
      answer.Question = BusyQuestion(std::move(retry));
      return;
    }
    // A change may wait for the network (a sync): the marks' refresh keeps off the book meanwhile.
    struct TChanging {
      bool &Flag;
      explicit TChanging(bool &flag) : Flag(flag) { Flag = true; }
      ~TChanging() { Flag = false; }
    } changing(changing_);
    change(answer);
  });
}

QString TBookSession::SaveBook(const QString &path, TAnswer &answer) {
  ForgetLoadedBook();
  if (WriteBook) {
    WriteBook(Book, path);
    return QString();
  }
  TBackupKeeper keeper(path);
  const TWriteReport report = Book.SaveBook(path, TWriteOptions{true, &keeper});
  AfterWrite(path, report, keeper.Failure, answer);
  if (path == BookPath) {
    loadedPath_ = path;
    loadedStamp_ = StampOf(path);
  }
  return keeper.Made;
}

QString TBookSession::CopyIntoBook(const QString &file, TAnswer &answer) {
  ForgetLoadedBook();
  TBackupKeeper keeper(BookPath);
  const TWriteReport report = WriteWholeFile(BookPath, CopyOf(file), TWriteOptions{true, &keeper});
  AfterWrite(BookPath, report, keeper.Failure, answer);
  return keeper.Made;
}

void TBookSession::AfterWrite(const QString &path, const TWriteReport &report,
                              const QString &failure, TAnswer &answer) {
  ThinBackups(path, QDateTime::currentDateTimeUtc());
  QStringList said;
  if (!failure.isEmpty() && !backupFailureShown_) {
    backupFailureShown_ = true;
    said << QStringLiteral("The book was saved, but no backup of the version it replaced could "
                           "be kept (%1).")
                .arg(failure);
  }
  if (report.OwnerLost && !ownerLossShown_) {
    ownerLossShown_ = true;
    said << QStringLiteral("The book was saved, but its owner or group could not be kept: %1 now "
                           "belongs to you.")
                .arg(QDir::toNativeSeparators(path));
  }
  if (said.isEmpty())
    return;
  if (!answer.Notice.isEmpty())
    said.prepend(answer.Notice);
  answer.Notice = said.join(QLatin1Char('\n'));
}

void TBookSession::SaveChange(const QString &name, std::vector<TLineEdit> &journal,
                              TAnswer &answer) {
  TBookChange change;
  change.Name = name;
  change.BeforeCopy = SaveBook(BookPath, answer);
  change.Edits = std::move(journal);
  if (!ReadBook)
    change.Written = StampOf(BookPath);
  if (History)
    History->Record(std::move(change));
}

TAnswer
TBookSession::ChangeBook(const std::function<QString(TRecordBook &book, TAnswer &answer)> &change,
                         std::function<TAnswer()> retry,
                         const std::function<void(TAnswer &answer)> &afterSave) {
  return ChangeCycle(BookPath, std::move(retry), [&](TAnswer &answer) {
    LoadBook();
    TJournal journal(Book);
    const QString name = change(Book, answer);
    if (journal.Edits.empty())
      ForgetLoadedBook(); // the change may have failed half way
    else
      SaveChange(name, journal.Edits, answer);
    if (afterSave)
      afterSave(answer);
  });
}

TAnswer TBookSession::ApplyChange(TBookChange &change, TChangeWay way, TChangeOutcome &outcome,
                                  const std::function<TAnswer()> &retry) {
  outcome = TChangeOutcome::coNotDone;
  return ChangeCycle(BookPath, retry, [&](TAnswer &answer) {
    const bool undo = way == TChangeWay::cwUndo;
    const QString &exact = undo ? change.BeforeCopy : change.AfterCopy;
    QString made;
    if (!ReadBook && !exact.isEmpty() && QFileInfo::exists(exact) &&
        HoldsWritten(BookPath, change.Written)) {
      // The book is as the change left it: its other side comes back byte for byte.
      made = CopyIntoBook(exact, answer);
    } else {
      LoadBook();
      if (change.Edits.empty() || !ApplyEdits(Book, change.Edits, way)) {
        ForgetLoadedBook();
        outcome = TChangeOutcome::coRefused;
        answer.Notice =
            QStringLiteral("Cannot %1 \"%2\": the book no longer holds what that step left "
                           "(it was changed elsewhere). The book was left as it is.")
                .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"), change.Name);
        return;
      }
      made = SaveBook(BookPath, answer);
    }
    if (!ReadBook)
      change.Written = StampOf(BookPath);
    (undo ? change.AfterCopy : change.BeforeCopy) = made;
    outcome = TChangeOutcome::coApplied;
  });
}

TAnswer TBookSession::RestoreBackup() {
  TAnswer answer;
  TBackupChoice choice;
  choice.Caption = QStringLiteral("Restore from Backup");
  choice.BookPath = BookPath;
  for (const TBackup &backup : ListBackups(BookPath))
    choice.Backups.append(TBackupRow{backup.Path, backup.Made, CountRecords(backup.Path)});
  if (choice.Backups.isEmpty()) {
    answer.Notice = QStringLiteral("There is no backup of %1 yet: one is kept each time the "
                                   "book is saved.")
                        .arg(QDir::toNativeSeparators(BookPath));
    return answer;
  }
  choice.OnChosen.Kind = TStepKind::skRestoreChosen;
  answer.BackupChoice = std::move(choice);
  return answer;
}

TAnswer TBookSession::ConfirmRestore(const QString &backupPath) {
  TAnswer answer;
  const QString when = BackupTime(backupPath);
  const qint64 records = CountRecords(backupPath);
  TStep step;
  step.Run = [this, backupPath](const QString &) { return RestoreFrom(backupPath); };
  answer.Question = TQuestion{
      QStringLiteral("Put back the book as it was on %1 (%2 records)? Undo takes it back.")
          .arg(when, QLocale::system().toString(records)),
      QStringLiteral("Restore from Backup"), std::move(step)};
  return answer;
}

TAnswer TBookSession::RestoreFrom(const QString &backupPath) {
  return ChangeCycle(
      BookPath, [this, backupPath] { return RestoreFrom(backupPath); },
      [&](TAnswer &answer) {
        if (!QFileInfo(backupPath).isFile())
          RaiseOpenError(backupPath);
        TBookChange change;
        change.Name = QStringLiteral("Restore %1").arg(BackupTime(backupPath));
        change.BeforeCopy = CopyIntoBook(backupPath, answer);
        change.Written = StampOf(BookPath);
        RecordSelected = false;
        if (History)
          History->Record(std::move(change));
      });
}

} // namespace kel
