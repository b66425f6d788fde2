#pragma once
// What a sync keeps between runs, in files beside the book: the account of the book (one per
// book; never a password, which stays in the system's secret store) and, per book and account,
// the state of the last sync: the collection's sync token and, for each item of the collection
// paired with a record, the item and the record line both sides last agreed on, and a change
// sent to the server and not yet confirmed. The state holds items as bytes, whatever their kind.
//
// Both files are compact JSON (written straight as bytes, read with QJsonDocument) with a
// "format" key naming format and version. Byte fields (an item, a record line, an ETag, a
// fingerprint, the sync token) are stored as a string under their own key when they are UTF-8
// with nothing JSON must escape (no control character, quote or backslash), else as base64
// under the key with "64" appended ("line" or "card64"): an item, with its CR LFs, is base64,
// which Qt's JSON reader reads several times faster than a string full of escapes. A pair's
// item is under "card" and "sentCard", the names the first version of the format gave them.
// Empty byte fields are left out, as are an empty uid and a false sentDelete.
// A file that is damaged in any way (cut off, not JSON, another format or version, a value of
// the wrong type, bad base64, two pairs with one href) reads as srDamaged with a one-line reason
// and leaves the state given as it was. Writes go through WriteWholeFile and raise
// TRaisedError ("Cannot create file %s") when they fail, leaving the old file as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace kel {

struct TSyncAccount {
  QUrl Server;
  QString User;
  QUrl Collection;
  QByteArray TrustedFingerprint; // a certificate the user accepted, SHA-256; empty: none
  bool PlainHttpAccepted = false;
  // The CalDAV calendar the book's notes sync with; empty: none, the notes stay on this machine.
  QUrl Calendar;
  // The components the calendar said it takes ("VEVENT", "VJOURNAL"); empty: it did not say, so
  // it takes every kind.
  QStringList CalendarComponents;
  // Whether the user was offered the calendars (so a set-up that chose none is not asked again).
  bool CalendarChosen = false;
  bool operator==(const TSyncAccount &) const = default;
};

// The account as its calendar's sync sees it: the calendar in place of the collection (which
// names the calendar's state file and password key alike).
TSyncAccount CalendarAccount(const TSyncAccount &account);

struct TSyncPair {
  QString Href;
  QByteArray ETag;
  QString Uid;
  QByteArray Item; // the item's text last agreed on
  QByteArray Line; // the record line the book held when agreed, exactly
  // A change sent to the server and not yet confirmed: the item's text put (empty: none), the
  // record line it was made from, or the item's deletion.
  QByteArray SentItem;
  QByteArray SentLine;
  bool SentDelete = false;
  bool operator==(const TSyncPair &) const = default;
};

struct TSyncState {
  QByteArray SyncToken;
  std::vector<TSyncPair> Pairs;
  bool operator==(const TSyncState &) const = default;
};

enum class TStateRead { srMissing, srRead, srDamaged };

// The account file of a book: bookPath + ".sync".
QString AccountPath(const QString &bookPath);
// The state file of a book and account: bookPath + ".sync-" + the first 12 hex digits of the
// SHA-256 of the collection URL, a line feed and the user name, + ".state".
QString StatePath(const QString &bookPath, const TSyncAccount &account);

// Reads the file into account (untouched unless srRead); why gets the reason of srDamaged.
TStateRead ReadAccount(const QString &path, TSyncAccount &account, QString *why = nullptr);
void WriteAccount(const QString &path, const TSyncAccount &account);

TStateRead ReadSyncState(const QString &path, TSyncState &state, QString *why = nullptr);
void WriteSyncState(const QString &path, const TSyncState &state);

// The state from a file's bytes, and the bytes of a state: what the file functions read and
// write, for tests and the fuzzer.
TStateRead ParseSyncState(const QByteArray &bytes, TSyncState &state, QString *why = nullptr);
QByteArray SyncStateBytes(const TSyncState &state);

} // namespace kel
