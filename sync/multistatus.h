#pragma once
// WebDAV multistatus answers (RFC 4918, RFC 6578) and the request bodies the client sends: pure
// XML on Qt Core, no network, no word of any one flavour: a flavour's properties (an item's
// data, a home set, a collection's type) are kept by their names, for its protocol object to
// pick out (dav_protocol.h).
//
// Elements are told apart by namespace URI, never by prefix. The DAV: properties the sync uses
// are read into their own fields; other DAV: properties are skipped; a property of any other
// namespace is kept as a value: the first DAV:href inside it (a home set), else its text, and
// the name attributes of its elements (a calendar's component set).
// Hrefs are kept as the server wrote them (trimmed, not percent-decoded), ETags as written,
// quotes included.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kel {

// A property's or element's name: namespace URI and local name.
using TDavProperty = std::pair<QString, QString>;

extern const QString kDavNamespace; // "DAV:"

// A property outside DAV: as read: its text (UTF-8), or the first href it holds; and the name
// attributes of the elements directly in it (the comp names of a calendar's
// supported-calendar-component-set).
struct TDavValue {
  TDavProperty Name;
  QByteArray Text;
  bool IsHref = false;
  QStringList Names{};
  bool operator==(const TDavValue &) const = default;
};

// One <response> of a multistatus. The properties come from the propstats whose status is 2xx
// (a propstat without a status counts as 200); a 404 propstat (property not there) adds nothing.
struct TDavResponse {
  QString Href;
  // The response-level <status> when there is one (404: the member was removed, in a
  // sync-collection answer; or not found, in a multiget); else the status of the first 2xx
  // propstat, else that of the first propstat; 0 when none is given.
  int Status = 0;
  QByteArray ETag;
  bool IsCollection = false;
  std::vector<TDavProperty> Types; // the other members of resourcetype
  QString DisplayName;
  QString CurrentUserPrincipal;  // its href
  QByteArray SyncToken;          // the collection's own sync-token property
  std::vector<TDavValue> Values; // non-empty, one per name, in the order first read

  bool HasType(const TDavProperty &type) const;
  // The text of a value (empty when there is none).
  QByteArray Value(const TDavProperty &name) const;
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

// A PROPFIND body asking for these properties.
QByteArray PropfindBody(const std::vector<TDavProperty> &properties);
// getetag, resourcetype and sync-token: a collection's listing.
QByteArray EtagPropfindBody();
// A sync-collection REPORT (RFC 6578, sync-level 1) from the token (empty: the initial sync),
// asking for getetag.
QByteArray SyncCollectionBody(const QByteArray &token);
// A multiget REPORT (the report element given) for these hrefs (XML-escaped), asking for
// getetag and the data property.
QByteArray MultigetBody(const TDavProperty &report, const TDavProperty &data,
                        const QStringList &hrefs);
// An extended MKCOL body (RFC 5689) making a collection of this type with this display name and
// the further properties given (a value's Names written as elements of its namespace named comp).
QByteArray MakeCollectionBody(const TDavProperty &type, const QString &displayName,
                              const std::vector<TDavValue> &more = {});

} // namespace kel
