/*
 * Walks from the account's URL to the user's collections with PROPFINDs that share one body. Run
 * calls FindHome first, which may come back with a collection, a home set, a principal, a failure
 * or nothing. A principal alone costs one more request to learn its home set, and CollectionsIn
 * then lists the home at depth 1. The steps pass their results on in home_, principal_ and
 * firstError_, so their order matters and one object serves one Run.
 */
#include "sync/dav_discovery.h"

#include <optional>

namespace kel {
namespace {

// The base has to be the address that answered: after a redirect from one host to another, a bare
// path such as "/dav/u/" belongs to the second host.
QUrl Resolved(const QUrl &base, const QString &href) {
  return base.resolved(QUrl(href, QUrl::TolerantMode));
}

// Failures after which no other address is worth a try: wrong credentials, a certificate or
// plain HTTP refused, cancelled. (A 403 only says this path is not the account's: the next one
// may be.)
bool Final(const TDavError &failure) {
  // 401 and 403 share dfAuth, so the status has to tell them apart.
  return (failure.Failure == TDavFailure::dfAuth && failure.Status == 401) ||
         failure.Failure == TDavFailure::dfUntrustedCertificate ||
         failure.Failure == TDavFailure::dfPlainHttp || failure.Failure == TDavFailure::dfCancelled;
}

class TDiscovery {
public:
  TDiscovery(TDavTransport &transport, const TDavProtocol &protocol)
      : transport_(transport), protocol_(protocol) {
    // The home set is asked for in each request, so a server that names it at the first address
    // saves the request to the principal.
    std::vector<TDavProperty> asked{{kDavNamespace, QStringLiteral("resourcetype")},
                                    {kDavNamespace, QStringLiteral("displayname")},
                                    {kDavNamespace, QStringLiteral("current-user-principal")},
                                    protocol.HomeSet()};
    for (const TDavProperty &property : protocol.CollectionProperties())
      asked.push_back(property);
    body_ = PropfindBody(asked);
  }

  std::vector<TDavCollection> Run(TDavError &error) {
    error = {};
    std::vector<TDavCollection> found;
    // A false return leaves found empty with error set; a collection found at this point makes the
    // home set needless.
    if (!FindHome(found, error) || !found.empty())
      return found;
    if (home_.isEmpty() && !principal_.isEmpty()) {
      QUrl answered;
      const std::optional<TMultistatus> read = Propfind(principal_, "0", answered, error);
      if (!read)
        return {};
      // When the principal names no home set either, home_ stays empty and the check below reports
      // it.
      if (const TDavResponse *response = Self(*read, answered))
        home_ = Home(*response, answered);
    }
    // The first failure says more than a general "names no": with a 403 at the account's URL and a
    // 404 at the well-known address, the 403 is reported.
    if (home_.isEmpty()) {
      error = firstError_
                  ? firstError_
                  : DavFailure(TDavFailure::dfNotFound,
                               QStringLiteral("%1 names no %2 for this account")
                                   .arg(HostOf(transport_.Server()), protocol_.CollectionsNoun()));
      return {};
    }
    return CollectionsIn(home_, error);
  }

private:
  // answered is the address after any redirects, and is set on failure too. Hrefs in the
  // multistatus are to be resolved against it, not against url.
  std::optional<TMultistatus> Propfind(const QUrl &url, const char *depth, QUrl &answered,
                                       TDavError &failure) {
    const TDavAnswer answer =
        transport_.RunOne({"PROPFIND", url, body_, {{"Depth", depth}, {"Content-Type", kXmlType}}});
    answered = answer.Url;
    if (answer.Error) {
      failure = answer.Error;
      return std::nullopt;
    }
    return MultistatusAnswer(answer.Status, answer.Body, answer.Url, failure);
  }

  // The response about the URL asked for (the first when none names it).
  static const TDavResponse *Self(const TMultistatus &read, const QUrl &url) {
    // Servers may write their own href with or without a trailing slash or with other escapes, so
    // the match goes through IsAbout instead of comparing strings.
    for (const TDavResponse &response : read.Responses) {
      if (IsAbout(response, url))
        return &response;
    }
    return read.Responses.empty() ? nullptr : &read.Responses.front();
  }

  QUrl Home(const TDavResponse &response, const QUrl &answered) const {
    const QByteArray home = response.Value(protocol_.HomeSet());
    return home.isEmpty() ? QUrl() : Resolved(answered, QString::fromUtf8(home));
  }

  // The account's URL, then the well-known address on its host: a home set, a principal, or the
  // URL itself one of the collections (found). False on a failure that ends the discovery
  // (error); the first of the others is kept for when nothing is found.
  bool FindHome(std::vector<TDavCollection> &found, TDavError &error) {
    const QUrl start = transport_.Server();
    std::vector<QUrl> tries{start};
    QUrl wellKnown = start;
    // Scheme, host and port stay those of the account's URL; only path and query are replaced.
    wellKnown.setPath(protocol_.WellKnownPath());
    wellKnown.setQuery(QString());
    // An account URL that already has the well-known path is not asked twice.
    if (!SamePath(wellKnown, start))
      tries.push_back(wellKnown);
    for (const QUrl &url : tries) {
      QUrl answered;
      TDavError failure;
      const std::optional<TMultistatus> read = Propfind(url, "0", answered, failure);
      if (!read) {
        if (Final(failure)) {
          error = failure;
          return false;
        }
        // The loop goes on to the next address. Failures passed over here do not reach error, so a
        // later success returns without one.
        if (!firstError_)
          firstError_ = failure;
        continue;
      }
      const TDavResponse *response = Self(*read, answered);
      if (!response)
        continue;
      if (protocol_.Offers(*response)) {
        // The collection is stored under the address that answered, so later requests to it need
        // not be redirected again.
        found.push_back({answered, response->DisplayName, protocol_.Components(*response)});
        return true;
      }
      home_ = Home(*response, answered);
      if (!response->CurrentUserPrincipal.isEmpty())
        principal_ = Resolved(answered, response->CurrentUserPrincipal);
      // Either one is enough to go on; with neither, the next address gets its turn.
      if (!home_.isEmpty() || !principal_.isEmpty())
        return true;
    }
    return true;
  }

  std::vector<TDavCollection> CollectionsIn(const QUrl &home, TDavError &error) {
    QUrl answered;
    const std::optional<TMultistatus> read = Propfind(home, "1", answered, error);
    if (!read)
      return {};
    std::vector<TDavCollection> collections;
    for (const TDavResponse &response : read->Responses) {
      // Depth 1 also returns the home itself, which drops out here unless the protocol offers it.
      // Members reported with a status outside 2xx are left out.
      if (protocol_.Offers(response) && response.Status >= 200 && response.Status <= 299)
        collections.push_back({Resolved(answered, response.Href), response.DisplayName,
                               protocol_.Components(response)});
    }
    return collections;
  }

  static constexpr const char *kXmlType = "application/xml; charset=utf-8";

  TDavTransport &transport_;
  const TDavProtocol &protocol_;
  QByteArray body_;
  QUrl principal_, home_;
  TDavError firstError_;
};

} // namespace

std::vector<TDavCollection> DiscoverCollections(TDavTransport &transport,
                                                const TDavProtocol &protocol, TDavError &error) {
  return TDiscovery(transport, protocol).Run(error);
}

} // namespace kel
