#pragma once
// What can go wrong with a DAV request, as one value: the kind of failure for the caller to act
// on, and one line for users (never the password). And what an answer means: the failure an
// HTTP status stands for, a multistatus answer read or why it cannot be.

#include "sync/multistatus.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace kel {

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

TDavError DavFailure(TDavFailure failure, const QString &message, int status = 0);
// The URL's host, for messages (the whole URL when it has none).
QString HostOf(const QUrl &url);
// The failure an HTTP status stands for; none for 2xx.
TDavError StatusError(int status, const QUrl &url);
// An answer that cannot be read, and why.
TDavError Unreadable(const QUrl &url, const QString &why);
// Whether the URLs' paths are the same, compared decoded and without a trailing slash.
bool SamePath(const QUrl &a, const QUrl &b);
// Whether a response of a multistatus from url is about url itself (the collection asked about,
// not one of its members).
bool IsAbout(const TDavResponse &response, const QUrl &url);
// A 207 answer's multistatus, or the error saying why there is none (another status, or a body
// that cannot be read).
std::optional<TMultistatus> MultistatusAnswer(int status, const QByteArray &body, const QUrl &url,
                                              TDavError &error);

} // namespace kel
