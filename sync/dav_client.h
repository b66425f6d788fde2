#pragma once
// The CardDAV client (RFC 6352) on Qt Core and Qt Network: discovery, listing, changes by
// sync-collection, fetching by multiget, PUT and DELETE with ETag preconditions.
//
// The calls block: each runs its requests in a local QEventLoop, so it works in a GUI thread and
// in a QCoreApplication alike, without threads. A cancel function is polled while waiting.
//
// Security: Basic credentials are sent preemptively, and only over HTTPS, or over plain HTTP to
// a loopback host or when the account accepts plain HTTP; any other plain HTTP request fails
// with dfPlainHttp before a byte is sent. Certificates are checked against the system's
// authorities; one that fails is trusted only when its SHA-256 equals the account's trusted
// fingerprint. The password never appears in a message or in the log.

#include <QByteArray>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

class QNetworkAccessManager;

namespace kel {

struct TDavAccount {
  QUrl Server;
  QString User;
  QString Password;
  // Lowercase hex SHA-256 of the leaf certificate the user trusted; empty: none.
  QByteArray TrustedFingerprint;
  bool PlainHttpAccepted = false;
};

enum class TDavFailure {
  dfNone,
  dfNetwork,              // no connection, no answer, the connection broke
  dfAuth,                 // 401 or 403
  dfUntrustedCertificate, // the certificate failed and is not the trusted one
  dfPlainHttp,            // credentials would go over plain HTTP
  dfServer,               // 5xx or another unexpected status
  dfCancelled,
  dfPrecondition, // 412, or an expired sync token
  dfNotFound,     // 404
  dfProtocol      // an answer that cannot be read
};

struct TDavError {
  TDavFailure Failure = TDavFailure::dfNone;
  QString Message;        // one line for users
  QByteArray Fingerprint; // lowercase hex SHA-256 of the leaf, with dfUntrustedCertificate
  int Status = 0;         // the HTTP status, when there was one
  explicit operator bool() const { return Failure != TDavFailure::dfNone; }
};

struct TDavCollection {
  QUrl Url;
  QString DisplayName;
};

struct TDavItem {
  QString Href; // as the server gives it
  QByteArray ETag;
};

struct TDavCard {
  QString Href;
  QByteArray ETag;
  QByteArray Text;
};

// Lowercase hex SHA-256 of the certificate's DER bytes.
QByteArray CertificateFingerprint(const QSslCertificate &certificate);
// Whether a leaf certificate that failed the system's checks is trusted anyway: its fingerprint
// equals the trusted one (compared without regard to case, colons and blanks allowed).
bool TrustsCertificate(const QSslCertificate &leaf, const QByteArray &trustedFingerprint);
// 127.0.0.0/8, ::1, "localhost".
bool IsLoopbackHost(const QString &host);

class TDavClient {
public:
  explicit TDavClient(TDavAccount account);
  ~TDavClient();
  TDavClient(const TDavClient &) = delete;
  TDavClient &operator=(const TDavClient &) = delete;

  // Polled while waiting (every 50 ms or so); true aborts the requests in flight: dfCancelled.
  void SetCancel(std::function<bool()> cancelled);
  // Optional: Fetch and PutMany report cards done of all; the other calls bytes received of
  // the total (-1 when unknown).
  void SetProgress(std::function<void(qint64 done, qint64 total)> progress);
  // A request without progress for this long fails with dfNetwork (default 60 s). Only silence
  // counts: no byte of the request moving either way while the server could be at it. A request
  // that has had no byte of its answer yet waits behind others of ours to the same server (one
  // that answers one at a time) as long as their bytes move: their progress, and the end of one
  // of them, starts its count again.
  void SetIdleTimeout(int milliseconds);

  // RFC 6764: the account's URL, then /.well-known/carddav on its host (redirects followed:
  // same scheme and host, or to HTTPS), current-user-principal -> addressbook-home-set -> the
  // address books in the home. When the URL is itself an address book, that one is the answer.
  std::vector<TDavCollection> Discover(TDavError &error);
  // Every card of the collection with its ETag, and the collection's sync-token (empty when it
  // has none).
  std::vector<TDavItem> List(const QUrl &collection, QByteArray &syncToken, TDavError &error);
  // The changes since token (sync-collection): changed and new items with their ETags, removed
  // hrefs, the new token. A token the server no longer knows gives dfPrecondition with the
  // message "sync token expired": the caller lists the collection instead.
  bool Changes(const QUrl &collection, const QByteArray &token, std::vector<TDavItem> &changed,
               QStringList &removed, QByteArray &newToken, TDavError &error);
  // The cards by multiget, in batches of up to 250 with up to 4 in flight, fewer and smaller while
  // the server is slow to answer (fetch_pace.h), in any order; an href the server answers 404
  // for is left out. Cut off (a failure, a cancel), no new batch starts and the cards of the
  // batches answered until then come back with the error.
  std::vector<TDavCard> Fetch(const QUrl &collection, const QStringList &hrefs, TDavError &error);
  // PUT text/vcard: ifMatch empty -> If-None-Match: * (create only), else If-Match: ifMatch.
  // Returns the new ETag from the answer, empty when the server sends none (then re-list).
  // 412 -> dfPrecondition.
  QByteArray Put(const QString &href, const QByteArray &card, const QByteArray &ifMatch,
                 TDavError &error);
  // Several PUTs, up to 4 in flight; done(index, etag, error) for each as it completes, in
  // completion order. No new one starts once cancelled (those report dfCancelled).
  void PutMany(const std::vector<std::tuple<QString, QByteArray, QByteArray>> &puts,
               const std::function<void(size_t index, const QByteArray &etag,
                                        const TDavError &error)> &done);
  // DELETE, with If-Match unless ifMatch is empty. 404 counts as done; 412 -> dfPrecondition.
  bool Delete(const QString &href, const QByteArray &ifMatch, TDavError &error);

  // The href against the server URL.
  QUrl Resolve(const QString &href) const;

  struct TRequest;
  struct TAnswer;
  // The requests of one Run, handed out one at a time.
  class TQueue {
  public:
    virtual ~TQueue() = default;
    // The next request to send and the tag its answer comes back with; false when none is left.
    virtual bool Next(TRequest &request, size_t &tag) = 0;
    // How many may be in flight now.
    virtual size_t InFlight() const = 0;
    // A request ended: an error, or the server's answer.
    virtual void Finished(size_t tag, TAnswer &answer) = 0;
  };

private:
  void Run(TQueue &queue, const std::function<void(qint64, qint64)> &byteProgress = {});
  void Run(std::vector<TRequest> &requests, size_t inFlight,
           const std::function<void(size_t, TAnswer &)> &finished);
  TAnswer RunOne(TRequest request);

  TDavAccount Account;
  std::unique_ptr<QNetworkAccessManager> Manager;
  std::function<bool()> Cancelled;
  std::function<void(qint64, qint64)> Progress;
  int IdleTimeout = 60000;
};

} // namespace kel
