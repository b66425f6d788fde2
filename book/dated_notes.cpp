/*
 * Gathers the dated notes of a span of days in one walk over the book, then sorts them. ScanLines
 * uses the probe to jump from record line to record line and hands each to the lambda with the
 * marker above it, from which its kind and then its date are judged.
 */
#include "book/dated_notes.h"

#include "book/book_find.h"
#include "book/note_date.h"
#include "book/record_book.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace {

// Looks at every record line: a "3" at a line's start.
class TRecordStarts : public TLineProbe {
public:
  const char *Next(const char *p, const char *end) const override {
    const void *at = std::memchr(p, '3', static_cast<size_t>(end - p));
    return at ? static_cast<const char *>(at) : end;
  }
  bool Worth(const char *at, const char *begin, const char *) const override {
    // The test for begin comes first, since at[-1] would lie outside the run there.
    return at == begin || at[-1] == '\n' || at[-1] == '\r';
  }
};

} // namespace

QList<TDatedNote> DatedNotesBetween(const TRecordBook &book, const QDate &from, const QDate &to) {
  QList<TDatedNote> notes;
  book.ScanLines(TRecordStarts(), [&](const TScannedLine &line) {
    if (KindOfRecord(line.Marker, line.Text) != kNoteKind)
      return true;
    const auto fields = RecordFieldViews(line.Text);
    const TNoteWhen when = NoteWhen(fields[1], fields[2]);
    if (when.Dated() && when.Day >= from && when.Day <= to)
      notes.append({when.Day, when.Minute, line.Index});
    return true;
  });
  // The scan yields rising line numbers; a stable sort keeps them rising between equals.
  std::stable_sort(notes.begin(), notes.end(), [](const TDatedNote &a, const TDatedNote &b) {
    return a.Day != b.Day ? a.Day < b.Day : a.Minute < b.Minute;
  });
  return notes;
}

} // namespace kel
