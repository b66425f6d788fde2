#pragma once
// Reminders: which dated notes have come due, so that each is reminded once and none is lost.
//
// Beside the book lies a small hidden file, ".<book>.reminded", that keeps the reading of the
// local clock up to which reminders were given. A check takes the book's lock, reads it, gives
// the notes whose day and time lie after it and no later than the clock's reading now, and
// writes now. So two copies of the program on one book remind each note once between them; a
// note edited to a later time comes due at its new time and a deleted one never (the notes are
// read from the book at each check). The window runs on the wall clock: a clock that jumps
// forward (a wake from suspend, a time zone to the east, the spring change) skips nothing, and
// one that jumps back (a zone to the west, the autumn change, a clock set back) reminds nothing
// twice, since nothing is due until the clock passes the kept reading again.
//
// A timed note is due when the local clock reaches its day and time (a time that a daylight
// saving change skips comes as the clock jumps past it); a day note when its day begins. The
// first check on a book gathers the notes that came due while the program was closed (missed).
// With no kept reading (the first start on a book, or a damaged file) nothing counts as
// missed; only the day notes of today are given, as their day's reminders.

#include "book/answer.h"
#include "book/note_index.h"
#include "book/record_book.h"
#include "core/file_stamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

namespace kel {

class TBookSession;

// A note whose time has come.
struct TDueNote {
  QDateTime Due;   // local time
  int Minute = -1; // minute of its day; -1 for a day note
  int Line = 0;    // its book line when the check read the book
  QByteArray LineText;
  QByteArray Title;     // F0
  QByteArray FirstLine; // F3, the first line of its text
};

struct TReminderRound {
  QList<TDueNote> Due; // in due order
  bool Missed = false; // the first check on this book: their time came while it was closed
  bool Busy = false;   // another copy held the book's lock: nothing was checked, try again
};

// The instant a note of day is due, for showing; minute -1 for a day note.
QDateTime DueInstant(const QDate &day, int minute);
// The file that keeps the reminded instant of the book at bookPath: ".Test.txt.reminded" in
// the book's folder for Test.txt.
QString ReminderFilePath(const QString &bookPath);
// The instant the file keeps; an invalid one when it is missing or damaged.
QDateTime ReadRemindedInstant(const QString &path);
// Writes the instant through the checked writer; raises "Cannot create file %s".
void WriteRemindedInstant(const QString &path, const QDateTime &instant);
// Notes that a sync brought into the book (their record lines) whose time came before now, after
// the kept instant: they count as reminded, so that the next check does not give them as
// missed. The file keeps them, beside the instant, until that check. Call under the book's
// lock; raises "Cannot create file %s".
void MarkNotesReminded(const QString &bookPath, const std::vector<QByteArray> &lines,
                       const QDateTime &now);

class TReminders {
public:
  explicit TReminders(TBookSession &session) : session_(session) {}

  // One check of the session's book (BookPath) at now: the notes that came due since the last
  // check (by any copy), the kept instant moved on to now. A book that is missing or cannot be
  // read gives nothing and keeps the instant; a kept file that cannot be written is said
  // nowhere and the instant is kept in memory, so this copy still reminds nothing twice. The
  // book is read into a book of the reminders' own, so that a check never changes what the
  // session's commands hold in memory (Save As writes that).
  TReminderRound Check(const QDateTime &now);
  // How long a check waits for another copy's lock on the book.
  int LockWaitMs = 200;

private:
  QList<TDueNote> DueBetween(const QDateTime &after, const QDateTime &upTo);

  TBookSession &session_;
  QString bookPath_; // the book the instant below belongs to
  QDateTime keptInMemory_;
  TRecordBook book_; // bookPath_ as it stood at stamp_
  TFileStamp stamp_;
};

// Loads the note at book line `line` (looked for near it by its text when the book moved it)
// into the field editor as a note, picked, so that Edit and Delete act on it; a notice when the
// book no longer holds it.
TAnswer PickNote(TBookSession &session, int line, const QByteArray &lineText);

} // namespace kel
