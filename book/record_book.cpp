// The record book's line index: the pieces the book is made of (runs of the loaded file's bytes
// and pieces of texts), the anchors that let a walk go on from a line found before, and the
// operations that read, insert and delete lines on them. The walks that look for lines are in
// book_walk.cpp.

#include "book/record_book.h"

#include "book/file_bytes.h"
#include "book/line_scan.h"
#include "book/record_line.h"
#include "core/raised_error.h"

#include <cstdlib>
#include <utility>

namespace kel {
void TRecordBook::RaiseIndexError(qsizetype index) {
  RaiseError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TRecordBook::TRecordBook() : bytes_(std::make_unique<TFileBytes>()) {}

// Waits for a notes scan still running, because its thread reads bytes that go away with the book.
TRecordBook::~TRecordBook() { TakeNotesFound(); }

// A future is valid only until its result is fetched, so the first call after a load waits for the
// thread and every later one returns at once. That makes it cheap enough to stand at the top of
// each operation that needs it.
void TRecordBook::TakeNotesFound() const {
  if (notesFound_.valid())
    UseNotesFound(notesFound_.get());
}

void TRecordBook::UseNotesFound(TNotesFound found) const {
  // Every change takes the thread's result first, so the book is still as it was loaded.
  if (!found.Ok)
    return; // the notes stay stale: DatedNotes looks again
  notes_ = std::move(found.Index);
  // The scan passed the whole file, so its line total also serves the single run, unless a walk
  // has counted that run in the meantime.
  if (pieces_.size() == 1 && !pieces_[0].Texts && pieces_[0].Lines < 0)
    pieces_[0].Lines = found.Lines;
  if (!counted_) {
    count_ = found.Lines;
    counted_ = true;
  }
}

// The comma expression takes the source's scan result before the first member is copied, so notes_
// and the counts are copied settled. Pieces, anchors and made_ refer to file bytes by offset
// rather than by pointer, so they need no adjusting. The journal is not copied: edits of the copy
// are recorded nowhere until one is set.
TRecordBook::TRecordBook(const TRecordBook &other)
    : bytes_((other.TakeNotesFound(), std::make_unique<TFileBytes>(*other.bytes_))),
      pieces_(other.pieces_), anchors_(other.anchors_), oldestAnchor_(other.oldestAnchor_),
      count_(other.count_), counted_(other.counted_), made_(other.made_), all_(other.all_),
      work_(other.work_), notes_(other.notes_) {}

TRecordBook &TRecordBook::operator=(const TRecordBook &other) {
  if (this != &other) {
    // The copy is built in full first, so an exception while copying leaves this book as it was.
    TRecordBook copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The source gets a fresh TFileBytes, since members use bytes_ without a null check, and Reset
// then makes it an empty book that can be used again.
TRecordBook::TRecordBook(TRecordBook &&other)
    : bytes_((other.TakeNotesFound(), std::exchange(other.bytes_, std::make_unique<TFileBytes>()))),
      pieces_(std::move(other.pieces_)), anchors_(other.anchors_),
      oldestAnchor_(other.oldestAnchor_), count_(other.count_), counted_(other.counted_),
      made_(std::move(other.made_)), all_(std::move(other.all_)), work_(other.work_),
      notes_(std::move(other.notes_)) {
  other.Reset();
}

TRecordBook &TRecordBook::operator=(TRecordBook &&other) {
  if (this != &other) {
    // Both books change their bytes here, so neither may have a thread still reading them.
    TakeNotesFound();
    other.TakeNotesFound();
    // The old bytes go to the other book, whose Clear at the end releases them.
    std::swap(bytes_, other.bytes_);
    pieces_ = std::move(other.pieces_);
    anchors_ = other.anchors_;
    oldestAnchor_ = other.oldestAnchor_;
    count_ = other.count_;
    counted_ = other.counted_;
    made_ = std::move(other.made_);
    all_ = std::move(other.all_);
    work_ = other.work_;
    notes_ = std::move(other.notes_);
    other.Clear();
  }
  return *this;
}

// Forgets the lines and all that was derived from them but leaves bytes_ to the caller: Clear
// releases them, and the move constructor has already replaced them. An empty book counts as
// counted, with 0 lines.
void TRecordBook::Reset() {
  TakeNotesFound();
  pieces_.clear();
  made_.clear();
  all_.reset();
  anchors_ = {};
  count_ = 0;
  counted_ = true;
  work_ = TWork();
  notes_.Clear();
}

// Anchors hold piece numbers and line indexes, which an edit shifts. The made texts stay, since
// their keys are offsets in the file's bytes and an edit never moves those.
void TRecordBook::Changed() {
  anchors_ = {};
  all_.reset();
}

qsizetype TRecordBook::CountPiece(TPiece &piece) const {
  if (piece.Lines < 0)
    piece.Lines = scan::CountLines(bytes_->Data() + piece.Begin, bytes_->Data() + piece.End);
  return piece.Lines;
}

int TRecordBook::Count() const {
  if (!counted_) {
    qsizetype count = 0;
    for (TPiece &piece : pieces_)
      count += piece.Texts ? piece.List.size() : CountPiece(piece);
    count_ = count;
    counted_ = true;
  }
  return static_cast<int>(count_);
}

// Locate passes the slot its walk started from, so a walk going forward moves its own anchor along
// and leaves the others. A walk from the first piece passes -1 and takes the slots in turn: after
// slot 3 comes (3 + 1) % 4 = 0.
TRecordBook::TPlace TRecordBook::Remember(const TPlace &place, qsizetype first, int replace) const {
  if (replace < 0) {
    replace = oldestAnchor_;
    oldestAnchor_ = (oldestAnchor_ + 1) % kAnchors;
  }
  anchors_[static_cast<std::size_t>(replace)] = TAnchor{true, place, first};
  return place;
}

std::optional<TRecordBook::TPlace> TRecordBook::Locate(qsizetype index) const {
  if (index < 0)
    return std::nullopt;
  // Start at the anchor closest in front of index, or at the first piece.
  int from = -1;
  for (int a = 0; a < kAnchors; ++a) {
    const TAnchor &anchor = anchors_[static_cast<std::size_t>(a)];
    if (anchor.Valid && anchor.First + anchor.Place.Line <= index &&
        (from < 0 || anchor.First + anchor.Place.Line >
                         anchors_[static_cast<std::size_t>(from)].First +
                             anchors_[static_cast<std::size_t>(from)].Place.Line))
      from = a;
  }
  std::size_t k = 0;
  qsizetype first = 0; // index of piece k's first line
  if (from >= 0) {
    k = anchors_[static_cast<std::size_t>(from)].Place.Piece;
    first = anchors_[static_cast<std::size_t>(from)].First;
  }
  const char *const data = bytes_->Data();
  for (; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    const qsizetype line = index - first;
    if (piece.Texts) {
      if (line < piece.List.size())
        return Remember(TPlace{k, line, 0}, first, from);
      first += piece.List.size();
      continue;
    }
    // A counted run that ends before the line is stepped over without reading its bytes.
    if (piece.Lines >= 0 && line >= piece.Lines) {
      first += piece.Lines;
      continue;
    }
    // In this run, or the run is not counted yet: walk its lines from its start, or from the
    // anchor when that stands in it.
    qsizetype fromLine = 0;
    qsizetype fromOffset = piece.Begin;
    if (from >= 0 && anchors_[static_cast<std::size_t>(from)].Place.Piece == k) {
      fromLine = anchors_[static_cast<std::size_t>(from)].Place.Line;
      fromOffset = anchors_[static_cast<std::size_t>(from)].Place.Offset;
    }
    const scan::TStop stop = scan::SkipLines(data + fromOffset, data + piece.End, line - fromLine);
    if (stop.Found)
      return Remember(TPlace{k, line, stop.At - data}, first, from);
    piece.Lines = fromLine + stop.Lines;
    first += piece.Lines;
  }
  if (!counted_) { // every piece was passed, so every piece is counted now
    count_ = first;
    counted_ = true;
  }
  return std::nullopt;
}

const QByteArray &TRecordBook::Text(const TPlace &place) const {
  const TPiece &piece = pieces_[place.Piece];
  if (piece.Texts)
    return piece.List.at(place.Line);
  // Texts are made on first request and kept by offset. References to an unordered_map's values
  // survive later insertions, so making other lines' texts does not disturb one handed out before.
  auto it = made_.find(place.Offset);
  if (it == made_.end()) {
    const char *const data = bytes_->Data();
    const char *start = data + place.Offset;
    const scan::TLineEnd end = scan::NextLine(start, data + piece.End);
    it = made_.emplace(place.Offset, QByteArray(start, end.LineEnd - start)).first;
    ++work_.LinesMade;
  }
  return it->second;
}

bool TRecordBook::HasLine(int index) const { return Locate(index).has_value(); }

const QByteArray &TRecordBook::Line(int index) const {
  const std::optional<TPlace> place = Locate(index);
  if (!place)
    RaiseIndexError(index);
  return Text(*place);
}

const QList<QByteArray> &TRecordBook::Lines() const {
  if (!all_) {
    QList<QByteArray> lines;
    lines.reserve(Count());
    const char *const data = bytes_->Data();
    for (const TPiece &piece : pieces_) {
      if (piece.Texts) {
        lines.append(piece.List);
        continue;
      }
      for (const char *p = data + piece.Begin, *end = data + piece.End; p < end;) {
        const scan::TLineEnd line = scan::NextLine(p, end);
        // A text that Line already made is shared here instead of being made and counted a second
        // time.
        const auto it = made_.find(p - data);
        if (it != made_.end()) {
          lines.append(it->second);
        } else {
          lines.append(QByteArray(p, line.LineEnd - p));
          ++work_.LinesMade;
        }
        p = line.Next;
      }
    }
    all_ = std::move(lines);
  }
  return *all_;
}

void TRecordBook::Clear() {
  Reset();
  bytes_->Release();
}

void TRecordBook::SetLines(QList<QByteArray> lines) {
  Clear();
  TNoteScan notes(notes_);
  for (const QByteArray &line : lines)
    notes.ScanLine(line);
  notes.Finish();
  // Taken before the list is moved into its piece, after which it can no longer be asked for its
  // size.
  count_ = lines.size();
  if (!lines.isEmpty()) {
    TPiece piece;
    piece.Texts = true;
    piece.List = std::move(lines);
    pieces_.push_back(std::move(piece));
  }
}

void TRecordBook::InsertLine(int index, const QByteArray &line) {
  // Asking for the line in front accepts the end of the book as a place without counting the whole
  // file. Index 0 is valid even in an empty book.
  if (index < 0 || (index > 0 && !HasLine(index - 1)))
    RaiseIndexError(index);
  InsertAt(index, line);
}

void TRecordBook::InsertAt(qsizetype index, const QByteArray &line) {
  // Must come before the edit: a scan result taken later would replace notes_ and lose the change
  // made to it below.
  TakeNotesFound();
  // Recorded before the pieces change, while index - 1 still names the line above.
  if (journal_) {
    const int at = static_cast<int>(index);
    journal_->push_back({true, at, line, at > 0 ? Line(at - 1) : QByteArray()});
  }
  const std::optional<TPlace> place = Locate(index);
  TPiece texts;
  texts.Texts = true;
  texts.List.append(line);
  if (!place) { // index is Count(): the end of the book
    if (!pieces_.empty() && pieces_.back().Texts)
      pieces_.back().List.append(line);
    else
      pieces_.push_back(std::move(texts));
  } else {
    const std::size_t k = place->Piece;
    TPiece &piece = pieces_[k];
    if (piece.Texts) {
      const qsizetype at = place->Line;
      if (at == 0 || piece.List.size() <= kShortTexts) {
        piece.List.insert(at, line);
      } else {
        // A long piece of texts (a new book's template) is cut where the line goes in, as a
        // run is: lines put in at one place again and again (an import filing a section) then
        // go to the front of a piece of their own instead of moving the rest each time.
        TPiece after;
        after.Texts = true;
        after.List = piece.List.sliced(at);
        // piece refers into pieces_, so it is cut before the insertions, which may move the
        // vector's storage. A line put in at 30 of 100 leaves pieces of 30, 1 and 70 lines.
        piece.List.resize(at);
        const auto next = pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1;
        pieces_.insert(pieces_.insert(next, std::move(texts)) + 1, std::move(after));
      }
    } else if (place->Line == 0) {
      // Joining the texts in front keeps repeated insertions before a run from adding a piece
      // each.
      if (k > 0 && pieces_[k - 1].Texts)
        pieces_[k - 1].List.append(line);
      else
        pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k), std::move(texts));
    } else { // cut the run in front of the line
      TPiece after = piece;
      after.Begin = place->Offset;
      after.Lines = piece.Lines < 0 ? -1 : piece.Lines - place->Line;
      piece.End = place->Offset;
      piece.Lines = place->Line;
      const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1;
      pieces_.insert(pieces_.insert(at, std::move(texts)) + 1, std::move(after));
    }
  }
  if (counted_)
    ++count_;
  Changed();
  notes_.LineInserted(static_cast<int>(index), line);
}

void TRecordBook::DeleteLine(int index) {
  TakeNotesFound();
  // An index outside the book adds no journal entry; the error is raised below, before anything
  // has changed.
  if (journal_ && HasLine(index))
    journal_->push_back({false, index, Line(index), index > 0 ? Line(index - 1) : QByteArray()});
  const std::optional<TPlace> place = Locate(index);
  if (!place)
    RaiseIndexError(index);
  const std::size_t k = place->Piece;
  TPiece &piece = pieces_[k];
  const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(k);
  if (piece.Texts) {
    piece.List.removeAt(place->Line);
    if (piece.List.isEmpty())
      pieces_.erase(at);
  } else { // cut the line out of the run
    const char *const data = bytes_->Data();
    TPiece after = piece;
    after.Begin = scan::NextLine(data + place->Offset, data + piece.End).Next - data;
    after.Lines = piece.Lines < 0 ? -1 : piece.Lines - place->Line - 1;
    piece.End = place->Offset;
    piece.Lines = place->Line;
    const bool keepAfter = after.Begin < after.End;
    // A line from the middle leaves two runs, the first or last line leaves one, and a run's only
    // line takes the piece with it, so no empty piece remains.
    if (piece.Begin < piece.End) {
      if (keepAfter)
        pieces_.insert(at + 1, std::move(after));
    } else if (keepAfter) {
      *at = std::move(after);
    } else {
      pieces_.erase(at);
    }
  }
  if (counted_)
    --count_;
  Changed();
  notes_.LineDeleted(index);
}

void TRecordBook::AppendTemplate() {
  TakeNotesFound();
  const QList<QByteArray> lines = TemplateLines();
  if (!pieces_.empty() && pieces_.back().Texts) {
    pieces_.back().List.append(lines);
  } else {
    TPiece piece;
    piece.Texts = true;
    piece.List = lines;
    pieces_.push_back(std::move(piece));
  }
  if (counted_)
    count_ += lines.size();
  Changed();
  notes_.MarkStale(); // section lines came in
}

const TNoteIndex &TRecordBook::DatedNotes() const {
  TakeNotesFound();
  if (notes_.Stale()) {
    // One scan object goes through all pieces because it carries the section's role along: a run
    // cut in mid-section starts with records whose marker stands in an earlier piece.
    TNoteScan scan(notes_);
    const char *const data = bytes_->Data();
    for (TPiece &piece : pieces_) {
      if (!piece.Texts) {
        // The scan passes every line of the run anyway, so its length is kept for later walks.
        piece.Lines = scan.ScanRun(data + piece.Begin, data + piece.End);
        continue;
      }
      for (const QByteArray &line : piece.List)
        scan.ScanLine(line);
    }
    scan.Finish();
  }
  return notes_;
}

} // namespace kel
