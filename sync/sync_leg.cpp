#include "sync/sync_leg.h"

#include "sync/sync_undo.h"

#include <QFileInfo>

#include <algorithm>

namespace kel {
namespace {

constexpr qint64 kStateEveryMs = 1000;

// The collection's path, ending in "/": where new items go.
QString FolderOf(const QUrl &collection) {
  QString path = collection.path(QUrl::FullyEncoded);
  if (!path.endsWith(QLatin1Char('/')))
    path += QLatin1Char('/');
  return path;
}

// The server's items as the last state and the changes since its token say, or as a listing
// says when there is no token or the server no longer knows it.
bool ListItems(TDavClient &client, const QUrl &collection, const TSyncState &state,
               TServerItems &items, QByteArray &token, TDavError &error) {
  if (!state.SyncToken.isEmpty()) {
    std::vector<TDavItem> changed;
    QStringList removed;
    if (client.Changes(collection, state.SyncToken, changed, removed, token, error)) {
      for (const TSyncPair &pair : state.Pairs) {
        // A new item whose put was never confirmed is on the server only if the changes say so.
        if (!pair.Item.isEmpty())
          items.insert(pair.Href, TServerItem{pair.ETag, {}, false});
      }
      for (const QString &href : removed)
        items.remove(href);
      for (const TDavItem &item : changed)
        items.insert(item.Href, TServerItem{item.ETag, {}, false});
      return true;
    }
    if (error.Failure != TDavFailure::dfPrecondition)
      return false;
    error = TDavError();
  }
  const std::vector<TDavItem> listed = client.List(collection, token, error);
  if (error)
    return false;
  for (const TDavItem &item : listed)
    items.insert(item.Href, TServerItem{item.ETag, {}, false});
  return true;
}

} // namespace

TDavAccount DavAccountOf(const TSyncAccount &account, const QString &password) {
  TDavAccount dav;
  dav.Server = account.Server;
  dav.User = account.User;
  dav.Password = password;
  dav.TrustedFingerprint = account.TrustedFingerprint;
  dav.PlainHttpAccepted = account.PlainHttpAccepted;
  return dav;
}

void Configure(TDavClient &client, const TSyncCallbacks &callbacks) {
  if (callbacks.Cancelled)
    client.SetCancel(callbacks.Cancelled);
  if (callbacks.IdleTimeoutMs > 0)
    client.SetIdleTimeout(callbacks.IdleTimeoutMs);
}

TSyncLeg::TSyncLeg(const TSyncAccount &account, const QString &password,
                   const TDavProtocol &protocol, const TItemKind &kind,
                   const TSyncCallbacks &callbacks, TLegTexts texts, const QString &bookPath)
    : account_(account), kind_(kind), callbacks_(callbacks), texts_(std::move(texts)),
      client_(DavAccountOf(account, password), protocol), statePath_(StatePath(bookPath, account)) {
  Configure(client_, callbacks);
}

void TSyncLeg::Say(const QString &what, qint64 done, qint64 total) {
  if (callbacks_.Progress)
    callbacks_.Progress(what, done, total);
}

bool TSyncLeg::Stopped() {
  if (callbacks_.Cancelled && callbacks_.Cancelled() && !Error) {
    Error.Failure = TDavFailure::dfCancelled;
    Error.Message = QStringLiteral("The sync was cancelled");
  }
  return bool(Error);
}

bool TSyncLeg::Gather(qint64 bookSize, const std::function<const QByteArray &()> &bookHash) {
  QString why;
  const TStateRead read = ReadSyncState(statePath_, old_, &why);
  if (read != TStateRead::srRead)
    old_ = TSyncState();
  StateRebuilt = read == TStateRead::srDamaged;
  TSyncUndo undo;
  if (ReadUndo(UndoPath(statePath_), undo) && undo.BookSize == bookSize &&
      undo.BookHash == bookHash()) {
    old_ = std::move(undo.State);
    SyncUndone = true;
  }
  Say(texts_.Listing);
  const QUrl collection = account_.Collection;
  if (!ListItems(client_, collection, old_, items_, token_, Error) || Stopped())
    return false;
  const QStringList wanted = ItemsToFetch(old_, items_);
  if (wanted.isEmpty())
    return true;
  Say(texts_.Fetching, 0, wanted.size());
  client_.SetProgress([this](qint64 done, qint64 total) { Say(texts_.Fetching, done, total); });
  const std::vector<TDavResource> fetched = client_.Fetch(collection, wanted, Error);
  client_.SetProgress({});
  cutOff_ = Stopped();
  if (cutOff_ && fetched.empty())
    return false;
  // Cut off, the items not fetched stay listed as not fetched: left alone for the next sync.
  for (const QString &href : cutOff_ ? QStringList() : wanted)
    items_.remove(href); // gone since the listing, unless fetched
  for (const TDavResource &item : fetched)
    items_.insert(item.Href, TServerItem{item.ETag, item.Data, true});
  return true;
}

TSyncPlan &TSyncLeg::Plan(const std::vector<TSyncEntry> &entries) {
  plan_ = PlanSync(kind_, entries, old_, items_, FolderOf(account_.Collection));
  plan_.State.SyncToken = token_;
  if (cutOff_)
    KeepFetchedOnly();
  planned_ = true;
  items_.clear();
  return plan_;
}

// A sync cut off while fetching makes no server change: what it would have sent stays marked
// as sent in the state, which the next sync resolves as it does for any cut-off sync, and the
// state keeps the token from before so that the next sync lists the changes again.
void TSyncLeg::KeepFetchedOnly() {
  plan_.Server.clear();
  plan_.Sent = plan_.ChangedThere = plan_.DeletedThere = 0;
  plan_.State.SyncToken = old_.SyncToken;
}

void TSyncLeg::WriteState(const TSyncState &state) {
  if (written_ && state == last_)
    return;
  QElapsedTimer took;
  took.start();
  WriteSyncState(statePath_, state);
  last_ = state;
  written_ = true;
  lastWriteMs_ = took.elapsed();
  sinceWrite_.start();
}

void TSyncLeg::AfterSave(bool bookChanged, qint64 bookSize, const QByteArray &bookHash) {
  if (!planned_ || (Error && !cutOff_))
    return;
  TSyncState &state = plan_.State;
  // The token stays the old one until the server's changes are made: a sync cut off before
  // then lists the changes since the old token again, its own puts among them.
  const QByteArray newToken = state.SyncToken;
  if (!plan_.Server.empty())
    state.SyncToken = old_.SyncToken;
  if (bookChanged)
    WriteUndo(UndoPath(statePath_), TSyncUndo{bookSize, bookHash, old_});
  if (state != old_ || StateRebuilt)
    WriteState(state);
  if (plan_.Server.empty())
    return;
  MakeServerChanges(state);
  state.SyncToken = Error ? newToken : TokenAfterOwnChanges(state, newToken);
  DropDeleted(state);
  WriteState(state);
}

void TSyncLeg::MakeServerChanges(TSyncState &state) {
  std::vector<std::tuple<QString, QByteArray, QByteArray>> puts;
  std::vector<size_t> putChanges;
  for (size_t i = 0; i < plan_.Server.size(); ++i) {
    const TServerChange &change = plan_.Server[i];
    if (change.Kind == TServerChangeKind::sckDelete)
      continue;
    puts.emplace_back(change.Href, change.Item, change.IfMatch);
    putChanges.push_back(i);
  }
  const qint64 total = static_cast<qint64>(plan_.Server.size());
  qint64 done = 0;
  const QString sending = QStringLiteral("Sending changes");
  Say(sending, 0, total);
  // The first put goes alone, the rest several at a time: a server process that sets itself up
  // on its first write of a kind (Radicale, for its first calendar object) can hang one of
  // several writes that come at once then; one alone also meets a refusal before the rest go.
  const size_t first = std::min<size_t>(puts.size(), 1);
  const auto settled = [&](size_t offset) {
    return [&, offset](size_t index, const QByteArray &etag, const TDavError &error) {
      Settle(state, plan_.Server[putChanges[offset + index]], etag, error);
      Say(sending, ++done, total);
    };
  };
  client_.PutMany({puts.begin(), puts.begin() + static_cast<std::ptrdiff_t>(first)}, settled(0));
  if (!Error && !Stopped() && first < puts.size())
    client_.PutMany({puts.begin() + static_cast<std::ptrdiff_t>(first), puts.end()},
                    settled(first));
  for (const TServerChange &change : plan_.Server) {
    if (change.Kind != TServerChangeKind::sckDelete || Error || Stopped())
      continue;
    TDavError error;
    client_.Delete(change.Href, change.IfMatch, error);
    Settle(state, change, {}, error);
    Say(sending, ++done, total);
  }
}

// One server change answered: confirmed in the state (written every second or so), or left as
// sent for the next sync.
void TSyncLeg::Settle(TSyncState &state, const TServerChange &change, const QByteArray &etag,
                      const TDavError &error) {
  if (!error) {
    ConfirmChange(state, change, etag);
    confirmed_.insert(change.Href);
  } else if (error.Failure == TDavFailure::dfPrecondition) {
    ++NotMade; // the item changed meanwhile: the next sync sees both sides
  } else if (!Error) {
    Error = error;
  }
  // Every second, or less often as the state grows: ten times as long as its last write took,
  // so that writing it never takes more than a tenth of the sync.
  if (sinceWrite_.elapsed() >= std::max(kStateEveryMs, 10 * lastWriteMs_))
    WriteState(state);
}

// The collection's token after this sync's own changes, asked for once so that the next sync
// does not fetch them again; the token from before them when anybody else changed an item
// meanwhile, which the next sync then meets.
QByteArray TSyncLeg::TokenAfterOwnChanges(const TSyncState &state, const QByteArray &token) {
  if (token.isEmpty())
    return token;
  std::vector<TDavItem> changed;
  QStringList removed;
  QByteArray after;
  TDavError error;
  if (!client_.Changes(account_.Collection, token, changed, removed, after, error))
    return token;
  QHash<QString, QByteArray> etags;
  for (const TSyncPair &pair : state.Pairs)
    etags.insert(pair.Href, pair.ETag);
  for (const TDavItem &item : changed) {
    const auto found = etags.constFind(item.Href);
    if (found == etags.constEnd() || found->isEmpty() || *found != item.ETag)
      return token;
  }
  for (const QString &href : removed) {
    if (!confirmed_.contains(href))
      return token;
  }
  return after;
}

} // namespace kel
