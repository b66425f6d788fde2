#pragma once
// The sync as the window and the command line reach it. The sync's network and keyring code is
// a module of its own, loaded the first time a sync or a discovery runs, so that a start of the
// program loads neither (nor what they stand on: Qt Network, the secret store's D-Bus stack).
// What stays in the program is on Qt Core alone: the types of this header, the account files of
// sync_state.h, the texts of a result, and the choice of a collection.

#include "book/answer.h"
#include "sync/dav_collection.h"
#include "sync/dav_error.h"
#include "sync/sync_rules.h"
#include "sync/sync_state.h"

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <vector>

namespace kel {

class TBookSession;

struct TSyncCallbacks {
  std::function<bool()> Cancelled; // polled; true stops
  std::function<void(const QString &what, qint64 done, qint64 total)> Progress; // optional
  int IdleTimeoutMs = 0; // a request's limit of silence; 0: the client's own (60 s)
};

// What the sync of the notes with the account's calendar did (counts of notes and events).
struct TNoteSyncResult : TSyncTally {
  bool Ran = false;    // a calendar is chosen and its sync was planned
  int NotMade = 0;     // server changes refused because the event changed meanwhile
  int UndatedKept = 0; // undated notes kept on this machine: the calendar takes events only
  bool StateRebuilt = false;
  bool SyncUndone = false;
  // One line per kind of thing done; empty when nothing was.
  QStringList Lines() const;
};

// What a sync did, for the closing notice and the command line's exit code. Its own counts are
// those of the address entries and cards; Notes those of the notes and the calendar.
struct TSyncResult : TSyncTally {
  TDavError Error;           // the sync stopped here (dfCancelled when the user stopped it)
  TAnswer Answer;            // the book's change cycle: a busy question, a notice of its save, the
                             // raised error of the book or its files
  int NotMade = 0;           // server changes refused because the card changed meanwhile
  bool StateRebuilt = false; // the state was damaged: paired by content
  bool SyncUndone = false;   // the book was put back to before the last sync: synced from the
                             // state before it
  TNoteSyncResult Notes;
  bool Ok() const { return !Error && Answer.Error.isEmpty() && !Answer.Question; }
  // One line per kind of thing done, for the closing notice and the command line.
  QString Summary() const;
  // The one-line reason of a failed sync.
  QString Reason() const;
};

enum class TSecretRead { srFound, srNone, srNoStore };

// The collection among found that the user named: a display name or a URL (absolute, or a
// path or last path segment of one); with none named, the only one. Empty when none matches or
// several are left, with why set.
QUrl PickCollection(const std::vector<TDavCollection> &found, const QString &named, QString &why);

// The key of an account's password in the secret store: "<user>@<collection URL>", or the
// server's URL before a collection is chosen.
QString SecretKey(const TSyncAccount &account);

// What the sync module offers (sync_engine.h and the system's secret store behind it).
class TSyncService {
public:
  virtual ~TSyncService() = default;
  // Discovery for a first sync: the address books of the account's user at its server URL.
  virtual std::vector<TDavCollection> FindAddressBooks(const TSyncAccount &account,
                                                       const QString &password, TDavError &error,
                                                       const TSyncCallbacks &callbacks) = 0;
  // Discovery of the calendars (of events or journals) of the account's user at its server URL,
  // each with the components it takes.
  virtual std::vector<TDavCollection> FindCalendars(const TSyncAccount &account,
                                                    const QString &password, TDavError &error,
                                                    const TSyncCallbacks &callbacks) = 0;
  // Syncs the session's book with the account's collection and, when the account has a
  // calendar, its notes with the calendar, as one change of the book (one undo step); retry is
  // the step behind "try again" when another copy holds the book.
  virtual TSyncResult SyncBook(TBookSession &session, const TSyncAccount &account,
                               const QString &password, const TSyncCallbacks &callbacks,
                               std::function<TAnswer()> retry) = 0;
  // Whether host names this machine (plain HTTP to it sends no password over a network).
  virtual bool IsLoopbackHost(const QString &host) = 0;
  // The password kept under key: srNone when the store has none, srNoStore when there is no
  // store or it failed.
  virtual TSecretRead ReadSecret(const QString &key, QString &password) = 0;
  // Keeps the password under key; false when the store could not.
  virtual bool WriteSecret(const QString &key, const QString &password) = 0;
  // Whether a secret store answers at all.
  virtual bool SecretStoreAvailable() = 0;
};

// The sync module, loaded on the first call (and kept); null when it cannot be loaded, with why
// set to a line for users. The module is looked for where KELVADORE_SYNC_MODULE names it, then
// beside the program, then where the program is installed to find it.
TSyncService *SyncService(QString *why = nullptr);

} // namespace kel

#define KEL_SYNC_SERVICE_IID "org.kelvadore.Kelvadore.SyncService/2"
Q_DECLARE_INTERFACE(kel::TSyncService, KEL_SYNC_SERVICE_IID)
