#include "sync/dav_client.h"

#include "sync/fetch_pace.h"
#include "sync/multistatus.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <deque>
#include <map>

namespace kel {

QByteArray CertificateFingerprint(const QSslCertificate &certificate) {
  if (certificate.isNull())
    return {};
  return certificate.digest(QCryptographicHash::Sha256).toHex();
}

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

// One request as the client sends it: the Authorization header is added when it goes out.
struct TDavClient::TRequest {
  QByteArray Verb;
  QUrl Url;
  QByteArray Body;
  QList<std::pair<QByteArray, QByteArray>> Headers;
};

// What came back: an HTTP status and body, or a failure before there was one (network,
// certificate, plain HTTP, cancelled).
struct TDavClient::TAnswer {
  int Status = 0;
  QByteArray Body;
  QByteArray ETag;
  QUrl Url;      // where the answer came from, after redirects
  QUrl Location; // where a redirect sends the request on
  TDavError Error;
  qint64 ServiceMs = 0; // from when the server could begin on it (sent, or the answer before it
                        // ended) to its end
};

namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kMaxRedirects = 5;
constexpr size_t kInFlight = 4;

TDavError Failure(TDavFailure failure, const QString &message, int status = 0) {
  TDavError error;
  error.Failure = failure;
  error.Message = message;
  error.Status = status;
  return error;
}

QString Host(const QUrl &url) { return url.host().isEmpty() ? url.toString() : url.host(); }

// The failure an HTTP status stands for; dfNone for 2xx.
TDavError StatusError(int status, const QUrl &url) {
  if (status >= 200 && status <= 299)
    return {};
  const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
  switch (status) {
  case 401:
    return Failure(TDavFailure::dfAuth,
                   QStringLiteral("The server refused the user name or password"), status);
  case 403:
    return Failure(TDavFailure::dfAuth,
                   QStringLiteral("The server does not let this account reach %1").arg(path),
                   status);
  case 404:
    return Failure(TDavFailure::dfNotFound,
                   QStringLiteral("%1 was not found on %2").arg(path, Host(url)), status);
  case 412:
    return Failure(TDavFailure::dfPrecondition,
                   QStringLiteral("%1 was changed on the server meanwhile").arg(path), status);
  default:
    if (status >= 500)
      return Failure(
          TDavFailure::dfServer,
          QStringLiteral("The server %1 failed (HTTP status %2)").arg(Host(url)).arg(status),
          status);
    return Failure(TDavFailure::dfServer,
                   QStringLiteral("The server %1 gave an unexpected answer (HTTP status %2)")
                       .arg(Host(url))
                       .arg(status),
                   status);
  }
}

TDavError NetworkError(QNetworkReply::NetworkError code, const QString &text, const QUrl &url) {
  const QString host = Host(url);
  switch (code) {
  case QNetworkReply::ConnectionRefusedError:
    return Failure(TDavFailure::dfNetwork, QStringLiteral("%1 refused the connection").arg(host));
  case QNetworkReply::HostNotFoundError:
    return Failure(TDavFailure::dfNetwork,
                   QStringLiteral("The server name %1 could not be found").arg(host));
  case QNetworkReply::TimeoutError:
    return Failure(TDavFailure::dfNetwork, QStringLiteral("%1 did not answer").arg(host));
  case QNetworkReply::RemoteHostClosedError:
    return Failure(TDavFailure::dfNetwork, QStringLiteral("%1 closed the connection").arg(host));
  case QNetworkReply::SslHandshakeFailedError:
    return Failure(TDavFailure::dfNetwork,
                   QStringLiteral("The secure connection to %1 failed").arg(host));
  default: {
    QString why = text.simplified();
    return Failure(TDavFailure::dfNetwork, QStringLiteral("Could not reach %1: %2").arg(host, why));
  }
  }
}

TDavError Unreadable(const QUrl &url, const QString &why) {
  return Failure(TDavFailure::dfProtocol,
                 QStringLiteral("The answer of %1 could not be read: %2").arg(Host(url), why));
}

// Paths compared decoded, without a trailing slash.
QString PathKey(const QUrl &url) {
  QString path = url.path(QUrl::FullyDecoded);
  while (path.endsWith(u'/'))
    path.chop(1);
  return path;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Plain HTTP carries the password in the clear: only to this machine, or when accepted.
TDavError CheckTransport(const QUrl &url, bool plainAccepted) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("https"))
    return {};
  if (scheme == QStringLiteral("http")) {
    if (IsLoopbackHost(url.host()) || plainAccepted)
      return {};
    return Failure(TDavFailure::dfPlainHttp,
                   QStringLiteral("%1 would get the password unencrypted over plain HTTP; use "
                                  "https:// or accept plain HTTP for this account")
                       .arg(Host(url)));
  }
  return Failure(TDavFailure::dfNetwork, QStringLiteral("%1 is not an http:// or https:// address")
                                             .arg(url.toString(QUrl::RemoveUserInfo)));
}

} // namespace

TDavClient::TDavClient(TDavAccount account)
    : Account(std::move(account)), Manager(std::make_unique<QNetworkAccessManager>()) {
  // A password typed into the address never goes into a request line or a message.
  Account.Server.setUserInfo({});
}

TDavClient::~TDavClient() = default;

void TDavClient::SetCancel(std::function<bool()> cancelled) { Cancelled = std::move(cancelled); }

void TDavClient::SetProgress(std::function<void(qint64, qint64)> progress) {
  Progress = std::move(progress);
}

void TDavClient::SetIdleTimeout(int milliseconds) { IdleTimeout = milliseconds; }

QUrl TDavClient::Resolve(const QString &href) const {
  return Account.Server.resolved(QUrl(href, QUrl::TolerantMode));
}

namespace {

bool SameServer(const QUrl &a, const QUrl &b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port() == b.port();
}

// One Run: the requests of the queue sent, up to its in-flight number at once, in a local event
// loop. Redirects are followed within the rules of CheckTransport, to the same scheme and host
// or to HTTPS.
class TRequestLoop {
public:
  using TRequest = TDavClient::TRequest;
  using TAnswer = TDavClient::TAnswer;

  TRequestLoop(QNetworkAccessManager &manager, const TDavAccount &account,
               TDavClient::TQueue &queue)
      : manager_(manager), account_(account), queue_(queue) {
    if (!account.User.isEmpty())
      authorization_ = "Basic " + (account.User + u':' + account.Password).toUtf8().toBase64();
  }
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
    if (active_.empty())
      return;
    poll.start();
    loop_.exec();
  }

private:
  struct TSlot {
    size_t Tag = 0;
    TRequest Request;
    QUrl Url;
    int Redirects = 0;
    QElapsedTimer Idle;  // since the last sign of progress
    QElapsedTimer Since; // since the server could begin on it: sent, or another answer ended
    bool Answering = false, Cancelled = false, TimedOut = false, Untrusted = false;
    QByteArray Fingerprint;
  };

  bool IsCancelled() {
    cancelled_ = cancelled_ || (Cancelled && Cancelled());
    return cancelled_;
  }

  void StartMore() {
    TRequest request;
    size_t tag = 0;
    while (active_.size() < std::max<size_t>(1, queue_.InFlight()) && queue_.Next(request, tag)) {
      if (IsCancelled()) {
        TAnswer answer;
        answer.Url = request.Url;
        answer.Error = Failure(TDavFailure::dfCancelled, QStringLiteral("Cancelled"));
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
    slot.Url.setUserInfo({});
    if (TDavError refused = CheckTransport(slot.Url, account_.PlainHttpAccepted)) {
      TAnswer answer;
      answer.Url = slot.Url;
      answer.Error = refused;
      queue_.Finished(slot.Tag, answer);
      return;
    }
    QNetworkRequest out(slot.Url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : slot.Request.Headers)
      out.setRawHeader(name, value);
    if (!authorization_.isEmpty())
      out.setRawHeader("Authorization", authorization_);
    QNetworkReply *reply = manager_.sendCustomRequest(out, slot.Request.Verb, slot.Request.Body);
    slot.Idle.start();
    slot.Since.start();
    active_.emplace(reply, std::move(slot));
    QObject::connect(
        reply, &QNetworkReply::sslErrors, reply,
        [this, reply](const QList<QSslError> &errors) { CheckCertificate(reply, errors); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [this, reply] { Moved(reply, true); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [this, reply](qint64 done, qint64 total) {
                       Moved(reply, done > 0);
                       if (ByteProgress && done > 0)
                         ByteProgress(done, total);
                     });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [this, reply] { Moved(reply, false); });
    QObject::connect(reply, &QNetworkReply::finished, &loop_, [this, reply] { Ended(reply); });
  }

  void CheckCertificate(QNetworkReply *reply, const QList<QSslError> &errors) {
    auto found = active_.find(reply);
    if (found == active_.end())
      return;
    QSslCertificate leaf;
    const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
    if (!chain.isEmpty())
      leaf = chain.first();
    for (const QSslError &error : errors) {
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
      RestartWaiting(found->second.Url, false);
  }

  // Another request to the server made progress (ended: its answer is complete, and the server
  // may now begin on the next).
  void RestartWaiting(const QUrl &server, bool ended) {
    for (auto &[reply, slot] : active_) {
      if (slot.Answering || !SameServer(slot.Url, server))
        continue;
      slot.Idle.start();
      if (ended)
        slot.Since.start();
    }
  }

  void Poll() {
    const bool stop = IsCancelled();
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
    TSlot slot = std::move(found->second);
    active_.erase(found);
    ended_.push_back(reply);
    RestartWaiting(slot.Url, true);
    TAnswer answer = AnswerOf(slot, reply);
    answer.ServiceMs = slot.Since.elapsed();
    if (!FollowRedirect(slot, answer))
      queue_.Finished(slot.Tag, answer);
    StartMore();
    if (active_.empty())
      loop_.quit();
  }

  TAnswer AnswerOf(const TSlot &slot, QNetworkReply *reply) const {
    TAnswer answer;
    answer.Url = slot.Url;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (slot.Cancelled) {
      answer.Error = Failure(TDavFailure::dfCancelled, QStringLiteral("Cancelled"));
    } else if (slot.TimedOut) {
      answer.Error = Failure(TDavFailure::dfNetwork,
                             QStringLiteral("The server did not answer (%1)").arg(Host(slot.Url)));
    } else if (slot.Untrusted) {
      answer.Error =
          Failure(TDavFailure::dfUntrustedCertificate,
                  QStringLiteral("The certificate of %1 is not trusted").arg(Host(slot.Url)));
      answer.Error.Fingerprint = slot.Fingerprint;
    } else if (!status.isValid()) {
      answer.Error = NetworkError(reply->error(), reply->errorString(), slot.Url);
    } else {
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
  bool FollowRedirect(TSlot &slot, TAnswer &answer) {
    if (answer.Location.isEmpty())
      return false;
    const QUrl &target = answer.Location;
    if (slot.Redirects < kMaxRedirects && target.isValid() &&
        (SameServer(target, slot.Url) || target.scheme() == QStringLiteral("https"))) {
      TSlot next;
      next.Tag = slot.Tag;
      next.Request = std::move(slot.Request);
      next.Url = target;
      next.Redirects = slot.Redirects + 1;
      Send(std::move(next));
      return true;
    }
    answer.Error = Failure(TDavFailure::dfServer,
                           QStringLiteral("%1 sent the request on to %2; not followed")
                               .arg(Host(slot.Url), target.toString(QUrl::RemoveUserInfo)),
                           answer.Status);
    return false;
  }

  QNetworkAccessManager &manager_;
  const TDavAccount &account_;
  TDavClient::TQueue &queue_;
  QByteArray authorization_;
  std::map<QNetworkReply *, TSlot> active_;
  std::vector<QNetworkReply *> ended_;
  bool cancelled_ = false;
  QEventLoop loop_;
};

// The requests of a list, up to inFlight at once.
class TListQueue : public TDavClient::TQueue {
public:
  TListQueue(std::vector<TDavClient::TRequest> &requests, size_t inFlight,
             const std::function<void(size_t, TDavClient::TAnswer &)> &finished)
      : requests_(requests), inFlight_(inFlight), finished_(finished) {}
  bool Next(TDavClient::TRequest &request, size_t &tag) override {
    if (next_ >= requests_.size())
      return false;
    tag = next_++;
    request = std::move(requests_[tag]);
    return true;
  }
  size_t InFlight() const override { return inFlight_; }
  void Finished(size_t tag, TDavClient::TAnswer &answer) override { finished_(tag, answer); }

private:
  std::vector<TDavClient::TRequest> &requests_;
  size_t inFlight_;
  const std::function<void(size_t, TDavClient::TAnswer &)> &finished_;
  size_t next_ = 0;
};

} // namespace

void TDavClient::Run(TQueue &queue, const std::function<void(qint64, qint64)> &byteProgress) {
  TRequestLoop loop(*Manager, Account, queue);
  loop.Cancelled = Cancelled;
  loop.ByteProgress = byteProgress;
  loop.IdleTimeout = IdleTimeout;
  loop.Exec();
}

void TDavClient::Run(std::vector<TRequest> &requests, size_t inFlight,
                     const std::function<void(size_t, TAnswer &)> &finished) {
  TListQueue queue(requests, inFlight, finished);
  Run(queue);
}

TDavClient::TAnswer TDavClient::RunOne(TRequest request) {
  std::vector<TRequest> requests{std::move(request)};
  TAnswer result;
  TListQueue queue(requests, 1, [&](size_t, TAnswer &answer) { result = std::move(answer); });
  Run(queue, Progress);
  return result;
}

namespace {

// A multistatus answer read, or the error saying why not.
std::optional<TMultistatus> Multistatus(int status, const QByteArray &body, const QUrl &url,
                                        TDavError &error) {
  if (status != 207) {
    error = StatusError(status, url);
    if (!error)
      error = Unreadable(url, QStringLiteral("HTTP status %1 where 207 was expected").arg(status));
    return std::nullopt;
  }
  QString why;
  std::optional<TMultistatus> read = ReadMultistatus(body, &why);
  if (!read)
    error = Unreadable(url, why);
  return read;
}

} // namespace

std::vector<TDavCollection> TDavClient::Discover(TDavError &error) {
  error = {};
  const auto propfind = [&](const QUrl &url, const char *depth, QUrl &answeredUrl,
                            TDavError &failure) -> std::optional<TMultistatus> {
    TAnswer answer =
        RunOne({"PROPFIND",
                url,
                DiscoveryPropfindBody(),
                {{"Depth", depth}, {"Content-Type", "application/xml; charset=utf-8"}}});
    answeredUrl = answer.Url;
    if (answer.Error) {
      failure = answer.Error;
      return std::nullopt;
    }
    return Multistatus(answer.Status, answer.Body, answer.Url, failure);
  };
  // The response about the URL asked for (the first when none names it).
  const auto self = [&](const TMultistatus &read, const QUrl &url) -> const TDavResponse * {
    for (const TDavResponse &response : read.Responses) {
      if (PathKey(url.resolved(QUrl(response.Href, QUrl::TolerantMode))) == PathKey(url))
        return &response;
    }
    return read.Responses.empty() ? nullptr : &read.Responses.front();
  };

  // The given URL, then the well-known address on its host.
  QUrl principal, home;
  QUrl start = Account.Server;
  std::vector<QUrl> tries{start};
  QUrl wellKnown = start;
  wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
  wellKnown.setQuery(QString());
  if (PathKey(wellKnown) != PathKey(start))
    tries.push_back(wellKnown);
  TDavError firstError;
  for (const QUrl &url : tries) {
    QUrl answered;
    TDavError failure;
    const std::optional<TMultistatus> read = propfind(url, "0", answered, failure);
    if (!read) {
      // Wrong credentials, a certificate or plain HTTP refused, cancelled: no point in trying on.
      // (A 403 only says this path is not the account's: the next one may be.)
      if ((failure.Failure == TDavFailure::dfAuth && failure.Status == 401) ||
          failure.Failure == TDavFailure::dfUntrustedCertificate ||
          failure.Failure == TDavFailure::dfPlainHttp ||
          failure.Failure == TDavFailure::dfCancelled) {
        error = failure;
        return {};
      }
      if (!firstError)
        firstError = failure;
      continue;
    }
    const TDavResponse *response = self(*read, answered);
    if (!response)
      continue;
    if (response->IsAddressBook)
      return {{answered, response->DisplayName}};
    if (!response->AddressbookHomeSet.isEmpty())
      home = answered.resolved(QUrl(response->AddressbookHomeSet, QUrl::TolerantMode));
    if (!response->CurrentUserPrincipal.isEmpty())
      principal = answered.resolved(QUrl(response->CurrentUserPrincipal, QUrl::TolerantMode));
    if (!home.isEmpty() || !principal.isEmpty())
      break;
  }
  if (home.isEmpty() && !principal.isEmpty()) {
    QUrl answered;
    const std::optional<TMultistatus> read = propfind(principal, "0", answered, error);
    if (!read)
      return {};
    if (const TDavResponse *response = self(*read, answered);
        response && !response->AddressbookHomeSet.isEmpty())
      home = answered.resolved(QUrl(response->AddressbookHomeSet, QUrl::TolerantMode));
  }
  if (home.isEmpty()) {
    error = firstError ? firstError
                       : Failure(TDavFailure::dfNotFound,
                                 QStringLiteral("%1 names no address books for this account")
                                     .arg(Host(Account.Server)));
    return {};
  }
  QUrl answered;
  const std::optional<TMultistatus> read = propfind(home, "1", answered, error);
  if (!read)
    return {};
  std::vector<TDavCollection> collections;
  for (const TDavResponse &response : read->Responses) {
    if (response.IsAddressBook && response.Status >= 200 && response.Status <= 299)
      collections.push_back(
          {answered.resolved(QUrl(response.Href, QUrl::TolerantMode)), response.DisplayName});
  }
  return collections;
}

std::vector<TDavItem> TDavClient::List(const QUrl &collection, QByteArray &syncToken,
                                       TDavError &error) {
  error = {};
  syncToken.clear();
  TAnswer answer = RunOne({"PROPFIND",
                           collection,
                           EtagPropfindBody(),
                           {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}});
  if (answer.Error) {
    error = answer.Error;
    return {};
  }
  const std::optional<TMultistatus> read =
      Multistatus(answer.Status, answer.Body, answer.Url, error);
  if (!read)
    return {};
  std::vector<TDavItem> items;
  for (const TDavResponse &response : read->Responses) {
    if (PathKey(answer.Url.resolved(QUrl(response.Href, QUrl::TolerantMode))) ==
        PathKey(answer.Url)) {
      syncToken = response.SyncToken;
      continue;
    }
    if (response.IsCollection || response.Status < 200 || response.Status > 299)
      continue;
    items.push_back({response.Href, response.ETag});
  }
  return items;
}

bool TDavClient::Changes(const QUrl &collection, const QByteArray &token,
                         std::vector<TDavItem> &changed, QStringList &removed, QByteArray &newToken,
                         TDavError &error) {
  error = {};
  changed.clear();
  removed.clear();
  newToken.clear();
  TAnswer answer = RunOne({"REPORT",
                           collection,
                           SyncCollectionBody(token),
                           {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}}});
  if (answer.Error) {
    error = answer.Error;
    return false;
  }
  // The server no longer knows the token (403/409 with valid-sync-token, or another refusal).
  if (answer.Status >= 400 && answer.Status <= 499 && answer.Status != 401) {
    error =
        Failure(TDavFailure::dfPrecondition, QStringLiteral("sync token expired"), answer.Status);
    return false;
  }
  const std::optional<TMultistatus> read =
      Multistatus(answer.Status, answer.Body, answer.Url, error);
  if (!read)
    return false;
  for (const TDavResponse &response : read->Responses) {
    if (PathKey(answer.Url.resolved(QUrl(response.Href, QUrl::TolerantMode))) ==
        PathKey(answer.Url))
      continue;
    if (response.Status == 404)
      removed.append(response.Href);
    else if (!response.IsCollection && response.Status >= 200 && response.Status <= 299)
      changed.push_back({response.Href, response.ETag});
  }
  newToken = read->SyncToken;
  if (newToken.isEmpty()) {
    error = Unreadable(answer.Url, QStringLiteral("the answer has no sync-token"));
    return false;
  }
  return true;
}

namespace {

// The multigets of a fetch: batches cut from the hrefs as they go out, as large and as many in
// flight as the pace says; none once one failed.
class TMultigetQueue : public TDavClient::TQueue {
public:
  TMultigetQueue(const QUrl &collection, const QStringList &hrefs, int idleTimeout,
                 std::vector<TDavCard> &cards, TDavError &error)
      : collection_(collection), hrefs_(hrefs), pace_(idleTimeout), cards_(cards), error_(error) {}

  std::function<void(qint64, qint64)> Progress;

  bool Next(TDavClient::TRequest &request, size_t &tag) override {
    if (error_ || next_ >= hrefs_.size())
      return false;
    const QStringList batch = hrefs_.mid(next_, pace_.Items());
    next_ += batch.size();
    tag = static_cast<size_t>(batch.size());
    request = {"REPORT",
               collection_,
               MultigetBody(batch),
               {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}};
    return true;
  }
  size_t InFlight() const override { return pace_.InFlight(); }

  void Finished(size_t items, TDavClient::TAnswer &answer) override {
    done_ += static_cast<qint64>(items);
    if (Progress)
      Progress(done_, hrefs_.size());
    if (error_)
      return;
    if (answer.Error) {
      error_ = answer.Error;
      return;
    }
    const std::optional<TMultistatus> read =
        Multistatus(answer.Status, answer.Body, answer.Url, error_);
    if (!read)
      return;
    pace_.Answered(static_cast<qsizetype>(items), answer.ServiceMs);
    for (const TDavResponse &response : read->Responses) {
      if (response.Status == 404 || response.AddressData.isEmpty())
        continue;
      cards_.push_back({response.Href, response.ETag, response.AddressData});
    }
  }

private:
  const QUrl &collection_;
  const QStringList &hrefs_;
  TFetchPace pace_;
  std::vector<TDavCard> &cards_;
  TDavError &error_;
  qsizetype next_ = 0;
  qint64 done_ = 0;
};

} // namespace

std::vector<TDavCard> TDavClient::Fetch(const QUrl &collection, const QStringList &hrefs,
                                        TDavError &error) {
  error = {};
  std::vector<TDavCard> cards;
  TMultigetQueue queue(collection, hrefs, IdleTimeout, cards, error);
  queue.Progress = Progress;
  Run(queue);
  return cards;
}

namespace {

TDavClient::TRequest PutRequest(const QUrl &url, const QByteArray &card,
                                const QByteArray &ifMatch) {
  TDavClient::TRequest request{"PUT", url, card, {{"Content-Type", "text/vcard; charset=utf-8"}}};
  if (ifMatch.isEmpty())
    request.Headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
  else
    request.Headers.append(std::pair<QByteArray, QByteArray>("If-Match", ifMatch));
  return request;
}

TDavError PutError(const TDavClient::TAnswer &answer) {
  if (answer.Error)
    return answer.Error;
  return StatusError(answer.Status, answer.Url);
}

} // namespace

QByteArray TDavClient::Put(const QString &href, const QByteArray &card, const QByteArray &ifMatch,
                           TDavError &error) {
  const TAnswer answer = RunOne(PutRequest(Resolve(href), card, ifMatch));
  error = PutError(answer);
  return error ? QByteArray() : answer.ETag;
}

void TDavClient::PutMany(
    const std::vector<std::tuple<QString, QByteArray, QByteArray>> &puts,
    const std::function<void(size_t, const QByteArray &, const TDavError &)> &done) {
  std::vector<TRequest> requests;
  requests.reserve(puts.size());
  for (const auto &[href, card, ifMatch] : puts)
    requests.push_back(PutRequest(Resolve(href), card, ifMatch));
  qint64 count = 0;
  Run(requests, kInFlight, [&](size_t index, TAnswer &answer) {
    const TDavError error = PutError(answer);
    done(index, error ? QByteArray() : answer.ETag, error);
    if (Progress)
      Progress(++count, qint64(puts.size()));
  });
}

bool TDavClient::Delete(const QString &href, const QByteArray &ifMatch, TDavError &error) {
  TRequest request{"DELETE", Resolve(href), {}, {}};
  if (!ifMatch.isEmpty())
    request.Headers.append(std::pair<QByteArray, QByteArray>("If-Match", ifMatch));
  const TAnswer answer = RunOne(request);
  error = answer.Error
              ? answer.Error
              : (answer.Status == 404 ? TDavError() : StatusError(answer.Status, answer.Url));
  return !error;
}

} // namespace kel
