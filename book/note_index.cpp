#include "book/note_index.h"

#include "book/line_scan.h"
#include "book/note_date.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace kel {
namespace {

// A key: the day (days since 1 January of year 1) in the top 22 bits, the minute of the day
// plus one (0 for a day note) in the next 11, the line in the low 31.
constexpr int kLineBits = 31;
constexpr int kMinuteShift = kLineBits;
constexpr int kDayShift = kLineBits + 11;
constexpr quint64 kLineMask = (quint64(1) << kLineBits) - 1;
constexpr qint64 kDays = qint64(1) << 22;
const qint64 kFirstDay = QDate(1, 1, 1).toJulianDay();

quint64 MakeKey(const TNoteWhen &when, qsizetype line) {
  return quint64(when.Day.toJulianDay() - kFirstDay) << kDayShift |
         quint64(when.Minute + 1) << kMinuteShift | (quint64(line) & kLineMask);
}

TDatedNote NoteOf(quint64 key) {
  TDatedNote note;
  note.Day = QDate::fromJulianDay(qint64(key >> kDayShift) + kFirstDay);
  note.Minute = int((key >> kMinuteShift) & 2047) - 1;
  note.Line = int(key & kLineMask);
  return note;
}

int LineOf(quint64 key) { return int(key & kLineMask); }

const char *Star(const char *p, const char *end) {
  return p < end ? static_cast<const char *>(std::memchr(p, '*', std::size_t(end - p))) : nullptr;
}

// The text from p to end as the last field of a short hand-made line: less a closing "#".
QByteArrayView LastField(const char *p, const char *end) {
  QByteArrayView field(p, end - p);
  if (field.endsWith('#'))
    field.chop(1);
  return field;
}

// F1 and F2 of the record line [p, end), read as RecordFieldViews reads them.
void DateFields(const char *p, const char *end, QByteArrayView &f1, QByteArrayView &f2) {
  f1 = f2 = QByteArrayView();
  const char *before0 = Star(p, end);
  const char *before1 = before0 ? Star(before0 + 1, end) : nullptr;
  if (!before1)
    return;
  const char *before2 = Star(before1 + 1, end);
  if (!before2) {
    f1 = LastField(before1 + 1, end);
    return;
  }
  f1 = QByteArrayView(before1 + 1, before2);
  const char *after2 = Star(before2 + 1, end);
  f2 = after2 ? QByteArrayView(before2 + 1, after2) : LastField(before2 + 1, end);
}

// The key of the record line [p, end) at line in a section of role, when it is a dated note.
bool DatedKey(const char *p, const char *end, TSectionRole role, qsizetype line, quint64 &key) {
  if (role == TSectionRole::srAddresses)
    return false;
  QByteArrayView f1, f2;
  DateFields(p, end, f1, f2);
  if (f1.isEmpty() || (role == TSectionRole::srMixed && !LooksLikeNote(f1, f2)))
    return false;
  const TNoteWhen when = NoteWhen(f1, f2);
  if (!when.Dated())
    return false;
  key = MakeKey(when, line);
  return true;
}

// Sorts keys found in book order (their lines rising): a stable radix sort on the day and the
// minute leaves the notes of one day and minute in book order.
void SortKeys(std::vector<quint64> &keys) {
  if (keys.size() < 512) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  constexpr int kDigitBits = 11;
  constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
  std::vector<quint64> sorted(keys.size());
  for (int shift = kMinuteShift; shift < 64; shift += kDigitBits) {
    std::array<std::size_t, kBuckets> starts{};
    for (quint64 key : keys)
      ++starts[(key >> shift) & (kBuckets - 1)];
    if (starts[(keys.front() >> shift) & (kBuckets - 1)] == keys.size())
      continue; // one digit for all: this pass would change nothing
    std::size_t sum = 0;
    for (std::size_t &start : starts)
      sum += std::exchange(start, sum);
    for (quint64 key : keys)
      sorted[starts[(key >> shift) & (kBuckets - 1)]++] = key;
    keys.swap(sorted);
  }
}

} // namespace

std::vector<quint64>::const_iterator TNoteIndex::FirstOn(const QDate &day) const {
  if (!day.isValid())
    return keys_.end();
  const qint64 offset = day.toJulianDay() - kFirstDay;
  if (offset < 0)
    return keys_.begin();
  if (offset >= kDays)
    return keys_.end();
  return std::lower_bound(keys_.begin(), keys_.end(), quint64(offset) << kDayShift);
}

int TNoteIndex::CountOn(const QDate &day) const {
  if (!day.isValid())
    return 0;
  return static_cast<int>(FirstOn(day.addDays(1)) - FirstOn(day));
}

int TNoteIndex::CountBetween(const QDate &from, const QDate &to) const {
  if (!from.isValid() || !to.isValid() || to < from)
    return 0;
  return static_cast<int>(FirstOn(to.addDays(1)) - FirstOn(from));
}

std::vector<TDatedNote> TNoteIndex::Page(const QDate &from, const QDate &to, int n,
                                         int most) const {
  std::vector<TDatedNote> notes;
  const int count = CountBetween(from, to);
  if (n < 0 || n >= count || most <= 0)
    return notes;
  const auto first = FirstOn(from) + n;
  const auto last = first + std::min(most, count - n);
  notes.reserve(std::size_t(last - first));
  for (auto key = first; key != last; ++key)
    notes.push_back(NoteOf(*key));
  return notes;
}

std::vector<TDatedNote> TNoteIndex::Between(const QDate &from, const QDate &to) const {
  return Page(from, to, 0, CountBetween(from, to));
}

TSectionRole TNoteIndex::RoleAt(int index) const {
  const auto after = std::lower_bound(markers_.begin(), markers_.end(), index,
                                      [](const TMarker &m, int line) { return m.Line < line; });
  return after == markers_.begin() ? TSectionRole::srMixed : std::prev(after)->Role;
}

void TNoteIndex::LineInserted(int index, QByteArrayView line) {
  if (stale_)
    return;
  for (quint64 &key : keys_) {
    if (LineOf(key) >= index)
      ++key;
  }
  auto marker = std::lower_bound(markers_.begin(), markers_.end(), index,
                                 [](const TMarker &m, int at) { return m.Line < at; });
  for (auto m = marker; m != markers_.end(); ++m)
    ++m->Line;
  if (line.startsWith('1')) {
    // The records under it may now be of another kind.
    markers_.insert(marker, TMarker{index, SectionRole(line)});
    stale_ = true;
    return;
  }
  quint64 key = 0;
  if (line.startsWith('3') &&
      DatedKey(line.data(), line.data() + line.size(), RoleAt(index), index, key))
    keys_.insert(std::lower_bound(keys_.begin(), keys_.end(), key), key);
}

void TNoteIndex::LineDeleted(int index) {
  if (stale_)
    return;
  auto marker = std::lower_bound(markers_.begin(), markers_.end(), index,
                                 [](const TMarker &m, int at) { return m.Line < at; });
  if (marker != markers_.end() && marker->Line == index) {
    marker = markers_.erase(marker);
    stale_ = true; // the records under it now belong to the section above
  }
  for (auto m = marker; m != markers_.end(); ++m)
    --m->Line;
  const auto gone = std::find_if(keys_.begin(), keys_.end(),
                                 [index](quint64 key) { return LineOf(key) == index; });
  if (gone != keys_.end())
    keys_.erase(gone);
  for (quint64 &key : keys_) {
    if (LineOf(key) > index)
      --key;
  }
}

void TNoteIndex::Clear() {
  keys_.clear();
  markers_.clear();
  stale_ = false;
}

TNoteScan::TNoteScan(TNoteIndex &index) : index_(index) { index_.Clear(); }

void TNoteScan::Marker(QByteArrayView line) {
  role_ = SectionRole(line);
  index_.markers_.push_back(TNoteIndex::TMarker{static_cast<int>(line_), role_});
}

void TNoteScan::Record(const char *p, const char *end) {
  quint64 key = 0;
  if (DatedKey(p, end, role_, line_, key))
    found_.push_back(key);
}

qsizetype TNoteScan::ScanRun(const char *p, const char *end) {
  const qsizetype first = line_;
  while (p < end) {
    if (role_ == TSectionRole::srAddresses) {
      // Address entries are never dated: on to the next section line without a look at them.
      const scan::TStop stop = scan::FindLineStarting(p, end, '1');
      line_ += stop.Lines;
      if (!stop.Found)
        break;
      p = stop.At;
    }
    const scan::TLineEnd ends = scan::NextLine(p, end);
    if (*p == '1')
      Marker(QByteArrayView(p, ends.LineEnd));
    else if (*p == '3')
      Record(p, ends.LineEnd);
    p = ends.Next;
    ++line_;
  }
  return line_ - first;
}

void TNoteScan::ScanLine(QByteArrayView line) {
  if (line.startsWith('1'))
    Marker(line);
  else if (line.startsWith('3'))
    Record(line.data(), line.data() + line.size());
  ++line_;
}

void TNoteScan::Finish() {
  SortKeys(found_);
  index_.keys_ = std::move(found_);
  found_ = {};
  index_.stale_ = false;
}

} // namespace kel
