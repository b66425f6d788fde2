// The record book's line index: the pieces the book is made of (runs of the loaded file's bytes
// and pieces of texts), the anchors that let a walk go on from a line found before, and the
// operations that find, read, insert and delete lines on them.

#include "book/record_book.h"

#include "book/file_bytes.h"
#include "book/line_scan.h"
#include "book/record_line.h"
#include "core/raised_error.h"

#include <cstdlib>
#include <utility>

namespace kel {
namespace {

[[noreturn]] void RaiseIndexError(qsizetype index) {
  RaiseError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

TRecordBook::TRecordBook() : bytes_(std::make_unique<TFileBytes>()) {}

TRecordBook::~TRecordBook() = default;

TRecordBook::TRecordBook(const TRecordBook &other)
    : bytes_(std::make_unique<TFileBytes>(*other.bytes_)), pieces_(other.pieces_),
      anchors_(other.anchors_), oldestAnchor_(other.oldestAnchor_), count_(other.count_),
      counted_(other.counted_), made_(other.made_), all_(other.all_), work_(other.work_) {}

TRecordBook &TRecordBook::operator=(const TRecordBook &other) {
  if (this != &other) {
    TRecordBook copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TRecordBook::TRecordBook(TRecordBook &&other)
    : bytes_(std::exchange(other.bytes_, std::make_unique<TFileBytes>())),
      pieces_(std::move(other.pieces_)), anchors_(other.anchors_),
      oldestAnchor_(other.oldestAnchor_), count_(other.count_), counted_(other.counted_),
      made_(std::move(other.made_)), all_(std::move(other.all_)), work_(other.work_) {
  other.Reset();
}

TRecordBook &TRecordBook::operator=(TRecordBook &&other) {
  if (this != &other) {
    std::swap(bytes_, other.bytes_);
    pieces_ = std::move(other.pieces_);
    anchors_ = other.anchors_;
    oldestAnchor_ = other.oldestAnchor_;
    count_ = other.count_;
    counted_ = other.counted_;
    made_ = std::move(other.made_);
    all_ = std::move(other.all_);
    work_ = other.work_;
    other.Clear();
  }
  return *this;
}

void TRecordBook::Reset() {
  pieces_.clear();
  made_.clear();
  all_.reset();
  anchors_ = {};
  count_ = 0;
  counted_ = true;
  work_ = TWork();
}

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
  count_ = lines.size();
  if (!lines.isEmpty()) {
    TPiece piece;
    piece.Texts = true;
    piece.List = std::move(lines);
    pieces_.push_back(std::move(piece));
  }
}

int TRecordBook::FindLine(const QByteArray &text) const {
  const char *const data = bytes_->Data();
  qsizetype first = 0;
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    if (piece.Texts) {
      for (qsizetype i = 0; i < piece.List.size(); ++i) {
        if (scan::EqualFolded(piece.List.at(i), text)) {
          Remember(TPlace{k, i, 0}, first);
          return static_cast<int>(first + i);
        }
      }
      first += piece.List.size();
      continue;
    }
    const scan::TStop stop = scan::FindLine(data + piece.Begin, data + piece.End, text);
    if (stop.Found) {
      Remember(TPlace{k, stop.Lines, stop.At - data}, first);
      return static_cast<int>(first + stop.Lines);
    }
    piece.Lines = stop.Lines;
    first += stop.Lines;
  }
  return -1;
}

int TRecordBook::SectionEnd(int from) const {
  if (from < 0)
    RaiseIndexError(from);
  const std::optional<TPlace> place = Locate(from);
  if (!place)
    return Count();
  const char *const data = bytes_->Data();
  qsizetype first = 0; // index of the first line of piece k
  for (const TAnchor &anchor : anchors_) {
    if (anchor.Valid && anchor.Place.Piece == place->Piece)
      first = anchor.First; // Locate left an anchor at place
  }
  for (std::size_t k = place->Piece; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    const bool start = k == place->Piece;
    const qsizetype fromLine = start ? place->Line : 0;
    if (piece.Texts) {
      for (qsizetype i = fromLine; i < piece.List.size(); ++i) {
        if (IsMarkerLine(piece.List.at(i))) {
          Remember(TPlace{k, i, 0}, first);
          return static_cast<int>(first + i);
        }
      }
      first += piece.List.size();
      continue;
    }
    const qsizetype fromOffset = start ? place->Offset : piece.Begin;
    const scan::TStop stop = scan::FindLineStarting(data + fromOffset, data + piece.End, '1');
    if (stop.Found) {
      const qsizetype line = fromLine + stop.Lines;
      Remember(TPlace{k, line, stop.At - data}, first);
      return static_cast<int>(first + line);
    }
    piece.Lines = fromLine + stop.Lines;
    first += piece.Lines;
  }
  count_ = first; // every piece was passed
  counted_ = true;
  return static_cast<int>(first);
}

int TRecordBook::InsertRecord(const QByteArray &key, const QByteArray &recordLine) {
  const int index = FindLine(key) + 1;
  InsertAt(index, recordLine);
  return index;
}

int TRecordBook::InsertRecord(const TSectionKey &key, const QByteArray &recordLine) {
  Q_ASSERT(!key.Refused());
  const int index = SectionStart(key);
  InsertAt(index, recordLine);
  return index;
}

int TRecordBook::SectionStart(const TSectionKey &key) const {
  return key.Place == TFilingPlace::fpSection ? FindLine(key.Marker) + 1 : 0;
}

void TRecordBook::InsertLine(int index, const QByteArray &line) {
  if (index < 0 || (index > 0 && !HasLine(index - 1)))
    RaiseIndexError(index);
  InsertAt(index, line);
}

int TRecordBook::FindLineNear(const QByteArray &text, int index) const {
  if (index >= 0 && HasLine(index) && Line(index) == text)
    return index;
  // A walk over every line, comparing bytes without making texts of the lines.
  const char *const data = bytes_->Data();
  qsizetype line = 0;
  qsizetype nearest = -1;
  const auto consider = [&](qsizetype at) {
    if (nearest < 0 || std::abs(at - index) < std::abs(nearest - index))
      nearest = at;
  };
  for (const TPiece &piece : pieces_) {
    if (piece.Texts) {
      for (const QByteArray &listed : piece.List) {
        if (listed == text)
          consider(line);
        ++line;
      }
      continue;
    }
    const char *const end = data + piece.End;
    for (const char *p = data + piece.Begin; p < end; ++line) {
      const scan::TLineEnd found = scan::NextLine(p, end);
      if (QByteArrayView(p, found.LineEnd - p) == QByteArrayView(text))
        consider(line);
      p = found.Next;
    }
  }
  return static_cast<int>(nearest);
}

void TRecordBook::InsertAt(qsizetype index, const QByteArray &line) {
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
        piece.List.resize(at);
        const auto next = pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1;
        pieces_.insert(pieces_.insert(next, std::move(texts)) + 1, std::move(after));
      }
    } else if (place->Line == 0) {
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
}

void TRecordBook::DeleteLine(int index) {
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
}

void TRecordBook::ScanLines(const TLineProbe &probe,
                            const std::function<bool(const TScannedLine &line)> &visit) const {
  const char *const data = bytes_->Data();
  QByteArrayView marker;
  qsizetype first = 0; // the index of the piece's first line
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    if (piece.Texts) {
      for (qsizetype n = 0; n < piece.List.size(); ++n) {
        const QByteArray &line = piece.List.at(n);
        if (IsMarkerLine(line))
          marker = line;
        else if (IsRecordLine(line) && !visit({static_cast<int>(first + n), line, marker}))
          return;
      }
      first += piece.List.size();
      continue;
    }
    const char *const begin = data + piece.Begin;
    const char *const end = data + piece.End;
    const char *cursor = begin; // a line start: the lines in front of it are passed
    qsizetype index = first;    // the index of the line at cursor
    // Passes the lines from cursor up to the line start `to`, keeping the last marker met.
    const auto passTo = [&](const char *to) {
      while (cursor < to) {
        const scan::TStop stop = scan::FindLineStarting(cursor, to, '1');
        index += stop.Lines;
        if (!stop.Found) {
          cursor = to;
          return;
        }
        const scan::TLineEnd ends = scan::NextLine(stop.At, end);
        marker = QByteArrayView(stop.At, ends.LineEnd);
        cursor = ends.Next;
        ++index;
      }
    };
    for (const char *p = begin; p < end;) {
      const char *const at = probe.Next(p, end);
      if (at == end)
        break;
      if (!probe.Worth(at, begin, end)) {
        p = at + 1;
        continue;
      }
      const char *start = at;
      while (start > cursor && start[-1] != '\n' && start[-1] != '\r')
        --start;
      passTo(start);
      const scan::TLineEnd ends = scan::NextLine(start, end);
      const QByteArrayView line(start, ends.LineEnd);
      if (line.startsWith('1'))
        marker = line;
      else if (line.startsWith('3') && !visit({static_cast<int>(index), line, marker}))
        return;
      cursor = ends.Next;
      ++index;
      p = cursor;
    }
    if (k + 1 == pieces_.size())
      return;
    // The pieces behind need the lines' count and the last marker of this one.
    passTo(end);
    piece.Lines = index - first;
    first = index;
  }
}

void TRecordBook::AppendTemplate() {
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
}

} // namespace kel
