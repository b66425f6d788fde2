// The record book's walks over its lines: the line a marker stands on, where a section ends
// and starts, the record filed after its marker, the line nearest to where one stood, and the
// scan that find runs over every record line. Each passes the runs of the file's bytes without
// making texts of the lines it passes.

#include "book/record_book.h"

#include "book/file_bytes.h"
#include "book/line_scan.h"
#include "book/record_line.h"

#include <cstdlib>

namespace kel {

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

} // namespace kel
