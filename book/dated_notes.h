#pragma once
// Where reminders get a book's dated notes from. This one function is the whole seam: it walks
// the loaded book's note records and dates them by NoteWhen (book/note_date.h); an index of
// dated notes kept with the book can answer instead, with the same {Day, Minute, Line} in the
// same order.

#include <QDate>
#include <QList>

namespace kel {

class TRecordBook;

// A dated note: its day, its minute of the day (-1 for a day note) and its book line.
struct TDatedNote {
  QDate Day;
  int Minute = -1;
  int Line = 0;
  bool operator==(const TDatedNote &) const = default;
};

// The dated notes of the loaded book whose day lies in [from, to], in date and time order (a
// day's day notes first, then by time; book order between equals).
QList<TDatedNote> DatedNotesBetween(const TRecordBook &book, const QDate &from, const QDate &to);

} // namespace kel
