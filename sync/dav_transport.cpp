/*
 * Sends DAV requests through one QNetworkAccessManager and blocks the caller in a local event loop
 * until they are done. A TQueue supplies the requests; TRequestLoop keeps a TSlot for each one in
 * flight, follows redirects itself and hands the outcome back through Finished under the request's
 * tag. Ended drives the work: it frees a place, reports or redirects, starts more and quits the
 * loop when nothing is active. A poll timer handles cancel and silence by aborting replies, which
 * brings them to Ended as well.
 */
#include "sync/dav_transport.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <map>

namespace kel {

QByteArray CertificateFingerprint(const QSslCertificate &certificate) {
  if (certificate.isNull())
    return {};
  return certificate.digest(QCryptographicHash::Sha256).toHex();
}

// The fingerprint may be typed with colons, spaces or capitals: "AB:CD" is compared as "abcd".
// SHA-256 in hex is 64 characters, so an empty or shortened fingerprint matches no certificate.
bool TrustsCertificate(const QSslCertificate &leaf, const QByteArray &trustedFingerprint) {
  QByteArray trusted;
  for (const char c : trustedFingerprint) {
    if (c != ':' && c != ' ')
      trusted.append(char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
  }
  return !leaf.isNull() && trusted.size() == 64 && CertificateFingerprint(leaf) == trusted;
}

bool IsLoopbackHost(const QString &host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
      host.compare(QStringLiteral("localhost."), Qt::CaseInsensitive) == 0)
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kMaxRedirects = 5;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The failure of a request that got no HTTP answer.
TDavError NetworkError(QNetworkReply::NetworkError code, const QString &text, const QUrl &url) {
  // The codes named below get a sentence of their own; the others show Qt's text, simplified so
  // that the message stays on one line.
  const QString host = HostOf(url);
  switch (code) {
  case QNetworkReply::ConnectionRefusedError:
    return DavFailure(TDavFailure::dfNetwork,
                      QStringLiteral("%1 refused the connection").arg(host));
  case QNetworkReply::HostNotFoundError:
    return DavFailure(TDavFailure::dfNetwork,
                      QStringLiteral("The server name %1 could not be found").arg(host));
  case QNetworkReply::TimeoutError:
    return DavFailure(TDavFailure::dfNetwork, QStringLiteral("%1 did not answer").arg(host));
  case QNetworkReply::RemoteHostClosedError:
    return DavFailure(TDavFailure::dfNetwork, QStringLiteral("%1 closed the connection").arg(host));
  case QNetworkReply::SslHandshakeFailedError:
    return DavFailure(TDavFailure::dfNetwork,
                      QStringLiteral("The secure connection to %1 failed").arg(host));
  default:
    return DavFailure(TDavFailure::dfNetwork,
                      QStringLiteral("Could not reach %1: %2").arg(host, text.simplified()));
  }
}

// Plain HTTP carries the password in the clear: only to this machine, or when accepted.
TDavError CheckTransport(const QUrl &url, bool plainAccepted) {
  // Called for each send, redirects included, so a hop from HTTPS to another scheme meets the same
  // rule as the first address.
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("https"))
    return {};
  if (scheme == QStringLiteral("http")) {
    if (IsLoopbackHost(url.host()) || plainAccepted)
      return {};
    return DavFailure(TDavFailure::dfPlainHttp,
                      QStringLiteral("%1 would get the password unencrypted over plain HTTP; use "
                                     "https:// or accept plain HTTP for this account")
                          .arg(HostOf(url)));
  }
  return DavFailure(TDavFailure::dfNetwork,
                    QStringLiteral("%1 is not an http:// or https:// address")
                        .arg(url.toString(QUrl::RemoveUserInfo)));
}

bool SameServer(const QUrl &a, const QUrl &b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port() == b.port();
}

// One Run: the requests of the queue sent, up to its in-flight number at once, in a local event
// loop. Redirects are followed within the rules of CheckTransport, to the same scheme and host
// or to HTTPS.
class TRequestLoop {
public:
  TRequestLoop(QNetworkAccessManager &manager, const TDavAccount &account,
               TDavTransport::TQueue &queue)
      : manager_(manager), account_(account), queue_(queue) {
    // Basic authentication: user "u" with password "p" gives "u:p", sent as "Basic dTpw". Without
    // a user no Authorization header is sent.
    if (!account.User.isEmpty())
      authorization_ = "Basic " + (account.User + u':' + account.Password).toUtf8().toBase64();
  }
  // Replies are deleted here and not in Ended, which runs inside the reply's own finished signal;
  // Poll may also still hold pointers to them.
  ~TRequestLoop() {
    for (QNetworkReply *reply : ended_)
      delete reply;
  }

  std::function<bool()> Cancelled;
  std::function<void(qint64, qint64)> ByteProgress;
  int IdleTimeout = 60000;

  void Exec() {
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    QObject::connect(&poll, &QTimer::timeout, &loop_, [this] { Poll(); });
    StartMore();
    // When each request was refused or cancelled at once, nothing is left to call quit, and exec
    // would never return.
    if (active_.empty())
      return;
    poll.start();
    loop_.exec();
  }

private:
  struct TSlot {
    // The queue's number for the request. It survives redirects, so the answer is reported under
    // the right one.
    size_t Tag = 0;
    TDavRequest Request;
    QUrl Url;
    QString Server; // scheme, host and port of Url, to tell the requests to one server
    int Redirects = 0;
    QElapsedTimer Idle;  // since the last sign of progress
    QElapsedTimer Since; // since the server could begin on it: sent, or another answer ended
    bool Answering = false, Cancelled = false, TimedOut = false, Untrusted = false;
    QByteArray Fingerprint;
  };

  bool IsCancelled() {
    // Once true it stays true for this Run and the callback is not asked again, so a callback that
    // flips back cannot restart the queue halfway.
    cancelled_ = cancelled_ || (Cancelled && Cancelled());
    return cancelled_;
  }

  void StartMore() {
    TDavRequest request;
    size_t tag = 0;
    // The limit is asked anew each time, so a queue can change its pace during a Run; a limit of 0
    // counts as 1, or the Run would stall. Next comes second because it takes a request out of the
    // queue, which must not happen without a free place.
    while (active_.size() < std::max<size_t>(1, queue_.InFlight()) && queue_.Next(request, tag)) {
      // After a cancel the queue is still emptied, so that each remaining request gets its
      // Finished call.
      if (IsCancelled()) {
        TDavAnswer answer;
        answer.Url = request.Url;
        answer.Error = DavFailure(TDavFailure::dfCancelled, QStringLiteral("Cancelled"));
        queue_.Finished(tag, answer);
        continue;
      }
      TSlot slot;
      slot.Tag = tag;
      slot.Url = request.Url;
      slot.Request = std::move(request);
      Send(std::move(slot));
    }
  }

  void Send(TSlot slot) {
    // Redirect targets can carry a user name and password too; they are dropped before the URL is
    // sent, kept or shown.
    slot.Url.setUserInfo({});
    // A refusal is reported right here and no slot is made, so callers must not report the request
    // again.
    if (TDavError refused = CheckTransport(slot.Url, account_.PlainHttpAccepted)) {
      TDavAnswer answer;
      answer.Url = slot.Url;
      answer.Error = refused;
      queue_.Finished(slot.Tag, answer);
      return;
    }
    // Redirects are left to FollowRedirect, so that each hop passes through CheckTransport.
    // Answers come from the network and not from a cache, as a stale listing would hide changes,
    // and cookies are not stored.
    QNetworkRequest out(slot.Url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : slot.Request.Headers)
      out.setRawHeader(name, value);
    // Set after the request's own headers, so the account's credentials replace an Authorization
    // header given there.
    if (!authorization_.isEmpty())
      out.setRawHeader("Authorization", authorization_);
    QNetworkReply *reply = manager_.sendCustomRequest(out, slot.Request.Verb, slot.Request.Body);
    slot.Server = slot.Url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    slot.Idle.start();
    slot.Since.start();
    // The slot is stored before the signals are connected, since the handlers find their request
    // by looking up the reply here.
    active_.emplace(reply, std::move(slot));
    QObject::connect(
        reply, &QNetworkReply::sslErrors, reply,
        [this, reply](const QList<QSslError> &errors) { CheckCertificate(reply, errors); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [this, reply] { Moved(reply, true); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [this, reply](qint64 done, qint64 total) {
                       // A report of 0 bytes restarts the silence count but does not mean that the
                       // answer has begun.
                       Moved(reply, done > 0);
                       if (ByteProgress && done > 0)
                         ByteProgress(done, total);
                     });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [this, reply] { Moved(reply, false); });
    QObject::connect(reply, &QNetworkReply::finished, &loop_, [this, reply] { Ended(reply); });
  }

  // Runs only when Qt's own check of the certificate found errors. ignoreSslErrors has to be
  // called while the signal is being handled; otherwise the handshake fails, and the Untrusted
  // mark lets AnswerOf name the certificate as the cause.
  void CheckCertificate(QNetworkReply *reply, const QList<QSslError> &errors) {
    auto found = active_.find(reply);
    if (found == active_.end())
      return;
    QSslCertificate leaf;
    const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
    if (!chain.isEmpty())
      leaf = chain.first();
    for (const QSslError &error : errors) {
      // With no chain at hand, the first certificate an error carries stands in for the leaf.
      if (leaf.isNull())
        leaf = error.certificate();
    }
    if (TrustsCertificate(leaf, account_.TrustedFingerprint)) {
      reply->ignoreSslErrors(errors);
    } else {
      found->second.Untrusted = true;
      found->second.Fingerprint = CertificateFingerprint(leaf);
    }
  }

  // Bytes of the request moved (answer: of its answer): its own count starts again, and so does
  // that of every request to the same server still waiting for its answer to begin.
  void Moved(QNetworkReply *reply, bool answer) {
    auto found = active_.find(reply);
    if (found == active_.end())
      return;
    found->second.Idle.start();
    found->second.Answering = found->second.Answering || answer;
    if (answer)
      RestartWaiting(found->second.Server, false);
  }

  // Another request to the server made progress (ended: its answer is complete, and the server
  // may now begin on the next).
  void RestartWaiting(const QString &server, bool ended) {
    // A server may work through parallel requests one by one. With 40 s for each and a limit of 60
    // s, the second would time out at 60 s although its turn came at 40 s; restarting Idle
    // prevents that, and restarting Since makes its ServiceMs about 40 s instead of 80.
    for (auto &[reply, slot] : active_) {
      if (slot.Answering || slot.Server != server)
        continue;
      slot.Idle.start();
      if (ended)
        slot.Since.start();
    }
  }

  void Poll() {
    const bool stop = IsCancelled();
    // abort emits finished at once, and Ended then changes active_. So the replies are collected
    // first, and the flags are set beforehand for AnswerOf to read.
    std::vector<QNetworkReply *> aborting;
    for (auto &[reply, slot] : active_) {
      if (stop)
        slot.Cancelled = true;
      else if (slot.Idle.hasExpired(IdleTimeout))
        slot.TimedOut = true;
      else
        continue;
      aborting.push_back(reply);
    }
    for (QNetworkReply *reply : aborting)
      reply->abort();
  }

  void Ended(QNetworkReply *reply) {
    auto found = active_.find(reply);
    if (found == active_.end())
      return;
    // The slot leaves active_ before RestartWaiting runs, so its own Since is kept for ServiceMs,
    // and before StartMore, so its place is free.
    TSlot slot = std::move(found->second);
    active_.erase(found);
    ended_.push_back(reply);
    RestartWaiting(slot.Server, true);
    TDavAnswer answer = AnswerOf(slot, reply);
    answer.ServiceMs = slot.Since.elapsed();
    // FollowRedirect returns true when Send has taken over, even if Send refused the target and
    // reported that itself; a second Finished would report the request twice.
    if (!FollowRedirect(slot, answer))
      queue_.Finished(slot.Tag, answer);
    StartMore();
    if (active_.empty())
      loop_.quit();
  }

  TDavAnswer AnswerOf(const TSlot &slot, QNetworkReply *reply) const {
    TDavAnswer answer;
    answer.Url = slot.Url;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The loop's own marks come first: an aborted or untrusted reply also carries a Qt network
    // error, which would hide the real cause.
    if (slot.Cancelled) {
      answer.Error = DavFailure(TDavFailure::dfCancelled, QStringLiteral("Cancelled"));
    } else if (slot.TimedOut) {
      answer.Error =
          DavFailure(TDavFailure::dfNetwork,
                     QStringLiteral("The server did not answer (%1)").arg(HostOf(slot.Url)));
    } else if (slot.Untrusted) {
      answer.Error =
          DavFailure(TDavFailure::dfUntrustedCertificate,
                     QStringLiteral("The certificate of %1 is not trusted").arg(HostOf(slot.Url)));
      answer.Error.Fingerprint = slot.Fingerprint;
    } else if (!status.isValid()) {
      answer.Error = NetworkError(reply->error(), reply->errorString(), slot.Url);
    } else {
      // Qt sets an error for a 404 or 500 as well, but an answer with a status counts as received:
      // Error stays empty and the caller judges Status.
      answer.Status = status.toInt();
      answer.Body = reply->readAll();
      answer.ETag = reply->rawHeader("ETag").trimmed();
      if (IsRedirect(answer.Status) && reply->hasRawHeader("Location"))
        answer.Location = slot.Url.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    }
    return answer;
  }

  // A redirect sent on: true. Not to another host over plain HTTP, nor round in circles: the
  // answer says so.
  bool FollowRedirect(TSlot &slot, TDavAnswer &answer) {
    if (answer.Location.isEmpty())
      return false;
    const QUrl &target = answer.Location;
    // Redirects counts the hops already made, so five are followed and the sixth is refused.
    if (slot.Redirects < kMaxRedirects && target.isValid() &&
        (SameServer(target, slot.Url) || target.scheme() == QStringLiteral("https"))) {
      // The new slot starts with fresh timers and flags, so ServiceMs covers the last hop only.
      // Verb, headers and body go out again unchanged, whichever redirect status came.
      TSlot next;
      next.Tag = slot.Tag;
      next.Request = std::move(slot.Request);
      next.Url = target;
      next.Redirects = slot.Redirects + 1;
      Send(std::move(next));
      return true;
    }
    answer.Error = DavFailure(TDavFailure::dfServer,
                              QStringLiteral("%1 sent the request on to %2; not followed")
                                  .arg(HostOf(slot.Url), target.toString(QUrl::RemoveUserInfo)),
                              answer.Status);
    return false;
  }

  QNetworkAccessManager &manager_;
  const TDavAccount &account_;
  TDavTransport::TQueue &queue_;
  QByteArray authorization_;
  // Holds a request from Send until Ended; a handler that finds no entry has nothing left to do.
  std::map<QNetworkReply *, TSlot> active_;
  std::vector<QNetworkReply *> ended_;
  bool cancelled_ = false;
  QEventLoop loop_;
};

// The requests of a list, up to inFlight at once.
class TListQueue : public TDavTransport::TQueue {
public:
  TListQueue(std::vector<TDavRequest> &requests, size_t inFlight,
             std::function<void(size_t, TDavAnswer &)> finished)
      : requests_(requests), inFlight_(inFlight), finished_(std::move(finished)) {}
  bool Next(TDavRequest &request, size_t &tag) override {
    if (next_ >= requests_.size())
      return false;
    tag = next_++;
    // The tag is the request's index in the list. The request is moved out, so its place in the
    // list must not be read afterwards.
    request = std::move(requests_[tag]);
    return true;
  }
  size_t InFlight() const override { return inFlight_; }
  void Finished(size_t tag, TDavAnswer &answer) override { finished_(tag, answer); }

private:
  std::vector<TDavRequest> &requests_;
  size_t inFlight_;
  std::function<void(size_t, TDavAnswer &)> finished_; // a copy: callers hand in lambdas
  size_t next_ = 0;
};

} // namespace

// The manager lives as long as the transport, so connections stay open from one Run to the next
// until CloseConnections.
TDavTransport::TDavTransport(TDavAccount account)
    : account_(std::move(account)), manager_(std::make_unique<QNetworkAccessManager>()) {
  // A password typed into the address never goes into a request line or a message.
  account_.Server.setUserInfo({});
}

TDavTransport::~TDavTransport() = default;

void TDavTransport::SetCancel(std::function<bool()> cancelled) {
  cancelled_ = std::move(cancelled);
}

void TDavTransport::SetIdleTimeout(int milliseconds) { idleTimeout_ = milliseconds; }

void TDavTransport::CloseConnections() { manager_->clearConnectionCache(); }

QUrl TDavTransport::Resolve(const QString &href) const {
  return account_.Server.resolved(QUrl(href, QUrl::TolerantMode));
}

// Blocks until the queue is done. The cancel callback and the timeout are copied, so changes made
// meanwhile count from the next Run, which also starts with its cancel state cleared.
void TDavTransport::Run(TQueue &queue, const std::function<void(qint64, qint64)> &byteProgress) {
  TRequestLoop loop(*manager_, account_, queue);
  loop.Cancelled = cancelled_;
  loop.ByteProgress = byteProgress;
  loop.IdleTimeout = idleTimeout_;
  loop.Exec();
}

TDavAnswer TDavTransport::RunOne(TDavRequest request,
                                 const std::function<void(qint64, qint64)> &byteProgress) {
  std::vector<TDavRequest> requests{std::move(request)};
  TDavAnswer result;
  // The answer is moved out during the callback, as it belongs to the loop and is gone after it.
  TListQueue queue(requests, 1, [&](size_t, TDavAnswer &answer) { result = std::move(answer); });
  Run(queue, byteProgress);
  return result;
}

void TDavTransport::RunAll(std::vector<TDavRequest> requests, size_t inFlight,
                           const std::function<void(size_t, TDavAnswer &)> &finished) {
  // The queue refers to requests, which this call owns until Run returns.
  TListQueue queue(requests, inFlight, finished);
  Run(queue);
}

} // namespace kel
