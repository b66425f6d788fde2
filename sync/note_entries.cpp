/*
 * Picks out of the book the records that take part in the calendar's sync, and files the notes the
 * sync brings. Records under a section marker are taken as notes; those without one must look like
 * a note or have their line in a set of known lines. FrontNoteLines widens the state's lines to
 * that set, by matching records with the state's pairs and with fetched events, and NoteEntries
 * takes the set to build the entries. Nothing is kept between calls, so the set fits only the book
 * and state it was made from.
 */
#include "sync/note_entries.h"

#include "book/note_date.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "sync/ical_note.h"
#include "sync/note_kind.h"
#include "sync/record_match.h"

#include <iterator>

namespace kel {

// Both lines count, so a record is known whether it holds what was agreed or what was sent. Empty
// lines mean the pair has none and are kept out of the set.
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

// Copies the bytes of the line and its fields, so the entry stays good after the scan's own data
// is gone.
TSyncEntry SyncEntryOf(const TScannedLine &line, const TRecordFields &fields) {
  TSyncEntry entry;
  entry.Index = line.Index;
  entry.Line = QByteArray(line.Text.data(), line.Text.size());
  for (std::size_t k = 0; k < fields.size(); ++k)
    entry.Fields[k] = QByteArray(fields[k].constData(), fields[k].size());
  return entry;
}

std::vector<TSyncEntry> NoteEntries(const TRecordBook &book, const QSet<QByteArray> &syncedLines,
                                    bool takeUndated, int &undatedLeft) {
  undatedLeft = 0;
  std::vector<TSyncEntry> entries;
  VisitRecordLines(book, kNoteKind, [&](const TScannedLine &line, const TRecordFields &fields) {
    // The raw array borrows the line's bytes for this one lookup and saves a copy per record; it
    // must not be stored.
    if (line.Marker.isEmpty() && !LooksLikeNote(fields[1], fields[2]) &&
        !syncedLines.contains(QByteArray::fromRawData(line.Text.data(), line.Text.size())))
      return;
    TSyncEntry entry = SyncEntryOf(line, fields);
    // Tested only once the record counts as a note, so an address entry in front of the sections
    // never adds to undatedLeft.
    if (!takeUndated && !CalendarWhen(entry.Fields).Day.isValid()) {
      ++undatedLeft;
      return;
    }
    entries.push_back(std::move(entry));
  });
  return entries;
}

QSet<QByteArray> FrontNoteLines(const TRecordBook &book, const TSyncState &state,
                                const std::function<std::vector<TRecordFields>()> &fetched) {
  QSet<QByteArray> lines = StateLines(state);
  // One walk: the notes NoteEntries takes, and the records in front of the first section that
  // are no notes yet, after them.
  std::vector<TSyncEntry> entries, front;
  VisitRecordLines(book, kNoteKind, [&](const TScannedLine &line, const TRecordFields &fields) {
    const bool maybe = line.Marker.isEmpty() && !LooksLikeNote(fields[1], fields[2]) &&
                       !lines.contains(QByteArray::fromRawData(line.Text.data(), line.Text.size()));
    (maybe ? front : entries).push_back(SyncEntryOf(line, fields));
  });
  if (front.empty())
    return lines;
  // Entries below this index are notes already; those from it on are the doubtful records appended
  // next. The known notes stay in the matching so that they can claim their own pairs before a
  // doubtful record does.
  const std::size_t notes = entries.size();
  std::move(front.begin(), front.end(), std::back_inserter(entries));
  // Keeps a reference to entries, so the vector must be complete by now and stay unchanged while
  // records is used.
  TBookRecords records(NoteKind(), entries);
  std::vector<QByteArray> agreed;
  for (const TSyncPair &pair : state.Pairs)
    agreed.push_back(pair.Line);
  // The matches returned are not needed: a claim left in records is enough to show that a record
  // stands for some pair.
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

// Returns the lines in the order filed, last note first: A, B and C come back as C, B, A. Refused
// notes have no line, so the result cannot be paired with notes by index.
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
