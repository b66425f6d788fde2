#pragma once
// A pass-through HTTP proxy on a free port of 127.0.0.1 in front of a test server, keeping the
// bytes of every request it passes on: a test sees what a client sent, byte for byte, even where
// the server keeps what it is given in its own form (Radicale writes every card anew). It runs
// on the thread's event loop, which the client's blocking calls keep turning.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace kel::test {

struct TRecordedRequest {
  QByteArray Method;
  QString Path;
  QByteArray Body;
};

class TRecordingProxy : public QObject {
public:
  // Passes the connections on to 127.0.0.1:port.
  explicit TRecordingProxy(quint16 port);
  // Starts listening; false when no port could be had.
  bool Listen();
  // http://127.0.0.1:PORT/
  QUrl Url() const;
  // The requests passed on so far, each connection's in their order; a request whose body has
  // not all come yet is left out.
  QList<TRecordedRequest> Requests() const;

private:
  void Accept();

  quint16 upstream_;
  QTcpServer server_;
  QList<QByteArray> streams_; // the bytes each connection sent
};

} // namespace kel::test
