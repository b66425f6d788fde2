#pragma once
// The book's notes as the calendar's sync takes them, and the filing of the notes it brings.
// Notes stand in the note sections ("1a1" to "1z1") and, for titles that begin with no Latin
// letter, in front of the first section, where address entries stand too: there a record is a
// note when it holds a date and a time (the rule Find uses), or when the calendar's last sync
// filed or sent it as one (its line is among the state's), so that a day note or an undated
// one filed there stays a note for both syncs.

#include "book/record_book.h"
#include "sync/sync_rules.h"

#include <QByteArray>
#include <QSet>

#include <functional>

#include <vector>

namespace kel {

// The record lines a state holds as agreed or sent: the records its sync took part in.
QSet<QByteArray> StateLines(const TSyncState &state);

// The record lines in front of the first section that are notes though they hold no date and
// time: the lines the calendar's state holds, the records that stand for such lines edited since
// (paired as the sync rules pair records, so a day note edited there stays a note), and records
// that hold what an event of the server holds (fetched() gives the notes of the events fetched:
// a state lost pairs them by their content rather than taking them for address entries). With
// the state's lines, the syncedLines of NoteEntries and the notes the card sync leaves out.
QSet<QByteArray> FrontNoteLines(const TRecordBook &book, const TSyncState &state,
                                const std::function<std::vector<TRecordFields>()> &fetched);

// A record a scan met, as the sync takes it.
TSyncEntry SyncEntryOf(const TScannedLine &line, const TRecordFields &fields);

// The notes of the book in book order. With takeUndated false (a calendar of events only), the
// undated notes are left out and counted in undatedLeft.
std::vector<TSyncEntry> NoteEntries(const TRecordBook &book, const QSet<QByteArray> &syncedLines,
                                    bool takeUndated, int &undatedLeft);

// Files the notes (fields as the note kind gives them) as Add files notes: each in its
// section, in front of the notes it held. Returns the record lines filed.
std::vector<QByteArray> FileNotes(TRecordBook &book, const std::vector<TRecordFields> &notes);

} // namespace kel
