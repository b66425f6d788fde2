#pragma once
// WebDAV multistatus answers (RFC 4918) as CardDAV servers send them, and the request bodies
// the client sends: pure XML on Qt Core, no network.
//
// Elements are told apart by namespace URI, never by prefix: DAV: for WebDAV and
// urn:ietf:params:xml:ns:carddav for CardDAV; anything else (Apple's getctag and the like) is
// skipped. Hrefs are kept as the server wrote them (trimmed, not percent-decoded), ETags as
// written, quotes included.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kel {

// One <response> of a multistatus. The properties come from the propstats whose status is 2xx
// (a propstat without a status counts as 200); a 404 propstat (property not there) adds nothing.
struct TDavResponse {
  QString Href;
  // The response-level <status> when there is one (404: the member was removed, in a
  // sync-collection answer; or not found, in a multiget); else the status of the first 2xx
  // propstat, else that of the first propstat; 0 when none is given.
  int Status = 0;
  QByteArray ETag;
  QByteArray AddressData; // the card, UTF-8
  bool IsCollection = false;
  bool IsAddressBook = false;
  QString DisplayName;
  QString CurrentUserPrincipal; // its href
  QString AddressbookHomeSet;   // the first href
  QByteArray SyncToken;         // the collection's own sync-token property
};

struct TMultistatus {
  std::vector<TDavResponse> Responses; // only responses with an href
  QByteArray SyncToken;                // the top-level token of a sync-collection answer
};

// Reads a multistatus body; nullopt (and why, one line) when it is not well-formed XML or its
// root is not DAV: multistatus. Never crashes on any input.
std::optional<TMultistatus> ReadMultistatus(const QByteArray &xml, QString *why = nullptr);

// Writes a multistatus as a server would (test servers, fixtures, the fuzz target's round
// trip); ReadMultistatus reads back what it was given.
QByteArray WriteMultistatus(const TMultistatus &multistatus);

// A property to ask for: namespace URI and local name.
using TDavProperty = std::pair<QString, QString>;

extern const QString kDavNamespace;     // "DAV:"
extern const QString kCardDavNamespace; // "urn:ietf:params:xml:ns:carddav"

// A PROPFIND body asking for these properties.
QByteArray PropfindBody(const std::vector<TDavProperty> &properties);
// getetag, resourcetype and sync-token: a collection's listing.
QByteArray EtagPropfindBody();
// resourcetype, displayname, current-user-principal and addressbook-home-set: discovery.
QByteArray DiscoveryPropfindBody();
// A sync-collection REPORT (RFC 6578, sync-level 1) from the token (empty: the initial sync),
// asking for getetag.
QByteArray SyncCollectionBody(const QByteArray &token);
// An addressbook-multiget REPORT for these hrefs (XML-escaped), asking for getetag and
// address-data.
QByteArray MultigetBody(const QStringList &hrefs);
// An extended MKCOL body (RFC 5689) making an address book with this display name.
QByteArray MakeAddressBookBody(const QString &displayName);

} // namespace kel
