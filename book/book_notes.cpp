// The session's dated notes: the notes the calendar marks, kept up with the book file, and the
// lists of a day's notes and of the coming notes in the result panel.

#include "book/answered.h"
#include "book/book_session.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace kel {
namespace {

const QDate kLastDay(9999, 12, 31);

// The dated notes of the book file at path, read a chunk at a time without keeping its lines;
// false when it cannot be read.
bool ReadDatedNotes(const QString &path, TNoteIndex &index) {
  QFile file(path);
  TNoteScan scan(index);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  constexpr qint64 kChunk = 1 << 20;
  QByteArray pending; // whole lines come off its front; the rest waits for its line end
  for (;;) {
    const QByteArray chunk = file.read(kChunk);
    if (chunk.isEmpty())
      break;
    pending += chunk;
    const qsizetype lastLf = pending.lastIndexOf('\n');
    if (lastLf >= 0) {
      scan.ScanRun(pending.constData(), pending.constData() + lastLf + 1);
      pending.remove(0, lastLf + 1);
    }
  }
  if (file.error() != QFileDevice::NoError) {
    index.Clear();
    return false;
  }
  scan.ScanRun(pending.constData(), pending.constData() + pending.size());
  scan.Finish();
  return true;
}

// Two stamps of one path name the same state, a missing file included.
bool SameStamp(const TFileStamp &a, const TFileStamp &b) {
  return a.Exists == b.Exists && (!a.Exists || a.SameState(b));
}

QString Day(const QDate &day) { return day.toString(QStringLiteral("dd.MM.yyyy")); }

QString NotesCount(int count) {
  return count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(count);
}

} // namespace

const TNoteIndex &TBookSession::DatedNotes() const {
  static const TNoteIndex none;
  if (notesPath_.isEmpty() || notesPath_ != BookPath)
    return none;
  switch (notesSource_) {
  case TNotesSource::nsBook:
    return Book.DatedNotes();
  case TNotesSource::nsApart:
    return apartNotes_;
  case TNotesSource::nsNone:
    break;
  }
  return none;
}

bool TBookSession::RefreshDatedNotes() {
  if (changing_)
    return false;
  if (ReadBook) { // books kept in memory: always read afresh
    notesPath_ = BookPath;
    notesSource_ = TNotesSource::nsBook;
    LoadBook();
    return true;
  }
  const TFileStamp stamp = StampOf(BookPath);
  if (loadedPath_ == BookPath && stamp.SameState(loadedStamp_)) {
    // The book in memory is the file as it stands, and keeps its notes with every change.
    const bool moved = notesPath_ != BookPath || notesSource_ != TNotesSource::nsBook;
    notesPath_ = BookPath;
    notesStamp_ = stamp;
    notesSource_ = TNotesSource::nsBook;
    return moved;
  }
  if (notesPath_ == BookPath && notesSource_ != TNotesSource::nsBook &&
      SameStamp(stamp, notesStamp_))
    return false; // read apart, or failed to read, in this very state
  notesPath_ = BookPath;
  notesStamp_ = stamp;
  if (holdsPath_.isEmpty() || holdsPath_ == BookPath) {
    try {
      LoadBook();
      notesSource_ = TNotesSource::nsBook;
    } catch (const TRaisedError &) {
      notesSource_ = TNotesSource::nsNone;
    }
  } else {
    notesSource_ =
        ReadDatedNotes(BookPath, apartNotes_) ? TNotesSource::nsApart : TNotesSource::nsNone;
  }
  return true;
}

TAnswer TBookSession::ListDayNotes(const QDate &day) {
  noteList_ = TNoteList{day, day, true, 0};
  TAnswer answer = RunNoteList(0);
  // A double click on a day is first the calendar's: a book that cannot be read says so on the
  // status line, not in a box.
  if (!answer.Error.isEmpty())
    answer.Status = std::exchange(answer.Error, QString());
  return answer;
}

TAnswer TBookSession::ListComingNotes(const QDate &today) {
  noteList_ = TNoteList{today, kLastDay, false, 0};
  return RunNoteList(0);
}

TAnswer TBookSession::NextNotes() {
  if (!noteList_)
    return TAnswer();
  TAnswer answer = RunNoteList(noteList_->Page + 1);
  if (answer.Rows && noteList_)
    ++noteList_->Page;
  return answer;
}

TAnswer TBookSession::RunNoteList(int page) {
  const TNoteList list = *noteList_;
  const QString where = list.OneDay ? QStringLiteral("on %1").arg(Day(list.From))
                                    : QStringLiteral("from %1 on").arg(Day(list.From));
  return Answered([&](TAnswer &answer) {
    LoadBook();
    const TNoteIndex &notes = Book.DatedNotes();
    const int count = notes.CountBetween(list.From, list.To);
    const int first = page * kPanelRows;
    if (page > 0 && first >= count) {
      answer.Status = QStringLiteral("No more notes %1").arg(where);
      return;
    }
    rowsBeforeFind_.reset(); // the panel now shows the list: closing the find bar leaves it so
    const std::vector<TDatedNote> shown = notes.Page(list.From, list.To, first, kPanelRows);
    // The lines are read in book order, each walk going on from the one before.
    std::vector<std::size_t> order(shown.size());
    for (std::size_t k = 0; k < order.size(); ++k)
      order[k] = k;
    std::sort(order.begin(), order.end(),
              [&shown](std::size_t a, std::size_t b) { return shown[a].Line < shown[b].Line; });
    for (TPanelRow &row : PanelRows)
      row = TPanelRow();
    for (std::size_t k : order) {
      TPanelRow &row = PanelRows[k];
      row.Filled = true;
      row.LineIndex = shown[k].Line;
      row.LineText = Book.Line(shown[k].Line);
      row.Kind = kNoteKind;
    }
    answer.Rows = ShownRows();
    answer.Headers.Name = QStringLiteral("        Title");
    answer.Headers.Second = FieldLabel(kNoteKind, 1);
    answer.Headers.Third = FieldLabel(kNoteKind, 2);
    if (count == 0)
      answer.Status = QStringLiteral("No notes %1").arg(where);
    else if (count <= kPanelRows)
      answer.Status = NotesCount(count) + QLatin1Char(' ') + where;
    else
      answer.Status =
          QStringLiteral("%1 %2: %3 to %4%5")
              .arg(NotesCount(count), where)
              .arg(first + 1)
              .arg(first + static_cast<int>(shown.size()))
              .arg(first + kPanelRows < count ? QStringLiteral("; F3 shows the next") : QString());
  });
}

} // namespace kel
