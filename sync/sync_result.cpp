/*
 * Turns the counts and flags of a finished sync into text for the user. Cards and notes pass their
 * counts through the same small helper, which leaves out zeros, so the lines tell only what
 * happened. The summary puts the note lines after those of the cards and opens with a line of its
 * own when neither half changed anything. The reason of a failure is built separately, from the
 * errors and the open question.
 */
#include "sync/sync_service.h"

namespace kel {
namespace {

// Adds "count thing(s)" to lines when count is not 0.
struct TLines {
  // A reference to the caller's list, which must outlive the helper; this is also why the const
  // call operator can append to it.
  QStringList &Lines;
  void operator()(int count, const char *one, const char *many) const {
    if (count > 0)
      Lines << QString::fromLatin1(count == 1 ? one : many).arg(count);
  }
};

} // namespace

QStringList TNoteSyncResult::Lines() const {
  QStringList lines;
  const TLines add{lines};
  add(Fetched, "%1 note fetched from the calendar", "%1 notes fetched from the calendar");
  add(Sent, "%1 note sent to the calendar", "%1 notes sent to the calendar");
  add(ChangedHere, "%1 note changed from its event", "%1 notes changed from their events");
  add(ChangedThere, "%1 event changed from its note", "%1 events changed from their notes");
  add(DeletedHere, "%1 note deleted (its event was deleted)",
      "%1 notes deleted (their events were deleted)");
  add(DeletedThere, "%1 event deleted (its note was deleted)",
      "%1 events deleted (their notes were deleted)");
  add(KeptTwice, "%1 note changed on both sides: both versions kept",
      "%1 notes changed on both sides: both versions kept");
  add(NotMade, "%1 event changed on the server during the sync: left for the next sync",
      "%1 events changed on the server during the sync: left for the next sync");
  // Unreadable holds one reason per item, not a count, so its size is what gets counted; the
  // reasons themselves do not appear in these lines.
  add(static_cast<int>(Unreadable.size()), "%1 event could not be read and was left alone",
      "%1 events could not be read and were left alone");
  add(UndatedKept, "%1 undated note kept on this machine: the calendar takes events only",
      "%1 undated notes kept on this machine: the calendar takes events only");
  add(LongerThere,
      "%1 event has more text lines than a note holds: the lines beyond six stay on the server",
      "%1 events have more text lines than a note holds: the lines beyond six stay on the "
      "server");
  if (StateRebuilt)
    lines << QStringLiteral("Notes and events were paired by their content");
  if (SyncUndone)
    lines << QStringLiteral("The last sync was undone in the book: the calendar kept its events");
  return lines;
}

QString TSyncResult::Summary() const {
  QStringList lines;
  const TLines add{lines};
  add(Fetched, "%1 card fetched from the server", "%1 cards fetched from the server");
  add(Sent, "%1 record sent to the server", "%1 records sent to the server");
  add(ChangedHere, "%1 record changed from its card", "%1 records changed from their cards");
  add(ChangedThere, "%1 card changed from its record", "%1 cards changed from their records");
  add(DeletedHere, "%1 record deleted (its card was deleted)",
      "%1 records deleted (their cards were deleted)");
  add(DeletedThere, "%1 card deleted (its record was deleted)",
      "%1 cards deleted (their records were deleted)");
  add(KeptTwice, "%1 record changed on both sides: both versions kept",
      "%1 records changed on both sides: both versions kept");
  add(NotMade, "%1 card changed on the server during the sync: left for the next sync",
      "%1 cards changed on the server during the sync: left for the next sync");
  add(static_cast<int>(Unreadable.size()), "%1 card could not be read and was left alone",
      "%1 cards could not be read and were left alone");
  // Fetched now but appended only further down, so that the emptiness test below sees the lines of
  // the cards alone.
  const QStringList notes = Notes.Lines();
  // The comparison binds tighter than the &&, so this reads: no card lines, and the note counts
  // add up to 0. UndatedKept and LongerThere are left out of the sum because they report a
  // standing condition, not work done: with 3 undated notes and nothing else, the summary says
  // both sides agreed and then names the 3 notes.
  const bool nothingDone = lines.isEmpty() && Notes.Fetched + Notes.Sent + Notes.ChangedHere +
                                                      Notes.ChangedThere + Notes.DeletedHere +
                                                      Notes.DeletedThere + Notes.KeptTwice +
                                                      Notes.NotMade + Notes.Unreadable.size() ==
                                                  0;
  if (StateRebuilt)
    lines << QStringLiteral("Records and cards were paired by their content");
  if (SyncUndone)
    lines << QStringLiteral("The last sync was undone in the book: the server kept its cards");
  lines << notes;
  // Prepended, so it stays the first line even when notices about pairing or an undone sync are
  // already in the list.
  if (nothingDone)
    lines.prepend(QStringLiteral("The book and the server already agreed"));
  return lines.join(QLatin1Char('\n'));
}

// The first cause that applies wins: the book's error, then the sync's error, then the busy
// question. A result whose Ok() holds reaches the end and gives an empty string.
QString TSyncResult::Reason() const {
  if (!Answer.Error.isEmpty())
    return Answer.Error;
  // With 12 cards fetched the bracket begins "12 cards fetched"; with 1 it begins "the card
  // fetched". Both texts go into a single arg call, so a percent sign in the error message is not
  // taken for a place marker.
  if (Error && Fetched > 0)
    return QStringLiteral("%1 (%2 fetched before that filed; the next sync fetches the rest)")
        .arg(Error.Message,
             Fetched == 1 ? QStringLiteral("the card") : QStringLiteral("%1 cards").arg(Fetched));
  if (Error)
    return Error.Message;
  if (Answer.Question)
    return QStringLiteral("The book is in use by another copy of the program");
  return QString();
}

} // namespace kel
