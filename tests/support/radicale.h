#pragma once
// A real CardDAV and CalDAV server for the sync tests: Radicale on a free port of 127.0.0.1, its
// configuration, storage and users file in a temporary folder. One user, "ann" with the password
// "s3cret pass", who may reach only her own collections. Stop() and Start() again keep the port
// and the storage, so a test can take the server away in the middle of a sync.

#include "tests/support/dav_server.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace kel::test {

class TRadicale {
public:
  static constexpr const char *kUser = "ann";
  static constexpr const char *kPassword = "s3cret pass";

  TRadicale();
  ~TRadicale();
  TRadicale(const TRadicale &) = delete;
  TRadicale &operator=(const TRadicale &) = delete;

  // Whether Radicale is installed here; tests QSKIP when it is not.
  static bool Installed();

  // Starts the server and waits until its port answers; false (and Error() says why) when it
  // did not come up.
  bool Start();
  // Ends the server; the storage stays.
  void Stop();
  bool Running() const;
  QString Error() const { return Why; }

  // http://127.0.0.1:PORT/
  QUrl Url() const;
  // The URL of an address book of the user: /ann/NAME/.
  QUrl AddressBookUrl(const QString &name) const;
  // Makes an address book collection NAME of the user (extended MKCOL); false when the server
  // refused it.
  bool MakeAddressBook(const QString &name, const QString &displayName = {});
  // The URL of a calendar of the user, /ann/NAME/, and one made (MKCALENDAR) asking for these
  // components; false when the server refused it.
  QUrl CalendarUrl(const QString &name) const { return AddressBookUrl(name); }
  bool MakeCalendar(const QString &name, const QString &displayName, const QStringList &components);
  // Where the server keeps the cards of the user's address book NAME, one file each: cards
  // written there while the server is stopped are the collection's when it starts again.
  QString StorageFolder(const QString &name) const;

private:
  QTemporaryDir Dir;
  TDavServer Server{QStringLiteral("radicale")};
  QString Why;
};

} // namespace kel::test
