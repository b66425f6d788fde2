#include "book/reminders.h"

#include "book/answered.h"
#include "book/book_lock.h"
#include "book/book_session.h"
#include "book/note_date.h"
#include "book/note_index.h"
#include "core/checked_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kel {
namespace {

// The kept file is the instant's line and the lines of notes counted as reminded after it (a
// sync's); anything longer is no file of ours.
constexpr qint64 kMaxReminderFile = 4 << 20;
const QByteArray kGivenWord = "given ";
// A kept instant this far ahead of the clock is not believed (a file from a machine whose clock
// ran ahead): it would hold back every reminder until then.
constexpr int kBelievedAheadDays = 1;

// A reading of the local clock as a value that compares by its fields alone. The reminders'
// window runs on the wall clock: a clock that jumps forward (a wake from suspend, a time zone
// to the east, the spring change) passes over notes' times and reminds them; one that jumps back
// (a zone to the west, the autumn change, a clock set back) reminds nothing until it passes the
// kept reading again, so nothing is reminded twice.
QDateTime Wall(const QDateTime &instant) {
  if (!instant.isValid())
    return QDateTime();
  const QDateTime local = instant.toLocalTime();
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

// When a note's day and time come on the wall clock: a time the clocks skip comes with the
// first reading after it.
QDateTime DueWall(const QDate &day, int minute) {
  return QDateTime(day, minute < 0 ? QTime(0, 0) : QTime(minute / 60, minute % 60), Qt::UTC);
}

// The kept file's form: the local clock's reading, without a zone.
const QString kKeptForm = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QDateTime Later(const QDateTime &a, const QDateTime &b) {
  if (!a.isValid())
    return b;
  if (!b.isValid())
    return a;
  return a < b ? b : a;
}

} // namespace

QDateTime DueInstant(const QDate &day, int minute) {
  if (minute < 0)
    return day.startOfDay(Qt::LocalTime);
  const QTime time(minute / 60, minute % 60);
  const QDateTime local(day, time, Qt::LocalTime);
  if (local.isValid() && local.date() == day && local.time() == time)
    return local;
  // A time the clocks skip (spring forward): the instant as many minutes after the day's start
  // as the time names by the offset before the change, which reads the time moved on by the gap.
  const QDateTime start = day.startOfDay(Qt::LocalTime);
  return QDateTime(day, time, Qt::UTC).addSecs(-start.offsetFromUtc()).toLocalTime();
}

QString ReminderFilePath(const QString &bookPath) {
  const QFileInfo book(bookPath);
  return book.dir().filePath(QLatin1Char('.') + book.fileName() + QStringLiteral(".reminded"));
}

// The kept file's lines; none when it is missing or too long to be ours.
QList<QByteArray> KeptLines(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = file.read(kMaxReminderFile + 1);
  if (bytes.size() > kMaxReminderFile)
    return {};
  return bytes.split('\n');
}

QDateTime ReadRemindedInstant(const QString &path) {
  const QList<QByteArray> lines = KeptLines(path);
  if (lines.isEmpty())
    return QDateTime();
  const QDateTime reading =
      QDateTime::fromString(QString::fromLatin1(lines.front().trimmed()), kKeptForm);
  return reading.isValid() ? reading : QDateTime();
}

namespace {

// A note line as the kept file names it: the first 16 hex digits of its SHA-256.
QByteArray NoteMark(const QByteArray &line) {
  return QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex().left(16);
}

// The notes the file counts as reminded after its instant.
QSet<QByteArray> ReadGivenNotes(const QString &path) {
  QSet<QByteArray> given;
  const QList<QByteArray> lines = KeptLines(path);
  for (qsizetype k = 1; k < lines.size(); ++k) {
    if (lines[k].startsWith(kGivenWord))
      given.insert(lines[k].mid(kGivenWord.size()).trimmed());
  }
  return given;
}

void WriteKept(const QString &path, const QDateTime &instant, const QSet<QByteArray> &given) {
  QByteArray text = instant.toLocalTime().toString(kKeptForm).toLatin1() + '\n';
  for (const QByteArray &mark : given)
    text += kGivenWord + mark + '\n';
  WriteWholeFile(path, [&text](QIODevice *device) { return WriteAll(device, text); });
}

} // namespace

void WriteRemindedInstant(const QString &path, const QDateTime &instant) {
  WriteKept(path, instant, {});
}

void MarkNotesReminded(const QString &bookPath, const std::vector<QByteArray> &lines,
                       const QDateTime &now) {
  const QString path = ReminderFilePath(bookPath);
  const QDateTime stored = ReadRemindedInstant(path);
  const QDateTime kept = Wall(stored);
  if (!kept.isValid())
    return; // nothing counts as missed without a kept instant
  const QDateTime wallNow = Wall(now);
  QSet<QByteArray> given = ReadGivenNotes(path);
  const qsizetype before = given.size();
  for (const QByteArray &line : lines) {
    const TRecordFields fields = ReadRecordLine(line);
    const TNoteWhen when = NoteWhen(fields[1], fields[2]);
    if (!when.Dated())
      continue;
    const QDateTime wall = DueWall(when.Day, when.Minute);
    if (kept < wall && wall <= wallNow)
      given.insert(NoteMark(line));
  }
  if (given.size() != before)
    WriteKept(path, stored, given);
}

TReminderRound TReminders::Check(const QDateTime &now) {
  TReminderRound round;
  const QString bookPath = session_.BookPath;
  if (bookPath.isEmpty() || !QFileInfo(bookPath).isFile())
    return round;
  TBookLock lock(bookPath);
  if (lock.Acquire(LockWaitMs) == TLockState::lsBusy) {
    round.Busy = true;
    return round;
  }
  const bool fresh = bookPath != bookPath_;
  if (fresh) {
    bookPath_ = bookPath;
    keptInMemory_ = QDateTime();
    stamp_ = TFileStamp();
  }
  const QString keptPath = ReminderFilePath(bookPath);
  const QDateTime wallNow = Wall(now);
  const QDateTime onDisk = Wall(ReadRemindedInstant(keptPath));
  const QSet<QByteArray> given = ReadGivenNotes(keptPath);
  const auto believed = [&wallNow](const QDateTime &kept) {
    return kept.isValid() && kept > wallNow.addDays(kBelievedAheadDays) ? QDateTime() : kept;
  };
  const QDateTime kept = Later(believed(onDisk), believed(keptInMemory_));
  try {
    if (kept.isValid()) {
      round.Due = DueBetween(kept, wallNow);
      round.Due.removeIf(
          [&given](const TDueNote &note) { return given.contains(NoteMark(note.LineText)); });
      round.Missed = fresh && !round.Due.isEmpty();
    } else {
      // Nothing remembered: nothing was missed; today's day notes are today's reminders.
      round.Due = DueBetween(DueWall(wallNow.date(), -1).addMSecs(-1), wallNow);
      round.Due.removeIf([](const TDueNote &note) { return note.Minute >= 0; });
    }
  } catch (const TRaisedError &) {
    return round; // the book cannot be read now: the instant stays, to be checked again
  }
  keptInMemory_ = Later(kept, wallNow);
  if (keptInMemory_ != onDisk || !given.isEmpty()) {
    try {
      WriteRemindedInstant(keptPath,
                           QDateTime(keptInMemory_.date(), keptInMemory_.time(), Qt::LocalTime));
    } catch (const TRaisedError &) {
      // A folder that cannot be written: this copy goes on from the instant in memory.
    }
  }
  return round;
}

QList<TDueNote> TReminders::DueBetween(const QDateTime &after, const QDateTime &upTo) {
  QList<TDueNote> due;
  if (!(after < upTo))
    return due;
  const TFileStamp stamp = StampOf(bookPath_);
  if (!stamp.SameState(stamp_)) {
    // The book is read, and its dated notes found, once per change of its file; the checks of
    // the minutes between only pick the notes of their days from its index.
    stamp_ = TFileStamp();
    book_.LoadBook(bookPath_);
    stamp_ = stamp;
  }
  for (const TDatedNote &note : book_.DatedNotes().Between(after.date(), upTo.date())) {
    const QDateTime wall = DueWall(note.Day, note.Minute);
    if (!(after < wall && wall <= upTo))
      continue;
    const QDateTime when = DueInstant(note.Day, note.Minute);
    const QByteArray &text = book_.Line(note.Line);
    const TRecordFields fields = ReadRecordLine(text);
    due.append({when, note.Minute, note.Line, text, fields[0], fields[3]});
  }
  return due;
}

TAnswer PickNote(TBookSession &session, int line, const QByteArray &lineText) {
  return Answered([&](TAnswer &answer) {
    session.LoadBook();
    const int at = session.Book.FindLineNear(lineText, line);
    if (at < 0) {
      answer.Notice = QStringLiteral("That note is no longer in the book.");
      return;
    }
    session.RecordKind = kNoteKind;
    session.RecordSelected = true;
    session.SelectedLine = at;
    session.SelectedText = lineText;
    answer.Kind = KindShown(kNoteKind);
    answer.Record = lineText;
    answer.Status = answer.Kind->Title;
  });
}

} // namespace kel
