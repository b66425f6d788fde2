#pragma once
// A slow server for the sync tests: a proxy on 127.0.0.1 in front of a real one that answers one
// request at a time, each no sooner than a fixed delay after it began on it, however many
// connections the client opens. It counts the answers it sent and the hrefs of the multiget
// REPORTs it passed on. It runs in the test's thread: the client's local event loop serves it.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <deque>

class QNetworkReply;
class QTcpSocket;

namespace kel::test {

class TThrottlingProxy : public QObject {
public:
  TThrottlingProxy(const QUrl &server, int delayMs);

  // Listens on a free port; false when it cannot.
  bool Listen();
  // http://127.0.0.1:PORT/
  QUrl Url() const;

  int DelayMs;
  int Answered = 0;      // answers sent back
  int MultigetHrefs = 0; // hrefs asked for by the multigets passed on

private:
  struct TPending {
    QPointer<QTcpSocket> Client;
    QByteArray Verb, Path, Body;
    QList<std::pair<QByteArray, QByteArray>> Headers;
  };

  void Accept();
  void Read(QTcpSocket *socket);
  void ServeNext();
  void Answer(const TPending &request, QNetworkReply *reply);

  QUrl server_;
  QTcpServer listener_;
  QNetworkAccessManager upstream_;
  std::deque<TPending> waiting_;
  bool busy_ = false;
};

} // namespace kel::test
