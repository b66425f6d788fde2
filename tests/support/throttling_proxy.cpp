/*
 * Takes HTTP requests from local connections, queues them and forwards them to the real server one
 * at a time. Accept cuts each connection's bytes into whole requests and appends them to waiting_,
 * which all connections share. ServeNext takes the front one, sends it on, and once the reply is
 * there and the delay has passed, calls Answer and then itself for the next. busy_ is true for
 * that whole stretch, so a request that arrives meanwhile just waits in the queue.
 */
#include "tests/support/throttling_proxy.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>

#include <memory>

namespace kel::test {

namespace {

// The DAV: hrefs of a request body.
int HrefCount(const QByteArray &body) {
  // The namespace is compared and not the prefix, so D:href and a plain href under a default DAV:
  // namespace both count. Malformed XML ends the loop with the count reached so far.
  QXmlStreamReader reader(body);
  int hrefs = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.namespaceUri() == u"DAV:" &&
        reader.name() == u"href")
      ++hrefs;
  }
  return hrefs;
}

// The headers a proxy sets itself, not passed on.
bool OwnHeader(const QByteArray &name) {
  // Host would name the proxy, and the length is set anew from the body. Accept-Encoding is left
  // to Qt because it unpacks a compressed reply only when it asked for the compression itself.
  const QByteArray lower = name.toLower();
  return lower == "host" || lower == "connection" || lower == "content-length" ||
         lower == "accept-encoding" || lower == "keep-alive";
}

} // namespace

TThrottlingProxy::TThrottlingProxy(const QUrl &server, int delayMs)
    : DelayMs(delayMs), server_(server) {
  connect(&listener_, &QTcpServer::newConnection, this, &TThrottlingProxy::Accept);
}

bool TThrottlingProxy::Listen() { return listener_.listen(QHostAddress::LocalHost, 0); }

QUrl TThrottlingProxy::Url() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listener_.serverPort()));
}

void TThrottlingProxy::Accept() {
  while (QTcpSocket *socket = listener_.nextPendingConnection()) {
    // A request may arrive in several pieces, so the buffer has to outlive a single readyRead; the
    // lambda's copy of the pointer keeps it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      // Every whole request in the buffer, in order.
      for (;;) {
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
          return;
        // Splitting at LF leaves a CR on the lines, which the trimmed() calls below remove.
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        TPending request;
        request.Client = socket;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Verb = first.value(0);
        request.Path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const qsizetype colon = lines[i].indexOf(':');
          if (colon < 0)
            continue;
          const QByteArray name = lines[i].left(colon).trimmed();
          const QByteArray value = lines[i].mid(colon + 1).trimmed();
          if (name.toLower() == "content-length")
            length = value.toLongLong();
          if (!OwnHeader(name))
            request.Headers.append({name, value});
        }
        // Nothing is taken from the buffer until the body is complete; the headers are parsed
        // again on the next readyRead. With end = 100 and length = 50, the request needs 154
        // bytes.
        if (buffer->size() < end + 4 + length)
          return;
        request.Body = buffer->mid(end + 4, length);
        buffer->remove(0, end + 4 + length);
        if (request.Body.contains("multiget"))
          MultigetHrefs += HrefCount(request.Body);
        waiting_.push_back(std::move(request));
        if (!busy_)
          ServeNext();
      }
    });
    // Deleting the socket also clears the QPointer in its waiting requests, which is how ServeNext
    // and Answer notice that the client is gone.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void TThrottlingProxy::ServeNext() {
  // Requests of clients that went away meanwhile are dropped.
  while (!waiting_.empty() && (!waiting_.front().Client ||
                               waiting_.front().Client->state() != QAbstractSocket::ConnectedState))
    waiting_.pop_front();
  busy_ = !waiting_.empty();
  if (!busy_)
    return;
  const TPending request = std::move(waiting_.front());
  waiting_.pop_front();
  QNetworkRequest out(server_.resolved(QUrl(QString::fromUtf8(request.Path), QUrl::TolerantMode)));
  // A redirect goes back to the client with its Location instead of being followed here.
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto &[name, value] : request.Headers)
    out.setRawHeader(name, value);
  auto began = std::make_shared<QElapsedTimer>();
  began->start();
  QNetworkReply *reply = upstream_.sendCustomRequest(out, request.Verb, request.Body);
  connect(reply, &QNetworkReply::finished, this, [this, request, reply, began] {
    // The delay counts from the start of forwarding, not from arrival. With DelayMs = 200, a reply
    // after 50 ms waits another 150, and one after 300 ms goes out with no further wait.
    const qint64 left = std::max<qint64>(0, DelayMs - began->elapsed());
    QTimer::singleShot(int(left), this, [this, request, reply] {
      Answer(request, reply);
      reply->deleteLater();
      // This runs even when Answer sent nothing; otherwise busy_ would stay true and the queue
      // would stop.
      ServeNext();
    });
  });
}

void TThrottlingProxy::Answer(const TPending &request, QNetworkReply *reply) {
  if (!request.Client || request.Client->state() != QAbstractSocket::ConnectedState)
    return;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) { // the server behind did not answer: neither does the proxy
    request.Client->abort();
    return;
  }
  const QByteArray body = reply->readAll();
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Proxied\r\n";
  for (const QByteArray name : {"Content-Type", "ETag", "Location"}) {
    if (reply->hasRawHeader(name))
      head += name + ": " + reply->rawHeader(name) + "\r\n";
  }
  // The length is that of the body as read here, which can differ from the server's own figure
  // once Qt has unpacked it.
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  request.Client->write(head + body);
  ++Answered;
}

} // namespace kel::test
