#pragma once
// The book's notes as the iCalendar objects of a CalDAV calendar, read and written with libical:
// a dated note with a time is an event at that time in the system's time zone, a day note an
// all-day event, an undated note a journal (the caller decides whether the calendar takes
// journals). A note's title is the SUMMARY, its date and time the start in local time, its six
// text lines the DESCRIPTION's first six lines. What a note holds in its date and time rows that
// is no date or time is kept in X-KELVADORE-DATE and X-KELVADORE-TIME, so that nothing of the
// note is lost on the server. The merge of a note's changes into the object both sides agreed on
// is in ical_merge.h.

#include "book/note_date.h"
#include "book/record_line.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kel {

inline constexpr int kNoteLines = 6; // F3 to F8
inline constexpr int kFirstNoteLine = 3;

// What an object gives the book.
struct TNoteObject {
  TRecordFields Fields;   // filed (FiledNote)
  int MoreLines = 0;      // description lines beyond the six the note holds (kept on the server)
  bool Journal = false;   // a VJOURNAL
  bool Recurring = false; // an RRULE or RDATE, or overrides of single dates
};

// The fields as the book files a note that comes from a calendar: the text filed as an
// imported entry is (UTF-8, "*", "#", line breaks and NUL as blanks, the title trimmed); the
// date and time rows and the six lines as a whole without blanks and tabs at their ends (libical
// reads a value without them); of a dated note the date written "dd.mm.yyyy", a time "hh:mm",
// and a time of "00:00" (a day note) emptied. Filing filed fields changes nothing.
TRecordFields FiledNote(const TRecordFields &fields);

// The note an object gives: its first VEVENT or VJOURNAL (the one without a RECURRENCE-ID). None
// for a text libical cannot read, an object of tasks (VTODO) or others only, or an event without
// a summary, with a one-line reason in why.
std::optional<TNoteObject> ReadNoteObject(const QByteArray &object, QString *why = nullptr);
// The UID of the object's note component; empty when it has none.
QString UidOfNoteObject(const QByteArray &object);

// A new object for a note: a VCALENDAR with a VEVENT (a time in the system's zone, with its
// VTIMEZONE, lasting 30 minutes; or a day) or, for an undated note, a VJOURNAL; the UID given
// (none for an empty one), a DTSTAMP of now.
QByteArray NewNoteObject(const TRecordFields &fields, const QString &uid);

// The DESCRIPTION for a note's six lines followed by the lines beyond them: joined by line
// breaks, empty lines at the end dropped.
QString NoteDescription(const TRecordFields &fields, const QStringList &moreLines = {});
// The note's date and time as an object holds them: NoteWhen, except that a date after the
// year 3000, which libical cannot write, counts as no date, and a time before 1970, which the
// zone's rules the object carries do not reach, as none (their texts are kept beside the start).
TNoteWhen CalendarWhen(const TRecordFields &fields);
// What a note's date and time rows hold that is no date or time, kept beside the start.
QByteArray DateLeftOver(const TRecordFields &filed);
QByteArray TimeLeftOver(const TRecordFields &filed);

// Whether two notes hold the same content, for pairing notes with objects by content: the
// fields filed, compared without the blanks around them.
bool SameNote(const TRecordFields &a, const TRecordFields &b);
// The file name of a new object on the server: uid + ".ics", percent-encoded as a card's is.
QString HrefNameOfNote(const QString &uid);

} // namespace kel
