#pragma once
// A sync of the book's address entries with the CardDAV collection of the book's account, for
// the window and the command line alike (all they call of sync/, with the account files of
// sync_state.h): the account set up by discovery, then syncs, each one change cycle of the book
// under its lock and, when the book changes, one undo step.
//
// Order of work, so that a sync cut off anywhere loses and doubles nothing: the server's cards
// are listed (sync-collection from the last token, else PROPFIND), the changed ones fetched by
// multiget, the plan made (sync_rules.h), the book changed and saved, the state written with
// every server change marked as sent, then the changes made on the server, the state written
// again as they are confirmed (every second, or less often as the state grows: never more than
// a tenth of the time) and at the end. A sync cut off while fetching (a failure, a cancel) still
// files the cards fetched until then and records them in the state, with the token from before
// and no server change made: the next sync lists again and fetches only what is missing.

#include "book/answer.h"
#include "sync/dav_discovery.h"
#include "sync/dav_error.h"
#include "sync/sync_rules.h"
#include "sync/sync_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kel {

class TBookSession;

struct TSyncCallbacks {
  std::function<bool()> Cancelled; // polled; true stops
  std::function<void(const QString &what, qint64 done, qint64 total)> Progress; // optional
  int IdleTimeoutMs = 0; // a request's limit of silence; 0: the client's own (60 s)
};

// What a sync did, for the closing notice and the command line's exit code.
struct TSyncResult : TSyncTally {
  TDavError Error;           // the sync stopped here (dfCancelled when the user stopped it)
  TAnswer Answer;            // the book's change cycle: a busy question, a notice of its save, the
                             // raised error of the book or its files
  int NotMade = 0;           // server changes refused because the card changed meanwhile
  bool StateRebuilt = false; // the state was damaged: paired by content
  bool SyncUndone = false;   // the book was put back to before the last sync: synced from the
                             // state before it
  bool Ok() const { return !Error && Answer.Error.isEmpty() && !Answer.Question; }
  // One line per kind of thing done, for the closing notice and the command line.
  QString Summary() const;
  // The one-line reason of a failed sync.
  QString Reason() const;
};

// Discovery for a first sync: the address books of the account's user at its server URL (its
// collection not yet set).
std::vector<TDavCollection> FindAddressBooks(const TSyncAccount &account, const QString &password,
                                             TDavError &error,
                                             const TSyncCallbacks &callbacks = {});

// The collection among found that the user named: a display name or a URL (absolute, or a
// path or last path segment of one); with none named, the only one. Empty when none matches or
// several are left, with why set.
QUrl PickCollection(const std::vector<TDavCollection> &found, const QString &named, QString &why);

// Syncs the session's book with the account's collection. retry is the step behind "try again"
// when another copy holds the book.
TSyncResult SyncBook(TBookSession &session, const TSyncAccount &account, const QString &password,
                     const TSyncCallbacks &callbacks, std::function<TAnswer()> retry = {});

} // namespace kel
