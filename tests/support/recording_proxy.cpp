/*
 * Relays each client connection to a server on the loopback address and keeps a copy of the bytes
 * the client sent. Accept pairs the two sockets and wires them by signals, so nothing moves
 * without a running event loop; Requests parses the copies afresh at each call and leaves them
 * whole.
 */
#include "tests/support/recording_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace kel::test {

TRecordingProxy::TRecordingProxy(quint16 port) : upstream_(port) {
  connect(&server_, &QTcpServer::newConnection, this, &TRecordingProxy::Accept);
}

// Port 0 lets the system pick a free port, which Url() reads back, so this must succeed first.
bool TRecordingProxy::Listen() { return server_.listen(QHostAddress::LocalHost, 0); }

QUrl TRecordingProxy::Url() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

void TRecordingProxy::Accept() {
  while (QTcpSocket *client = server_.nextPendingConnection()) {
    // The lambda below keeps this index, not a reference, because a later append may move the
    // list's elements.
    const qsizetype stream = streams_.size();
    streams_.append(QByteArray());
    // As a child of client, the server socket is deleted with it.
    auto *server = new QTcpSocket(client);
    // What the client sends before the server's socket is connected waits here.
    auto pending = std::make_shared<QByteArray>();
    connect(server, &QTcpSocket::connected, client, [server, pending] {
      server->write(*pending);
      pending->clear();
    });
    connect(client, &QTcpSocket::readyRead, this, [this, client, server, pending, stream] {
      const QByteArray bytes = client->readAll();
      streams_[stream] += bytes;
      if (server->state() == QAbstractSocket::ConnectedState)
        server->write(bytes);
      else
        *pending += bytes;
    });
    connect(server, &QTcpSocket::readyRead, client,
            [client, server] { client->write(server->readAll()); });
    connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(server, &QTcpSocket::errorOccurred, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    server->connectToHost(QHostAddress::LocalHost, upstream_);
  }
}

// Requests come grouped by connection, in the order accepted, not by time across connections.
QList<TRecordedRequest> TRecordingProxy::Requests() const {
  QList<TRecordedRequest> requests;
  for (const QByteArray &stream : streams_) {
    qsizetype at = 0;
    for (;;) {
      const qsizetype headEnd = stream.indexOf("\r\n\r\n", at);
      if (headEnd < 0)
        break;
      const QList<QByteArray> head = stream.mid(at, headEnd - at).split('\n');
      qsizetype length = 0;
      for (const QByteArray &line : head) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().toLower() == "content-length")
          length = line.mid(colon + 1).trimmed().toLongLong();
      }
      const qsizetype bodyAt = headEnd + 4;
      // A body still arriving ends this stream's scan; a later call finds the request once it is
      // complete.
      if (stream.size() - bodyAt < length)
        break;
      const QList<QByteArray> request = head.front().trimmed().split(' ');
      requests.append(
          {request.value(0), QString::fromUtf8(request.value(1)), stream.mid(bodyAt, length)});
      // With headEnd at 100 and a length of 20, the body starts at 104 and the next request at
      // 124.
      at = bodyAt + length;
    }
  }
  return requests;
}

} // namespace kel::test
