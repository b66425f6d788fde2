#include "sync/sync_engine.h"

#include "book/book_find.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "core/raised_error.h"
#include "exchange/contact_fields.h"
#include "sync/card_kind.h"
#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "sync/dav_discovery.h"
#include "sync/sync_rules.h"
#include "sync/sync_undo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kel {
namespace {

const QString kStepName = QStringLiteral("Sync Address Book");
constexpr qint64 kStateEveryMs = 1000;

// The address entries a sync takes part in: those export takes, less the notes in front of
// the first section (where the letter i files both kinds).
std::vector<TSyncEntry> SyncEntries(const TRecordBook &book) {
  std::vector<TSyncEntry> entries;
  VisitAddressEntryLines(book, [&](const TScannedLine &line, const TRecordFields &fields) {
    if (line.Marker.isEmpty() && KindOfRecord(line.Marker, line.Text) != kAddressKind)
      return;
    TSyncEntry entry;
    entry.Index = line.Index;
    entry.Line = QByteArray(line.Text.data(), line.Text.size());
    for (size_t k = 0; k < fields.size(); ++k)
      entry.Fields[k] = QByteArray(fields[k].constData(), fields[k].size());
    entries.push_back(std::move(entry));
  });
  return entries;
}

// The collection's path, ending in "/": where new cards go.
QString FolderOf(const QUrl &collection) {
  QString path = collection.path(QUrl::FullyEncoded);
  if (!path.endsWith(QLatin1Char('/')))
    path += QLatin1Char('/');
  return path;
}

// The server's cards as the last state and the changes since its token say, or as a listing
// says when there is no token or the server no longer knows it.
bool ListCards(TDavClient &client, const QUrl &collection, const TSyncState &state,
               TServerItems &cards, QByteArray &token, TDavError &error) {
  if (!state.SyncToken.isEmpty()) {
    std::vector<TDavItem> changed;
    QStringList removed;
    if (client.Changes(collection, state.SyncToken, changed, removed, token, error)) {
      for (const TSyncPair &pair : state.Pairs) {
        // A new card whose put was never confirmed is on the server only if the changes say so.
        if (!pair.Item.isEmpty())
          cards.insert(pair.Href, TServerItem{pair.ETag, {}, false});
      }
      for (const QString &href : removed)
        cards.remove(href);
      for (const TDavItem &item : changed)
        cards.insert(item.Href, TServerItem{item.ETag, {}, false});
      return true;
    }
    if (error.Failure != TDavFailure::dfPrecondition)
      return false;
    error = TDavError();
  }
  const std::vector<TDavItem> items = client.List(collection, token, error);
  if (error)
    return false;
  for (const TDavItem &item : items)
    cards.insert(item.Href, TServerItem{item.ETag, {}, false});
  return true;
}

// The book's edits of a plan: removals from the last line up, then the filing.
void ApplyToBook(TRecordBook &book, TSyncPlan &plan) {
  std::sort(plan.Remove.begin(), plan.Remove.end(), std::greater<int>());
  for (int index : plan.Remove)
    book.DeleteLine(index);
  QStringList skipped;
  FileAddressEntries(book, QList<TRecordFields>(plan.File.begin(), plan.File.end()), skipped);
}

// The client's account: the book's, with the password.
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

class TSyncRun {
public:
  TSyncRun(TBookSession &session, const TSyncAccount &account, const QString &password,
           const TSyncCallbacks &callbacks)
      : session_(session), account_(account), callbacks_(callbacks),
        client_(DavAccountOf(account, password), CardDavProtocol()) {
    Configure(client_, callbacks);
  }

  TSyncResult Run(std::function<TAnswer()> retry) {
    statePath_ = StatePath(session_.BookPath, account_);
    result_.Answer =
        session_.ChangeBook([this](TRecordBook &book, TAnswer &) { return ChangeBook(book); },
                            std::move(retry), [this](TAnswer &) { AfterSave(); });
    return std::move(result_);
  }

private:
  void Say(const QString &what, qint64 done = 0, qint64 total = 0) {
    if (callbacks_.Progress)
      callbacks_.Progress(what, done, total);
  }
  bool Stopped() {
    if (callbacks_.Cancelled && callbacks_.Cancelled()) {
      result_.Error.Failure = TDavFailure::dfCancelled;
      result_.Error.Message = QStringLiteral("The sync was cancelled");
    }
    return bool(result_.Error);
  }

  QString ChangeBook(TRecordBook &book) {
    QString why;
    const TStateRead read = ReadSyncState(statePath_, old_, &why);
    if (read != TStateRead::srRead)
      old_ = TSyncState();
    result_.StateRebuilt = read == TStateRead::srDamaged;
    bookSize_ = QFileInfo(session_.BookPath).size();
    TSyncUndo undo;
    if (ReadUndo(UndoPath(statePath_), undo) && undo.BookSize == bookSize_ &&
        undo.BookHash == BookHash()) {
      old_ = std::move(undo.State);
      result_.SyncUndone = true;
    }
    Say(QStringLiteral("Listing the address book"));
    TServerItems cards;
    const QUrl collection = account_.Collection;
    if (!ListCards(client_, collection, old_, cards, token_, result_.Error) || Stopped())
      return QString();
    const QStringList wanted = ItemsToFetch(old_, cards);
    if (!wanted.isEmpty()) {
      Say(QStringLiteral("Fetching cards"), 0, wanted.size());
      client_.SetProgress([this](qint64 done, qint64 total) {
        Say(QStringLiteral("Fetching cards"), done, total);
      });
      const std::vector<TDavResource> fetched = client_.Fetch(collection, wanted, result_.Error);
      client_.SetProgress({});
      cutOff_ = Stopped();
      if (cutOff_ && fetched.empty())
        return QString();
      // Cut off, the cards not fetched stay listed as not fetched: left alone for the next sync.
      for (const QString &href : cutOff_ ? QStringList() : wanted)
        cards.remove(href); // gone since the listing, unless fetched
      for (const TDavResource &card : fetched)
        cards.insert(card.Href, TServerItem{card.ETag, card.Data, true});
    }
    plan_ = PlanSync(CardKind(), SyncEntries(book), old_, cards, FolderOf(collection));
    plan_.State.SyncToken = token_;
    if (cutOff_)
      KeepFetchedOnly();
    static_cast<TSyncTally &>(result_) = plan_;
    planned_ = true;
    if (!plan_.BookChanges())
      return QString();
    BookHash(); // of the book as it is before the change
    ApplyToBook(book, plan_);
    return kStepName;
  }

  // The SHA-256 of the book file before the sync, worked out once.
  const QByteArray &BookHash() {
    if (bookHash_.isEmpty())
      bookHash_ = HashOfFile(session_.BookPath);
    return bookHash_;
  }

  void WriteState(const TSyncState &state) {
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

  // A sync cut off while fetching makes no server change: what it would have sent stays marked
  // as sent in the state, which the next sync resolves as it does for any cut-off sync, and the
  // state keeps the token from before so that the next sync lists the changes again.
  void KeepFetchedOnly() {
    plan_.Server.clear();
    plan_.Sent = plan_.ChangedThere = plan_.DeletedThere = 0;
    plan_.State.SyncToken = old_.SyncToken;
  }

  void AfterSave() {
    if (!planned_ || (result_.Error && !cutOff_))
      return;
    TSyncState &state = plan_.State;
    // The token stays the old one until the server's changes are made: a sync cut off before
    // then lists the changes since the old token again, its own puts among them.
    const QByteArray newToken = state.SyncToken;
    if (!plan_.Server.empty())
      state.SyncToken = old_.SyncToken;
    if (plan_.BookChanges())
      WriteUndo(UndoPath(statePath_), TSyncUndo{bookSize_, bookHash_, old_});
    if (state != old_ || result_.StateRebuilt)
      WriteState(state);
    if (plan_.Server.empty())
      return;
    MakeServerChanges(state);
    state.SyncToken = result_.Error ? newToken : TokenAfterOwnChanges(state, newToken);
    DropDeleted(state);
    WriteState(state);
  }

  void MakeServerChanges(TSyncState &state) {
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
    Say(QStringLiteral("Sending changes"), 0, total);
    client_.PutMany(puts, [&](size_t index, const QByteArray &etag, const TDavError &error) {
      Settle(state, plan_.Server[putChanges[index]], etag, error);
      Say(QStringLiteral("Sending changes"), ++done, total);
    });
    for (const TServerChange &change : plan_.Server) {
      if (change.Kind != TServerChangeKind::sckDelete || result_.Error || Stopped())
        continue;
      TDavError error;
      client_.Delete(change.Href, change.IfMatch, error);
      Settle(state, change, {}, error);
      Say(QStringLiteral("Sending changes"), ++done, total);
    }
  }

  // One server change answered: confirmed in the state (written every second or so), or
  // left as sent for the next sync.
  void Settle(TSyncState &state, const TServerChange &change, const QByteArray &etag,
              const TDavError &error) {
    if (!error) {
      ConfirmChange(state, change, etag);
      confirmed_.insert(change.Href);
    } else if (error.Failure == TDavFailure::dfPrecondition) {
      ++result_.NotMade; // the card changed meanwhile: the next sync sees both sides
    } else if (!result_.Error) {
      result_.Error = error;
    }
    // Every second, or less often as the state grows: ten times as long as its last write took,
    // so that writing it never takes more than a tenth of the sync.
    if (sinceWrite_.elapsed() >= std::max(kStateEveryMs, 10 * lastWriteMs_))
      WriteState(state);
  }

  // The collection's token after this sync's own changes, asked for once so that the next sync
  // does not fetch them again; the token from before them when anybody else changed a card
  // meanwhile, which the next sync then meets.
  QByteArray TokenAfterOwnChanges(const TSyncState &state, const QByteArray &token) {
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

  TBookSession &session_;
  const TSyncAccount account_;
  const TSyncCallbacks callbacks_;
  TDavClient client_;
  QString statePath_;
  TSyncState old_, last_;
  bool written_ = false;
  QElapsedTimer sinceWrite_;
  qint64 lastWriteMs_ = 0;
  QByteArray token_;
  qint64 bookSize_ = -1;
  QByteArray bookHash_;
  TSyncPlan plan_;
  bool planned_ = false;
  bool cutOff_ = false;     // the fetch was cut off: only what was fetched is filed
  QSet<QString> confirmed_; // hrefs of the server changes made
  TSyncResult result_;
};

} // namespace

std::vector<TDavCollection> FindAddressBooks(const TSyncAccount &account, const QString &password,
                                             TDavError &error, const TSyncCallbacks &callbacks) {
  TDavClient client(DavAccountOf(account, password), CardDavProtocol());
  Configure(client, callbacks);
  return client.Discover(error);
}

TSyncResult SyncBook(TBookSession &session, const TSyncAccount &account, const QString &password,
                     const TSyncCallbacks &callbacks, std::function<TAnswer()> retry) {
  TSyncRun run(session, account, password, callbacks);
  return run.Run(std::move(retry));
}

} // namespace kel
