#pragma once
// The HTTP side of every DAV flavour on Qt Network: requests sent and their answers, several in
// flight at once, redirects, credentials, the server's certificate, cancel and the idle limit.
// It knows nothing of what the requests ask for.
//
// The calls block: each runs its requests in a local QEventLoop, so it works in a GUI thread and
// in a QCoreApplication alike, without threads. A cancel function is polled while waiting.
//
// Security: Basic credentials are sent preemptively, and only over HTTPS, or over plain HTTP to
// a loopback host or when the account accepts plain HTTP; any other plain HTTP request fails
// with dfPlainHttp before a byte is sent. Redirects are followed to the same scheme, host and
// port, or to HTTPS, at most five. Certificates are checked against the system's authorities;
// one that fails is trusted only when its SHA-256 equals the account's trusted fingerprint.
// The password never appears in a message or in the log.

#include "sync/dav_error.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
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

// One request as the client sends it: the Authorization header is added when it goes out.
struct TDavRequest {
  QByteArray Verb;
  QUrl Url;
  QByteArray Body;
  QList<std::pair<QByteArray, QByteArray>> Headers;
};

// What came back: an HTTP status and body, or a failure before there was one (network,
// certificate, plain HTTP, cancelled, the idle limit).
struct TDavAnswer {
  int Status = 0;
  QByteArray Body;
  QByteArray ETag;
  QUrl Url;      // where the answer came from, after redirects
  QUrl Location; // where a redirect sends the request on
  TDavError Error;
  qint64 ServiceMs = 0; // from when the server could begin on it (sent, or the answer before it
                        // ended) to its end
};

// Lowercase hex SHA-256 of the certificate's DER bytes.
QByteArray CertificateFingerprint(const QSslCertificate &certificate);
// Whether a leaf certificate that failed the system's checks is trusted anyway: its fingerprint
// equals the trusted one (compared without regard to case, colons and blanks allowed).
bool TrustsCertificate(const QSslCertificate &leaf, const QByteArray &trustedFingerprint);
// 127.0.0.0/8, ::1, "localhost".
bool IsLoopbackHost(const QString &host);

class TDavTransport {
public:
  // The requests of one Run, handed out one at a time.
  class TQueue {
  public:
    virtual ~TQueue() = default;
    // The next request to send and the tag its answer comes back with; false when none is left.
    virtual bool Next(TDavRequest &request, size_t &tag) = 0;
    // How many may be in flight now (at least one is).
    virtual size_t InFlight() const = 0;
    // A request ended: an error, or the server's answer.
    virtual void Finished(size_t tag, TDavAnswer &answer) = 0;
  };

  explicit TDavTransport(TDavAccount account);
  ~TDavTransport();
  TDavTransport(const TDavTransport &) = delete;
  TDavTransport &operator=(const TDavTransport &) = delete;

  // Polled while waiting (every 50 ms or so); true aborts the requests in flight, and those not
  // yet sent end without being sent: dfCancelled.
  void SetCancel(std::function<bool()> cancelled);
  // A request without progress for this long fails with dfNetwork (default 60 s). Only silence
  // counts: no byte of the request moving either way while the server could be at it. A request
  // that has had no byte of its answer yet waits behind others of ours to the same server (one
  // that answers one at a time) as long as their bytes move: their progress, and the end of one
  // of them, starts its count again.
  void SetIdleTimeout(int milliseconds);
  int IdleTimeout() const { return idleTimeout_; }

  // Closes the connections kept open for the next request, so that the server's connection
  // slots are free for another client of ours (a server such as Radicale serves only a few
  // connections at once, and an idle kept one holds its slot).
  void CloseConnections();

  // The account's server URL, without user info.
  const QUrl &Server() const { return account_.Server; }
  // The href against the server URL.
  QUrl Resolve(const QString &href) const;

  // Runs the queue's requests, up to its in-flight number at once; byteProgress (optional) gets
  // the bytes received of each answer and its total (-1 when unknown).
  void Run(TQueue &queue, const std::function<void(qint64, qint64)> &byteProgress = {});
  // One request.
  TDavAnswer RunOne(TDavRequest request,
                    const std::function<void(qint64, qint64)> &byteProgress = {});
  // Several, up to inFlight at once; finished(index, answer) as each ends, in that order.
  void RunAll(std::vector<TDavRequest> requests, size_t inFlight,
              const std::function<void(size_t, TDavAnswer &)> &finished);

private:
  TDavAccount account_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::function<bool()> cancelled_;
  int idleTimeout_ = 60000;
};

} // namespace kel
