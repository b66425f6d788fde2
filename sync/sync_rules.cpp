// The planner: the state's pairs matched with the book's records (record_match.h) and the
// server's items, each pair decided by what the two sides did since the last sync, then the
// records and items that have no pair.

#include "sync/sync_rules.h"

#include "sync/record_match.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace kel {
namespace {

enum class TSide { sSame, sChanged, sGone };

// A pair, the record it stands for in the book and the state of its item on the server.
struct TWorkPair {
  TSyncPair Pair;
  int Entry = -1; // index into the entries; -1 when the book no longer holds the record
  bool BookChanged = false;
  TSide Server = TSide::sSame;
  std::optional<TRecordFields> ServerFields; // when Server is sChanged
  bool Unreadable = false;                   // the server's item cannot be read: left alone
};

class TPlanner {
public:
  TPlanner(const TItemKind &kind, const std::vector<TSyncEntry> &entries,
           const TServerItems &server, const QString &folder)
      : kind_(kind), records_(kind, entries), server_(server), folder_(folder) {}

  TSyncPlan Plan(const TSyncState &state) {
    plan_.State.SyncToken = state.SyncToken;
    for (const TSyncPair &pair : state.Pairs) {
      TWorkPair work;
      work.Pair = pair;
      if (ResolveSent(work))
        pairs_.push_back(std::move(work));
    }
    std::vector<QByteArray> lines;
    for (const TWorkPair &work : pairs_)
      lines.push_back(work.Pair.Line);
    const std::vector<TRecordMatch> matches = MatchRecords(kind_, lines, records_);
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
      pairs_[p].Entry = matches[p].Entry;
      pairs_[p].BookChanged = matches[p].Edited;
      paired_.insert(pairs_[p].Pair.Href);
    }
    for (TWorkPair &work : pairs_) {
      ReadServerSide(work);
      Decide(work);
    }
    PairNewItems();
    SendNewEntries();
    return std::move(plan_);
  }

private:
  const TServerItem *ServerItem(const QString &href) const {
    const auto found = server_.constFind(href);
    return found == server_.constEnd() ? nullptr : &found.value();
  }

  // The fields of an agreed or sent item; none when it cannot be read.
  std::optional<TRecordFields> ItemFields(const QByteArray &item) const {
    return item.isEmpty() ? std::nullopt : kind_.FieldsOf(item);
  }

  // The fields of an item of the server; none, its reason noted, when it was not fetched or
  // cannot be read.
  std::optional<TRecordFields> ServerFields(const QString &href, const TServerItem &item) {
    QString why = QStringLiteral("not fetched");
    bool more = false;
    std::optional<TRecordFields> fields =
        item.Fetched ? kind_.ReadItem(item.Text, &why, more) : std::nullopt;
    plan_.LongerThere += more ? 1 : 0;
    if (!fields)
      plan_.Unreadable << QStringLiteral("%1: %2").arg(href, why);
    return fields;
  }

  // A change sent by a sync that was cut off: made when the server's item holds what was
  // sent. False when the pair is no pair at all (a new item the server never got).
  bool ResolveSent(TWorkPair &work) {
    TSyncPair &pair = work.Pair;
    const TServerItem *item = ServerItem(pair.Href);
    if (pair.SentDelete) {
      pair.SentDelete = false;
      return item != nullptr; // gone: the delete was made
    }
    if (pair.SentItem.isEmpty())
      return true;
    const std::optional<TRecordFields> sent = ItemFields(pair.SentItem);
    const bool made = item && item->Fetched && item->ETag != pair.ETag && sent &&
                      kind_.FieldsOf(item->Text) == sent;
    if (made) {
      pair.Item = item->Text;
      pair.ETag = item->ETag;
      pair.Line = pair.SentLine;
    } else if (pair.Item.isEmpty()) {
      // A new item that never reached the server: its record is sent again under the same
      // UID and href, so that a put that did arrive after all is met, not doubled.
      if (!item) {
        retry_.insert(pair.SentLine, {pair.Href, pair.Uid});
        return false;
      }
      // The server holds another item under that href: it is the server's change.
      pair.Item = pair.SentItem;
      pair.Line = pair.SentLine;
      pair.ETag.clear();
    }
    pair.SentItem.clear();
    pair.SentLine.clear();
    return true;
  }

  void ReadServerSide(TWorkPair &work) {
    TSyncPair &pair = work.Pair;
    if (work.Entry >= 0 && !work.BookChanged)
      work.BookChanged = records_.Entry(work.Entry).Line != pair.Line;
    const TServerItem *item = ServerItem(pair.Href);
    if (!item) {
      work.Server = TSide::sGone;
      return;
    }
    if (!pair.ETag.isEmpty() && item->ETag == pair.ETag)
      return;
    const std::optional<TRecordFields> fields = ServerFields(pair.Href, *item);
    if (!fields) {
      work.Unreadable = true;
      return;
    }
    if (fields == ItemFields(pair.Item)) {
      // Only the server's text moved (a server that rewrites what it is sent): agreed still.
      pair.Item = item->Text;
      pair.ETag = item->ETag;
      return;
    }
    work.Server = TSide::sChanged;
    work.ServerFields = fields;
  }

  // The server's item filed as a record, agreed on with the pair.
  void FileServerItem(TSyncPair &pair, const TRecordFields &fields) {
    const TServerItem &item = *ServerItem(pair.Href);
    plan_.File.push_back(fields);
    pair.Item = item.Text;
    pair.ETag = item.ETag;
    pair.Uid = kind_.UidOf(item.Text);
    pair.Line = MakeRecordLine(fields);
  }

  void Keep(TSyncPair pair) { plan_.State.Pairs.push_back(std::move(pair)); }

  void PutServer(TServerChangeKind kind, TSyncPair pair) {
    TServerChange change;
    change.Kind = kind;
    change.Pair = plan_.State.Pairs.size();
    change.Href = pair.Href;
    change.IfMatch = kind == TServerChangeKind::sckCreate ? QByteArray() : pair.ETag;
    if (kind != TServerChangeKind::sckCreate && change.IfMatch.isEmpty())
      change.IfMatch = "*";
    change.Item = pair.SentItem;
    plan_.Server.push_back(std::move(change));
    Keep(std::move(pair));
  }

  // A record sent as a new item.
  void Create(int entry) {
    const TSyncEntry &from = records_.Entry(entry);
    TSyncPair pair;
    const auto again = retry_.constFind(from.Line);
    if (again != retry_.constEnd()) {
      pair.Href = again->first;
      pair.Uid = again->second;
      retry_.erase(again);
    } else {
      pair.Uid = NewUid();
      pair.Href = folder_ + kind_.HrefName(pair.Uid);
    }
    pair.SentItem = kind_.NewItem(from.Fields, pair.Uid);
    pair.SentLine = from.Line;
    PutServer(TServerChangeKind::sckCreate, std::move(pair));
    ++plan_.Sent;
  }

  void Decide(TWorkPair &work) {
    TSyncPair &pair = work.Pair;
    if (work.Unreadable) {
      Keep(std::move(pair));
      return;
    }
    const TSyncEntry *entry = work.Entry >= 0 ? &records_.Entry(work.Entry) : nullptr;
    if (entry && work.BookChanged && work.Server != TSide::sGone &&
        kind_.SameEntry(records_.Filed(work.Entry),
                        work.ServerFields ? *work.ServerFields
                                          : ItemFields(pair.Item).value_or(TRecordFields{}))) {
      // The record now holds what the item holds: agreed, nothing to send.
      if (work.ServerFields) {
        pair.Item = ServerItem(pair.Href)->Text;
        pair.ETag = ServerItem(pair.Href)->ETag;
      }
      pair.Line = entry->Line;
      Keep(std::move(pair));
      return;
    }
    const TSide book = !entry ? TSide::sGone : work.BookChanged ? TSide::sChanged : TSide::sSame;
    switch (work.Server) {
    case TSide::sSame:
      if (book == TSide::sSame) {
        Keep(std::move(pair));
      } else if (book == TSide::sChanged) {
        pair.SentItem = kind_.Merge(pair.Item, entry->Fields);
        pair.SentLine = entry->Line;
        PutServer(TServerChangeKind::sckUpdate, std::move(pair));
        ++plan_.ChangedThere;
      } else {
        pair.SentDelete = true;
        PutServer(TServerChangeKind::sckDelete, std::move(pair));
        ++plan_.DeletedThere;
      }
      break;
    case TSide::sChanged:
      if (book == TSide::sSame)
        plan_.Remove.push_back(entry->Index);
      else if (book == TSide::sChanged)
        Create(work.Entry); // both changed: the book's version becomes an item of its own
      FileServerItem(pair, *work.ServerFields);
      Keep(std::move(pair));
      if (book == TSide::sChanged)
        ++plan_.KeptTwice;
      else
        ++plan_.ChangedHere;
      break;
    case TSide::sGone:
      if (book == TSide::sSame) {
        plan_.Remove.push_back(entry->Index);
        ++plan_.DeletedHere;
      } else if (book == TSide::sChanged) {
        Create(work.Entry); // changed here, deleted there: the change is kept
      }
      break;
    }
  }

  // Items without a pair: paired with a record of the same content that has none, or filed.
  void PairNewItems() {
    QStringList hrefs;
    for (auto it = server_.constBegin(); it != server_.constEnd(); ++it) {
      if (!paired_.contains(it.key()))
        hrefs << it.key();
    }
    hrefs.sort();
    const QHash<QByteArray, QList<int>> byName = records_.OpenByTitle();
    for (const QString &href : hrefs) {
      const TServerItem &item = server_[href];
      const std::optional<TRecordFields> fields = ServerFields(href, item);
      if (!fields)
        continue;
      TSyncPair pair;
      pair.Href = href;
      int match = -1;
      const auto named = byName.find((*fields)[0]);
      if (named != byName.end()) {
        for (int i : *named) {
          if (!records_.Claimed(i) && kind_.SameEntry(records_.Filed(i), *fields)) {
            match = i;
            break;
          }
        }
      }
      if (match >= 0) {
        records_.Claim(match);
        pair.Item = item.Text;
        pair.ETag = item.ETag;
        pair.Uid = kind_.UidOf(item.Text);
        pair.Line = records_.Entry(match).Line;
      } else {
        FileServerItem(pair, *fields);
        ++plan_.Fetched;
      }
      Keep(std::move(pair));
    }
  }

  void SendNewEntries() {
    for (int i = 0; i < records_.Size(); ++i) {
      if (!records_.Claimed(i))
        Create(i);
    }
  }

  const TItemKind &kind_;
  TBookRecords records_;
  const TServerItems &server_;
  const QString folder_;
  std::vector<TWorkPair> pairs_;
  QSet<QString> paired_; // the hrefs of the state's pairs
  // Records whose new item never reached the server: their href and UID, by record line.
  QMultiHash<QByteArray, std::pair<QString, QString>> retry_;
  TSyncPlan plan_;
};

} // namespace

QStringList ItemsToFetch(const TSyncState &state, const TServerItems &server) {
  QHash<QString, const TSyncPair *> pairs;
  for (const TSyncPair &pair : state.Pairs)
    pairs.insert(pair.Href, &pair);
  QStringList hrefs;
  for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
    const TSyncPair *pair = pairs.value(it.key());
    if (!pair || pair->ETag.isEmpty() || pair->ETag != it->ETag || !pair->SentItem.isEmpty())
      hrefs << it.key();
  }
  hrefs.sort();
  return hrefs;
}

TSyncPlan PlanSync(const TItemKind &kind, const std::vector<TSyncEntry> &entries,
                   const TSyncState &state, const TServerItems &server, const QString &folder) {
  return TPlanner(kind, entries, server, folder).Plan(state);
}

void ConfirmChange(TSyncState &state, const TServerChange &change, const QByteArray &etag) {
  TSyncPair &pair = state.Pairs[change.Pair];
  if (change.Kind == TServerChangeKind::sckDelete) {
    pair.Href.clear(); // dropped by DropDeleted
    return;
  }
  pair.Item = pair.SentItem;
  pair.Line = pair.SentLine;
  pair.ETag = etag; // empty when the server gave none: the next sync reads the item again
  pair.SentItem.clear();
  pair.SentLine.clear();
}

void DropDeleted(TSyncState &state) {
  std::erase_if(state.Pairs, [](const TSyncPair &pair) { return pair.Href.isEmpty(); });
}

} // namespace kel
