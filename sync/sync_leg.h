#pragma once
// One collection's part of a sync (the address book's cards, the calendar's events): its state,
// the server's items listed and fetched, the plan of the sync rules, and after the book is saved
// the state written and the server changes made. A sync runs one leg per collection inside one
// change cycle of the book (sync_engine.h), so that it is one undo step whatever it touched.

#include "sync/dav_client.h"
#include "sync/item_kind.h"
#include "sync/sync_rules.h"
#include "sync/sync_service.h"
#include "sync/sync_state.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace kel {

// What a leg says while it works, for the progress dialog.
struct TLegTexts {
  QString Listing;  // "Listing the address book"
  QString Fetching; // "Fetching cards"
};

// The client's account: the book's, with the password.
TDavAccount DavAccountOf(const TSyncAccount &account, const QString &password);
// The callbacks' cancel and limit of silence, given to the client.
void Configure(TDavClient &client, const TSyncCallbacks &callbacks);

class TSyncLeg {
public:
  // account: its Collection is the leg's collection, and names its state file beside bookPath.
  TSyncLeg(const TSyncAccount &account, const QString &password, const TDavProtocol &protocol,
           const TItemKind &kind, const TSyncCallbacks &callbacks, TLegTexts texts,
           const QString &bookPath);

  // Reads the state (or the state from before an undone sync: bookHash gives the book's hash
  // when asked, bookSize its size), lists the server's items and fetches those needed. False
  // when the leg stopped (Error set) with nothing to plan; a fetch cut off with items fetched
  // returns true, and the leg plans those alone.
  bool Gather(qint64 bookSize, const std::function<const QByteArray &()> &bookHash);
  // The state the leg started from (its pairs' lines tell the records it synced before).
  const TSyncState &OldState() const { return old_; }
  // The server's items once gathered (their texts where fetched), until the plan is made.
  const TServerItems &Items() const { return items_; }
  // The plan for the book's records of the leg's kind, once gathered.
  TSyncPlan &Plan(const std::vector<TSyncEntry> &entries);
  bool Planned() const { return planned_; }
  TSyncPlan &PlanMade() { return plan_; }
  // After the book is saved: the undo file (when the book changed), the state, the server
  // changes and the state again as they are confirmed.
  void AfterSave(bool bookChanged, qint64 bookSize, const QByteArray &bookHash);

  // Closes the leg's connections kept open, for the next leg's client.
  void CloseConnections() { client_.CloseConnections(); }

  TDavError Error;
  bool StateRebuilt = false;
  bool SyncUndone = false;
  int NotMade = 0;

private:
  void Say(const QString &what, qint64 done = 0, qint64 total = 0);
  bool Stopped();
  void KeepFetchedOnly();
  void WriteState(const TSyncState &state);
  void MakeServerChanges(TSyncState &state);
  void Settle(TSyncState &state, const TServerChange &change, const QByteArray &etag,
              const TDavError &error);
  QByteArray TokenAfterOwnChanges(const TSyncState &state, const QByteArray &token);

  const TSyncAccount account_;
  const TItemKind &kind_;
  const TSyncCallbacks callbacks_;
  const TLegTexts texts_;
  TDavClient client_;
  const QString statePath_;
  TSyncState old_, last_;
  bool written_ = false;
  QElapsedTimer sinceWrite_;
  qint64 lastWriteMs_ = 0;
  QByteArray token_;
  TServerItems items_;
  TSyncPlan plan_;
  bool planned_ = false;
  bool cutOff_ = false;     // the fetch was cut off: only what was fetched is filed
  QSet<QString> confirmed_; // hrefs of the server changes made
};

} // namespace kel
