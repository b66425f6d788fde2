#include "sync/note_entries.h"

#include "book/note_date.h"
#include "book/record_line.h"
#include "sync/ical_note.h"
#include "sync/note_kind.h"
#include "sync/record_match.h"

#include <algorithm>

namespace kel {
namespace {

class TEveryLine : public TLineProbe {
public:
  const char *Next(const char *p, const char *) const override { return p; }
  bool Worth(const char *, const char *, const char *) const override { return true; }
};

} // namespace

QSet<QByteArray> StateLines(const TSyncState &state) {
  QSet<QByteArray> lines;
  for (const TSyncPair &pair : state.Pairs) {
    if (!pair.Line.isEmpty())
      lines.insert(pair.Line);
    if (!pair.SentLine.isEmpty())
      lines.insert(pair.SentLine);
  }
  return lines;
}

std::vector<TSyncEntry> NoteEntries(const TRecordBook &book, const QSet<QByteArray> &syncedLines,
                                    bool takeUndated, int &undatedLeft) {
  undatedLeft = 0;
  // The lines of the note sections whose markers FindLine finds, as [start, end) ranges.
  std::vector<std::pair<int, int>> sections;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const int marker = book.FindLine(SectionKey(kNoteKind, QByteArray(1, letter)).Marker);
    if (marker >= 0)
      sections.emplace_back(marker + 1, book.SectionEnd(marker + 1));
  }
  std::sort(sections.begin(), sections.end());
  std::size_t next = 0; // the first section that does not end before the line
  std::vector<TSyncEntry> entries;
  book.ScanLines(TEveryLine(), [&](const TScannedLine &line) {
    while (next < sections.size() && sections[next].second <= line.Index)
      ++next;
    const std::array<QByteArrayView, kFieldCount> views = RecordFieldViews(line.Text);
    const QByteArray text(line.Text.data(), line.Text.size());
    if (line.Marker.isEmpty()) {
      if (!LooksLikeNote(views[1], views[2]) && !syncedLines.contains(text))
        return true;
    } else if (!(next < sections.size() && sections[next].first <= line.Index)) {
      return true;
    }
    TSyncEntry entry;
    entry.Index = line.Index;
    entry.Line = text;
    for (std::size_t k = 0; k < entry.Fields.size(); ++k)
      entry.Fields[k] = views[k].toByteArray();
    if (!takeUndated && !CalendarWhen(entry.Fields).Day.isValid()) {
      ++undatedLeft;
      return true;
    }
    entries.push_back(std::move(entry));
    return true;
  });
  return entries;
}

QSet<QByteArray> FrontNoteLines(const TRecordBook &book, const TSyncState &state,
                                const std::function<std::vector<TRecordFields>()> &fetched) {
  QSet<QByteArray> lines = StateLines(state);
  int undated = 0;
  std::vector<TSyncEntry> entries = NoteEntries(book, lines, true, undated);
  const std::size_t notes = entries.size();
  // Then the records in front of the first section that are no notes yet.
  book.ScanLines(TEveryLine(), [&](const TScannedLine &line) {
    const std::array<QByteArrayView, kFieldCount> views = RecordFieldViews(line.Text);
    const QByteArray text(line.Text.data(), line.Text.size());
    if (!line.Marker.isEmpty() || LooksLikeNote(views[1], views[2]) || lines.contains(text))
      return true;
    TSyncEntry entry;
    entry.Index = line.Index;
    entry.Line = text;
    for (std::size_t k = 0; k < entry.Fields.size(); ++k)
      entry.Fields[k] = views[k].toByteArray();
    entries.push_back(std::move(entry));
    return true;
  });
  if (entries.size() == notes)
    return lines;
  TBookRecords records(NoteKind(), entries);
  std::vector<QByteArray> agreed;
  for (const TSyncPair &pair : state.Pairs)
    agreed.push_back(pair.Line);
  MatchRecords(NoteKind(), agreed, records);
  QHash<QByteArray, std::vector<TRecordFields>> byTitle;
  for (TRecordFields &note : fetched())
    byTitle[note[0]].push_back(std::move(note));
  for (std::size_t i = notes; i < entries.size(); ++i) {
    const int record = static_cast<int>(i);
    bool note = records.Claimed(record);
    for (const TRecordFields &event : byTitle.value(records.Filed(record)[0]))
      note = note || NoteKind().SameEntry(records.Filed(record), event);
    if (note)
      lines.insert(entries[i].Line);
  }
  return lines;
}

std::vector<QByteArray> FileNotes(TRecordBook &book, const std::vector<TRecordFields> &notes) {
  std::vector<QByteArray> filed;
  // From the last to the first, each in front of its section's notes: the section ends up
  // listing them in their order here.
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    const TSectionKey key = SectionKey(kNoteKind, (*it)[0]);
    if (key.Refused())
      continue; // the kind gives no note without a title
    QByteArray line = MakeRecordLine(*it);
    book.InsertRecord(key, line);
    filed.push_back(std::move(line));
  }
  return filed;
}

} // namespace kel
