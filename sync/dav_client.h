#pragma once
// The DAV operations on a collection of items, shared by every flavour (RFC 4918, RFC 6578):
// listing by PROPFIND with ETags and the sync-token, changes by sync-collection, fetching by
// multiget in batches, PUT and DELETE with ETag preconditions; and discovery. What differs
// between flavours (the multiget's report, the item's data property and media type, the home
// set) comes from the protocol given (dav_protocol.h); the requests go through the transport
// (dav_transport.h), whose rules on credentials, certificates, cancel and silence hold for all.

#include "sync/dav_discovery.h"
#include "sync/dav_protocol.h"
#include "sync/dav_transport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <tuple>
#include <vector>

namespace kel {

struct TDavItem {
  QString Href; // as the server gives it
  QByteArray ETag;
};

// An item fetched: its data as the server holds it (a vCard, an iCalendar object).
struct TDavResource {
  QString Href;
  QByteArray ETag;
  QByteArray Data;
};

class TDavClient {
public:
  // protocol: one that lives as long as the client (CardDavProtocol()).
  TDavClient(TDavAccount account, const TDavProtocol &protocol);

  // Polled while waiting (every 50 ms or so); true aborts the requests in flight: dfCancelled.
  void SetCancel(std::function<bool()> cancelled) { transport_.SetCancel(std::move(cancelled)); }
  // Optional: Fetch and PutMany report items done of all; the other calls bytes received of
  // the total (-1 when unknown).
  void SetProgress(std::function<void(qint64 done, qint64 total)> progress) {
    progress_ = std::move(progress);
  }
  // The limit of silence of a request (dav_transport.h; default 60 s).
  void SetIdleTimeout(int milliseconds) { transport_.SetIdleTimeout(milliseconds); }

  // The user's collections of the protocol's flavour (dav_discovery.h).
  std::vector<TDavCollection> Discover(TDavError &error) {
    return DiscoverCollections(transport_, protocol_, error);
  }
  // Every item of the collection with its ETag, and the collection's sync-token (empty when it
  // has none).
  std::vector<TDavItem> List(const QUrl &collection, QByteArray &syncToken, TDavError &error);
  // The changes since token (sync-collection): changed and new items with their ETags, removed
  // hrefs, the new token. A token the server no longer knows gives dfPrecondition with the
  // message "sync token expired": the caller lists the collection instead.
  bool Changes(const QUrl &collection, const QByteArray &token, std::vector<TDavItem> &changed,
               QStringList &removed, QByteArray &newToken, TDavError &error);
  // The items by multiget, in batches of up to 250 with up to 4 in flight, fewer and smaller
  // while the server is slow to answer (fetch_pace.h), in any order; an href the server answers
  // 404 for is left out. Cut off (a failure, a cancel), no new batch starts and the items of the
  // batches answered until then come back with the error.
  std::vector<TDavResource> Fetch(const QUrl &collection, const QStringList &hrefs,
                                  TDavError &error);
  // PUT of the protocol's media type: ifMatch empty -> If-None-Match: * (create only), else
  // If-Match: ifMatch. Returns the new ETag from the answer, empty when the server sends none
  // (then re-list). 412 -> dfPrecondition.
  QByteArray Put(const QString &href, const QByteArray &data, const QByteArray &ifMatch,
                 TDavError &error);
  // Several PUTs (href, data, ifMatch), up to 4 in flight; done(index, etag, error) for each as
  // it completes, in completion order. No new one starts once cancelled (those report
  // dfCancelled).
  void PutMany(const std::vector<std::tuple<QString, QByteArray, QByteArray>> &puts,
               const std::function<void(size_t index, const QByteArray &etag,
                                        const TDavError &error)> &done);
  // DELETE, with If-Match unless ifMatch is empty. 404 counts as done; 412 -> dfPrecondition.
  bool Delete(const QString &href, const QByteArray &ifMatch, TDavError &error);

  // Closes the connections kept open between requests (dav_transport.h).
  void CloseConnections() { transport_.CloseConnections(); }
  // The href against the server URL.
  QUrl Resolve(const QString &href) const { return transport_.Resolve(href); }

private:
  TDavRequest PutRequest(const QString &href, const QByteArray &data,
                         const QByteArray &ifMatch) const;

  TDavTransport transport_;
  const TDavProtocol &protocol_;
  std::function<void(qint64, qint64)> progress_;
};

} // namespace kel
