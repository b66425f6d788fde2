#pragma once
// When a note is dated. A note's F1 holds its date and F2 its time, in the forms the Date button
// writes them: a date "d.m.yyyy", "dd.mm.yy" (the year 2000 to 2099) or "dd.mm.yyyy", blanks
// aside, naming a day that exists; a time "h:mm" or "hh:mm". A note with a date and no time (or
// "00:00", the hour and minute boxes' default) belongs to the whole day. Address entries are
// never dated; the caller knows the record's kind.

#include <QByteArrayView>
#include <QDate>

namespace kel {

struct TNoteWhen {
  QDate Day;       // invalid: the note is not dated
  int Minute = -1; // minute of the day 1..1439; -1 for a day note
  bool Dated() const { return Day.isValid(); }
  bool Timed() const { return Minute >= 0; }
  bool operator==(const TNoteWhen &) const = default;
};

// The date of F1 and the time of F2; an undated result when F1 is no date.
TNoteWhen NoteWhen(QByteArrayView f1, QByteArrayView f2);
// The date alone, or an invalid date.
QDate NoteDate(QByteArrayView f1);
// The minute of the day of a time text, or -1 when it is none or "00:00".
int NoteMinute(QByteArrayView f2);

} // namespace kel
