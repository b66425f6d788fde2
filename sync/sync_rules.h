#pragma once
// The rules of a two-way sync between records of the book and the items of a DAV collection
// (so far, address entries and their cards), as plain data in and out: no network, no files.
// What an item holds, the rules ask its kind (item_kind.h). The sync engine lists the server's
// items, asks ItemsToFetch which texts it needs, fetches them, and PlanSync tells what to change
// on each side and the state once that is done.
//
// A record has no identity of its own in the book; the state pairs each item with the record
// line both sides last agreed on. A record still holding its agreed line is unchanged; a pair
// whose line is gone is matched with a record the book has no pair for by title (or, failing
// that, by most fields in common): that record is the pair's record, changed. Items are told by
// their href and ETag; an item whose ETag moved but whose fields are the agreed ones is no change.
//
//   book \ server   unchanged         changed                 deleted
//   unchanged       -                 record updated          record deleted
//   changed         item updated      both kept (conflict)    item made again from the record
//   deleted         item deleted      record made again       pair dropped
//
// Records and items without a pair are paired by content first (the kind's SameEntry), so that a
// lost or damaged state, or a sync cut off before its state was written, never doubles nor
// deletes anything; the rest are sent as new items or filed as new records. Deletes happen only
// for pairs the state knows. A change sent in a sync that was cut off (Sent* in the pair) counts
// as made when the server's item holds its fields, and is made again otherwise.

#include "book/record_line.h"
#include "sync/item_kind.h"
#include "sync/sync_state.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace kel {

// A record of the book the sync takes part in: its line index, its line as it stands and its
// fields.
struct TSyncEntry {
  int Index = -1;
  QByteArray Line;
  TRecordFields Fields;
};

// An item of the server: its ETag, and its text once fetched.
struct TServerItem {
  QByteArray ETag;
  QByteArray Text;
  bool Fetched = false;
};
using TServerItems = QHash<QString, TServerItem>; // by href

// A change to make on the server, for the pair State.Pairs[Pair] of the plan.
enum class TServerChangeKind { sckCreate, sckUpdate, sckDelete };
struct TServerChange {
  TServerChangeKind Kind = TServerChangeKind::sckCreate;
  size_t Pair = 0;
  QString Href;
  QByteArray Item;    // the item to put (create, update)
  QByteArray IfMatch; // update, delete: the ETag the server must still have; create: none
};

// What a sync does, for its closing notice.
struct TSyncTally {
  int Fetched = 0;     // items filed as new records
  int Sent = 0;        // records sent as new items
  int ChangedHere = 0; // records updated from their items
  int ChangedThere = 0;
  int DeletedHere = 0;
  int DeletedThere = 0;
  int KeptTwice = 0;      // conflicts: both versions kept
  int LongerThere = 0;    // items read that hold more than a record takes (kept on the server)
  QStringList Unreadable; // one reason per item that could not be read (left alone)
};

struct TSyncPlan : TSyncTally {
  std::vector<int> Remove;           // book line indexes to delete
  std::vector<TRecordFields> File;   // entries to file (as the kind's FieldsOf gives them)
  std::vector<TServerChange> Server; // in the order to make them
  // The state once every change is made: pairs of server changes carry Sent* until the server
  // confirms them (ConfirmChange).
  TSyncState State;
  bool BookChanges() const { return !Remove.empty() || !File.empty(); }
};

// The hrefs whose texts PlanSync needs: items the state has no agreed text for at their ETag.
QStringList ItemsToFetch(const TSyncState &state, const TServerItems &server);

// The plan for the book's entries, the state of the last sync and the server's items of the
// kind (every item of the collection, with the texts ItemsToFetch named). folder is the
// collection's path, ending in "/", where new items go.
TSyncPlan PlanSync(const TItemKind &kind, const std::vector<TSyncEntry> &entries,
                   const TSyncState &state, const TServerItems &server, const QString &folder);

// The server made the change (a new ETag, empty when it gave none): the pair agrees on what
// was sent, or is gone after a delete.
void ConfirmChange(TSyncState &state, const TServerChange &change, const QByteArray &etag);

// The states' pairs without the deleted ones (SentDelete confirmed) dropped by ConfirmChange.
void DropDeleted(TSyncState &state);

} // namespace kel
