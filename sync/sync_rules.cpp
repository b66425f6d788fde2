#include "sync/sync_rules.h"

#include "sync/card_merge.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace kel {
namespace {

enum class TSide { sSame, sChanged, sGone };

// Fields equal without the blanks around them, for matching a changed record with its pair.
int FieldsInCommon(const TRecordFields &a, const TRecordFields &b) {
  int common = 0;
  for (size_t k = 1; k < a.size(); ++k) {
    const QByteArray x = a[k].trimmed();
    if (!x.isEmpty() && x == b[k].trimmed())
      ++common;
  }
  return common;
}

// The fields of an agreed or sent card; none when it cannot be read.
std::optional<TRecordFields> CardFields(const QByteArray &card) {
  return card.isEmpty() ? std::nullopt : FieldsOfCard(card);
}

// A pair, the record it stands for in the book and the state of its card on the server.
struct TWorkPair {
  TSyncPair Pair;
  int Entry = -1; // index into the entries; -1 when the book no longer holds the record
  bool BookChanged = false;
  TSide Server = TSide::sSame;
  std::optional<TRecordFields> ServerFields; // when Server is sChanged
  bool Unreadable = false;                   // the server's card cannot be read: left alone
};

class TPlanner {
public:
  TPlanner(const std::vector<TSyncEntry> &entries, const TServerCards &server,
           const QString &folder)
      : entries_(entries), server_(server), folder_(folder), claimed_(entries.size(), false) {
    filed_.reserve(entries.size());
    for (const TSyncEntry &entry : entries)
      filed_.push_back(FiledFields(entry.Fields));
  }

  TSyncPlan Plan(const TSyncState &state) {
    plan_.State.SyncToken = state.SyncToken;
    for (const TSyncPair &pair : state.Pairs) {
      TWorkPair work;
      work.Pair = pair;
      if (ResolveSent(work))
        pairs_.push_back(std::move(work));
    }
    MatchByLine();
    MatchByName();
    MatchByFields();
    for (const TWorkPair &work : pairs_)
      paired_.insert(work.Pair.Href);
    for (TWorkPair &work : pairs_) {
      ReadServerSide(work);
      Decide(work);
    }
    PairNewCards();
    SendNewEntries();
    return std::move(plan_);
  }

private:
  const TServerCard *ServerCard(const QString &href) const {
    const auto found = server_.constFind(href);
    return found == server_.constEnd() ? nullptr : &found.value();
  }

  // A change sent by a sync that was cut off: made when the server's card holds what was
  // sent. False when the pair is no pair at all (a new card the server never got).
  bool ResolveSent(TWorkPair &work) {
    TSyncPair &pair = work.Pair;
    const TServerCard *card = ServerCard(pair.Href);
    if (pair.SentDelete) {
      pair.SentDelete = false;
      return card != nullptr; // gone: the delete was made
    }
    if (pair.SentCard.isEmpty())
      return true;
    const std::optional<TRecordFields> sent = CardFields(pair.SentCard);
    const bool made = card && card->Fetched && card->ETag != pair.ETag && sent &&
                      FieldsOfCard(card->Text) == sent;
    if (made) {
      pair.Card = card->Text;
      pair.ETag = card->ETag;
      pair.Line = pair.SentLine;
    } else if (pair.Card.isEmpty()) {
      // A new card that never reached the server: its record is sent again under the same
      // UID and href, so that a put that did arrive after all is met, not doubled.
      if (!card) {
        retry_.insert(pair.SentLine, {pair.Href, pair.Uid});
        return false;
      }
      // The server holds another card under that href: it is the server's change.
      pair.Card = pair.SentCard;
      pair.Line = pair.SentLine;
      pair.ETag.clear();
    }
    pair.SentCard.clear();
    pair.SentLine.clear();
    return true;
  }

  void Claim(TWorkPair &work, int entry) {
    work.Entry = entry;
    claimed_[static_cast<size_t>(entry)] = true;
  }

  void MatchByLine() {
    QHash<QByteArray, QList<int>> byLine;
    for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i)
      byLine[entries_[static_cast<size_t>(i)].Line].prepend(i);
    for (TWorkPair &work : pairs_) {
      const auto found = byLine.find(work.Pair.Line);
      if (found != byLine.end() && !found->isEmpty())
        Claim(work, found->takeFirst());
    }
  }

  // A pair whose line is gone and a record without a pair of the same name: the record, edited.
  void MatchByName() {
    QHash<QByteArray, QList<int>> byName;
    for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i) {
      if (!claimed_[static_cast<size_t>(i)])
        byName[filed_[static_cast<size_t>(i)][0]].prepend(i);
    }
    for (TWorkPair &work : pairs_) {
      if (work.Entry >= 0 || work.Pair.Line.isEmpty())
        continue;
      const QByteArray name = FiledFields(ReadRecordLine(work.Pair.Line))[0];
      const auto found = byName.find(name);
      if (found == byName.end())
        continue;
      while (!found->isEmpty() && claimed_[static_cast<size_t>(found->first())])
        found->removeFirst();
      if (!found->isEmpty()) {
        Claim(work, found->takeFirst());
        work.BookChanged = true;
      }
    }
  }

  // Then a renamed record: the one with the most fields (at least two) in common.
  void MatchByFields() {
    constexpr qsizetype kMostComparisons = 4'000'000;
    std::vector<int> open;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!claimed_[i])
        open.push_back(static_cast<int>(i));
    }
    qsizetype unmatched = 0;
    for (const TWorkPair &work : pairs_)
      unmatched += work.Entry < 0 ? 1 : 0;
    if (open.empty() || unmatched * static_cast<qsizetype>(open.size()) > kMostComparisons)
      return;
    for (TWorkPair &work : pairs_) {
      if (work.Entry >= 0 || work.Pair.Line.isEmpty())
        continue;
      const TRecordFields agreed = FiledFields(ReadRecordLine(work.Pair.Line));
      int best = -1, bestCommon = 1;
      for (int i : open) {
        if (claimed_[static_cast<size_t>(i)])
          continue;
        const int common = FieldsInCommon(agreed, filed_[static_cast<size_t>(i)]);
        if (common > bestCommon)
          best = i, bestCommon = common;
      }
      if (best >= 0) {
        Claim(work, best);
        work.BookChanged = true;
      }
    }
  }

  void ReadServerSide(TWorkPair &work) {
    TSyncPair &pair = work.Pair;
    if (work.Entry >= 0 && !work.BookChanged)
      work.BookChanged = entries_[static_cast<size_t>(work.Entry)].Line != pair.Line;
    const TServerCard *card = ServerCard(pair.Href);
    if (!card) {
      work.Server = TSide::sGone;
      return;
    }
    if (!pair.ETag.isEmpty() && card->ETag == pair.ETag)
      return;
    QString why;
    const std::optional<TRecordFields> fields =
        card->Fetched ? FieldsOfCard(card->Text, &why) : std::nullopt;
    if (!fields) {
      work.Unreadable = true;
      plan_.Unreadable << QStringLiteral("%1: %2").arg(
          pair.Href, card->Fetched ? why : QStringLiteral("not fetched"));
      return;
    }
    if (fields == CardFields(pair.Card)) {
      // Only the server's text moved (a server that rewrites what it is sent): agreed still.
      pair.Card = card->Text;
      pair.ETag = card->ETag;
      return;
    }
    work.Server = TSide::sChanged;
    work.ServerFields = fields;
  }

  // The server's card filed as a record, agreed on with the pair.
  void FileServerCard(TSyncPair &pair, const TRecordFields &fields) {
    const TServerCard &card = *ServerCard(pair.Href);
    plan_.File.push_back(fields);
    pair.Card = card.Text;
    pair.ETag = card.ETag;
    pair.Uid = UidOfCard(card.Text);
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
    change.Card = pair.SentCard;
    plan_.Server.push_back(std::move(change));
    Keep(std::move(pair));
  }

  // A record sent as a new card.
  void Create(int entry) {
    const TSyncEntry &from = entries_[static_cast<size_t>(entry)];
    TSyncPair pair;
    const auto again = retry_.constFind(from.Line);
    if (again != retry_.constEnd()) {
      pair.Href = again->first;
      pair.Uid = again->second;
      retry_.erase(again);
    } else {
      pair.Uid = NewUid();
      pair.Href = folder_ + HrefNameOfUid(pair.Uid);
    }
    pair.SentCard = NewCard(from.Fields, pair.Uid);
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
    const TSyncEntry *entry =
        work.Entry >= 0 ? &entries_[static_cast<size_t>(work.Entry)] : nullptr;
    if (entry && work.BookChanged && work.Server != TSide::sGone &&
        SameEntry(filed_[static_cast<size_t>(work.Entry)],
                  work.ServerFields ? *work.ServerFields
                                    : CardFields(pair.Card).value_or(TRecordFields{}))) {
      // The record now holds what the card holds: agreed, nothing to send.
      if (work.ServerFields) {
        pair.Card = ServerCard(pair.Href)->Text;
        pair.ETag = ServerCard(pair.Href)->ETag;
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
        pair.SentCard = MergeIntoCard(pair.Card, entry->Fields);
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
        Create(work.Entry); // both changed: the book's version becomes a card of its own
      FileServerCard(pair, *work.ServerFields);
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

  // Cards without a pair: paired with a record of the same content that has none, or filed.
  void PairNewCards() {
    QStringList hrefs;
    for (auto it = server_.constBegin(); it != server_.constEnd(); ++it) {
      if (!paired_.contains(it.key()))
        hrefs << it.key();
    }
    hrefs.sort();
    QHash<QByteArray, QList<int>> byName;
    for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i) {
      if (!claimed_[static_cast<size_t>(i)])
        byName[filed_[static_cast<size_t>(i)][0]].prepend(i);
    }
    for (const QString &href : hrefs) {
      const TServerCard &card = server_[href];
      QString why;
      const std::optional<TRecordFields> fields =
          card.Fetched ? FieldsOfCard(card.Text, &why) : std::nullopt;
      if (!fields) {
        plan_.Unreadable << QStringLiteral("%1: %2").arg(
            href, card.Fetched ? why : QStringLiteral("not fetched"));
        continue;
      }
      TSyncPair pair;
      pair.Href = href;
      int match = -1;
      const auto named = byName.find((*fields)[0]);
      if (named != byName.end()) {
        for (int i : *named) {
          if (!claimed_[static_cast<size_t>(i)] &&
              SameEntry(filed_[static_cast<size_t>(i)], *fields)) {
            match = i;
            break;
          }
        }
      }
      if (match >= 0) {
        claimed_[static_cast<size_t>(match)] = true;
        pair.Card = card.Text;
        pair.ETag = card.ETag;
        pair.Uid = UidOfCard(card.Text);
        pair.Line = entries_[static_cast<size_t>(match)].Line;
      } else {
        FileServerCard(pair, *fields);
        ++plan_.Fetched;
      }
      Keep(std::move(pair));
    }
  }

  void SendNewEntries() {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!claimed_[i])
        Create(static_cast<int>(i));
    }
  }

  const std::vector<TSyncEntry> &entries_;
  const TServerCards &server_;
  const QString folder_;
  std::vector<TRecordFields> filed_; // the entries' fields as the book would file them
  std::vector<bool> claimed_;
  std::vector<TWorkPair> pairs_;
  QSet<QString> paired_; // the hrefs of the state's pairs
  // Records whose new card never reached the server: their href and UID, by record line.
  QMultiHash<QByteArray, std::pair<QString, QString>> retry_;
  TSyncPlan plan_;
};

} // namespace

QStringList CardsToFetch(const TSyncState &state, const TServerCards &server) {
  QHash<QString, const TSyncPair *> pairs;
  for (const TSyncPair &pair : state.Pairs)
    pairs.insert(pair.Href, &pair);
  QStringList hrefs;
  for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
    const TSyncPair *pair = pairs.value(it.key());
    if (!pair || pair->ETag.isEmpty() || pair->ETag != it->ETag || !pair->SentCard.isEmpty())
      hrefs << it.key();
  }
  hrefs.sort();
  return hrefs;
}

TSyncPlan PlanSync(const std::vector<TSyncEntry> &entries, const TSyncState &state,
                   const TServerCards &server, const QString &folder) {
  return TPlanner(entries, server, folder).Plan(state);
}

void ConfirmChange(TSyncState &state, const TServerChange &change, const QByteArray &etag) {
  TSyncPair &pair = state.Pairs[change.Pair];
  if (change.Kind == TServerChangeKind::sckDelete) {
    pair.Href.clear(); // dropped by DropDeleted
    return;
  }
  pair.Card = pair.SentCard;
  pair.Line = pair.SentLine;
  pair.ETag = etag; // empty when the server gave none: the next sync reads the card again
  pair.SentCard.clear();
  pair.SentLine.clear();
}

void DropDeleted(TSyncState &state) {
  std::erase_if(state.Pairs, [](const TSyncPair &pair) { return pair.Href.isEmpty(); });
}

} // namespace kel
