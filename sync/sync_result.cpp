#include "sync/sync_service.h"

namespace kel {

QString TSyncResult::Summary() const {
  QStringList lines;
  const auto add = [&lines](int count, const char *one, const char *many) {
    if (count > 0)
      lines << QString::fromLatin1(count == 1 ? one : many).arg(count);
  };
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
  const bool nothingDone = lines.isEmpty();
  if (StateRebuilt)
    lines << QStringLiteral("Records and cards were paired by their content");
  if (SyncUndone)
    lines << QStringLiteral("The last sync was undone in the book: the server kept its cards");
  if (nothingDone)
    lines.prepend(QStringLiteral("The book and the server already agreed"));
  return lines.join(QLatin1Char('\n'));
}

QString TSyncResult::Reason() const {
  if (!Answer.Error.isEmpty())
    return Answer.Error;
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
