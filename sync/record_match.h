#pragma once
// Part of the sync rules (sync_rules.h): the book's records as the rules see them, and which
// record stands for each pair of the state. A record has no identity of its own in the book: the
// pair's record is the one that still holds the pair's agreed line; for a pair whose line is
// gone, a record no pair has of the same title (the record, edited), else the one with the most
// fields (at least two) in common (the record, renamed).

#include "book/record_line.h"
#include "sync/item_kind.h"
#include "sync/sync_rules.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <vector>

namespace kel {

// The records a sync takes part in, each with its fields as the kind files them, and which of
// them a pair or an item of the server has claimed.
class TBookRecords {
public:
  TBookRecords(const TItemKind &kind, const std::vector<TSyncEntry> &entries);

  int Size() const { return static_cast<int>(filed_.size()); }
  const TSyncEntry &Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }
  const TRecordFields &Filed(int i) const { return filed_[static_cast<std::size_t>(i)]; }
  bool Claimed(int i) const { return claimed_[static_cast<std::size_t>(i)]; }
  void Claim(int i) { claimed_[static_cast<std::size_t>(i)] = true; }
  // The records no one has claimed, by their filed title, each title's in book order.
  QHash<QByteArray, QList<int>> OpenByTitle() const;

private:
  const std::vector<TSyncEntry> &entries_;
  std::vector<TRecordFields> filed_;
  std::vector<bool> claimed_;
};

struct TRecordMatch {
  int Entry = -1;      // the record; -1 when the book no longer holds one for the pair
  bool Edited = false; // found by title or fields: the record was changed since
};

// For each pair's agreed record line, in order, the record that stands for it, claimed.
std::vector<TRecordMatch> MatchRecords(const TItemKind &kind,
                                       const std::vector<QByteArray> &agreedLines,
                                       TBookRecords &records);

} // namespace kel
