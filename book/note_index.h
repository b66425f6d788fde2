#pragma once
// The book's dated notes (note_date.h tells when a note is dated): which days hold notes, and the
// notes of a stretch of days in date and time order. The record book finds them in one pass over
// the bytes its load read (the file is read once), reading only the lines of note sections (and
// the records of places where address entries and notes mix), without a copy of a note's text,
// and keeps them right through every line it puts in or takes out.
//
// A note is kept as one 64-bit key: its day, its minute and its line, in that order of weight, so
// the sorted keys are the notes in the order every list shows them.

#include "book/record_line.h"

#include <QByteArrayView>
#include <QDate>
#include <QtGlobal>

#include <vector>

namespace kel {

struct TDatedNote {
  QDate Day;
  int Minute = -1; // minute of the day 1..1439; -1 for a day note
  int Line = 0;    // the note's line index in the book as it stands now
  bool operator==(const TDatedNote &) const = default;
};

class TNoteIndex {
public:
  // How many dated notes the book holds.
  int Count() const { return static_cast<int>(keys_.size()); }
  // How many notes are dated on day.
  int CountOn(const QDate &day) const;
  // The notes dated from `from` to `to`, both included: by date, on one date the day notes
  // first, then by time, then in book order.
  std::vector<TDatedNote> Between(const QDate &from, const QDate &to) const;
  // How many notes Between(from, to) would give.
  int CountBetween(const QDate &from, const QDate &to) const;
  // The same notes from the n-th on (0 the first), at most `most` of them: a page of a list.
  std::vector<TDatedNote> Page(const QDate &from, const QDate &to, int n, int most) const;

  bool operator==(const TNoteIndex &other) const { return keys_ == other.keys_; }

  // The record book keeps the index with these. A line was put in at index (the lines from
  // there on moved down by one) or taken out of it (the lines behind moved up). A section line
  // put in or taken out changes what the records under it are: the index is then stale until
  // the book scans its lines again.
  void LineInserted(int index, QByteArrayView line);
  void LineDeleted(int index);
  bool Stale() const { return stale_; }
  void MarkStale() { stale_ = true; }
  void Clear();

private:
  friend class TNoteScan;
  struct TMarker {
    int Line = 0;
    TSectionRole Role = TSectionRole::srMixed;
  };
  // The role of the section a record at line index stands in.
  TSectionRole RoleAt(int index) const;
  std::vector<quint64>::const_iterator FirstOn(const QDate &day) const;

  std::vector<quint64> keys_;    // sorted
  std::vector<TMarker> markers_; // the section lines, in book order
  bool stale_ = false;
};

// Finds the dated notes in the book's lines, read in book order, into an index: runs of a
// file's bytes (whole lines) and single lines. Finish sorts what was found into the index.
class TNoteScan {
public:
  explicit TNoteScan(TNoteIndex &index);
  // The whole lines of [p, end), which ends at a line end or at the end of the file's bytes;
  // returns the number of lines passed.
  qsizetype ScanRun(const char *p, const char *end);
  void ScanLine(QByteArrayView line);
  void Finish();
  // Lines passed so far.
  qsizetype Lines() const { return line_; }

private:
  // A record line at line_ in a section of role_.
  void Record(const char *p, const char *end);
  void Marker(QByteArrayView line);

  TNoteIndex &index_;
  std::vector<quint64> found_; // in book order
  TSectionRole role_ = TSectionRole::srMixed;
  qsizetype line_ = 0;
};

} // namespace kel
