#pragma once
// The fixture of the sync tests against a real CardDAV server: a fresh Radicale with an empty
// address book "contacts", a book in a temporary folder filed from the starter book, its
// account, and the server's side seen through a client of its own.

#include "book/book_session.h"
#include "sync/dav_client.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "tests/support/radicale.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace kel::test {

// A card as a phone writes it, with what the book has no field for.
QByteArray PhoneCard(const QByteArray &uid, const QByteArray &name, const QByteArray &tel);
// The record lines of a book file, without the markers, sorted.
QList<QByteArray> Records(const QString &path);
// The names of the book's address entries, sorted.
QList<QByteArray> EntryNames(const QString &path);

class TSyncFixture {
protected:
  std::unique_ptr<TRadicale> server_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TBookSession> session_;
  TSyncAccount account_;
  QString password_ = QString::fromLatin1(TRadicale::kPassword);

  QString BookFile() const { return dir_->filePath(QStringLiteral("Test.txt")); }
  QUrl Collection() const { return server_->AddressBookUrl(QStringLiteral("contacts")); }
  TDavClient Client() const;

  // A fresh server with an empty address book, and a book of the given record lines filed
  // under their sections of the starter book (the test is skipped when Radicale is missing).
  void Start(const QList<QByteArray> &records);
  // count phone cards "Person 0".. put straight into the server's storage (count puts would
  // take Radicale minutes), the server stopped meanwhile; their names, sorted.
  QList<QByteArray> StoreCards(int count);

  TSyncResult Sync(const TSyncCallbacks &callbacks = {}) {
    return SyncBook(*session_, account_, password_, callbacks);
  }

  // The server's cards: href -> text.
  QHash<QString, QByteArray> ServerCards();
  QList<QByteArray> ServerNames();
  // The collection's sync token: it moves with every change of the collection.
  QByteArray ServerToken();
  QString PutCard(const QByteArray &name, const QByteArray &card);
  QString HrefOf(const QByteArray &name);
  void ReplaceServerCard(const QByteArray &name, const QByteArray &from, const QByteArray &to);
  void DeleteServerCard(const QByteArray &name);
  // Changes the book as another program would: the line bytes replaced, or removed.
  void ReplaceInBook(const QByteArray &from, const QByteArray &to);
};

} // namespace kel::test
