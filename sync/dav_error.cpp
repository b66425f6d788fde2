/*
 * Turns HTTP statuses, unreadable bodies and multistatus answers into TDavError values with a line
 * for users, and compares URLs by path. MultistatusAnswer builds on StatusError and Unreadable,
 * and IsAbout on SamePath, so discovery and the transport word their failures alike.
 */
#include "sync/dav_error.h"

namespace kel {

TDavError DavFailure(TDavFailure failure, const QString &message, int status) {
  TDavError error;
  error.Failure = failure;
  error.Message = message;
  error.Status = status;
  return error;
}

QString HostOf(const QUrl &url) { return url.host().isEmpty() ? url.toString() : url.host(); }

TDavError StatusError(int status, const QUrl &url) {
  if (status >= 200 && status <= 299)
    return {};
  // An address without a path would leave a gap in the messages, so it is shown as "/".
  const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
  switch (status) {
  case 401:
    return DavFailure(TDavFailure::dfAuth,
                      QStringLiteral("The server refused the user name or password"), status);
  case 403:
    return DavFailure(TDavFailure::dfAuth,
                      QStringLiteral("The server does not let this account reach %1").arg(path),
                      status);
  case 404:
    // Both values go in with one arg call: chained calls would take a "%2" inside a decoded path
    // for the next place to fill.
    return DavFailure(TDavFailure::dfNotFound,
                      QStringLiteral("%1 was not found on %2").arg(path, HostOf(url)), status);
  case 412:
    return DavFailure(TDavFailure::dfPrecondition,
                      QStringLiteral("%1 was changed on the server meanwhile").arg(path), status);
  default:
    if (status >= 500)
      return DavFailure(
          TDavFailure::dfServer,
          QStringLiteral("The server %1 failed (HTTP status %2)").arg(HostOf(url)).arg(status),
          status);
    return DavFailure(TDavFailure::dfServer,
                      QStringLiteral("The server %1 gave an unexpected answer (HTTP status %2)")
                          .arg(HostOf(url))
                          .arg(status),
                      status);
  }
}

TDavError Unreadable(const QUrl &url, const QString &why) {
  return DavFailure(TDavFailure::dfProtocol,
                    QStringLiteral("The answer of %1 could not be read: %2").arg(HostOf(url), why));
}

namespace {

// "/dav/me%40x/" and "/dav/me@x" both give "/dav/me@x"; the root "/" gives an empty key, the same
// as no path at all.
QString PathKey(const QUrl &url) {
  QString path = url.path(QUrl::FullyDecoded);
  while (path.endsWith(u'/'))
    path.chop(1);
  return path;
}

} // namespace

bool SamePath(const QUrl &a, const QUrl &b) { return PathKey(a) == PathKey(b); }

// A relative href is resolved against url first. Only the paths are then compared, not the hosts.
bool IsAbout(const TDavResponse &response, const QUrl &url) {
  return SamePath(url.resolved(QUrl(response.Href, QUrl::TolerantMode)), url);
}

std::optional<TMultistatus> MultistatusAnswer(int status, const QByteArray &body, const QUrl &url,
                                              TDavError &error) {
  if (status != 207) {
    error = StatusError(status, url);
    // A 2xx other than 207 is no failure to StatusError, yet holds no multistatus: a plain 200
    // ends here as dfProtocol, so that nullopt comes with an error.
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

} // namespace kel
