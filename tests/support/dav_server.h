#pragma once
// What the sync tests' real servers (radicale.h, xandikos.h) share: the server program run as a
// child process on a free port of 127.0.0.1, waited for until the port takes a connection, and
// stopped and started again on the same port; and the requests that set them up.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kel::test {

class TDavServer {
public:
  // The arguments to run the program with on this port; nullopt (and why) when the server
  // cannot be set up (its configuration not written).
  using TArguments = std::function<std::optional<QStringList>(quint16 port, QString &why)>;

  // The program's name on the PATH ("radicale").
  explicit TDavServer(QString program);
  ~TDavServer();
  TDavServer(const TDavServer &) = delete;
  TDavServer &operator=(const TDavServer &) = delete;

  // Whether the program is installed here.
  static bool Installed(const QString &program);

  // Starts the program and waits until its port answers; false (and Error() says why) when it
  // did not come up. The first start takes a free port, and another one when the program ends
  // before it answers (another program took the port first); once up, the port stays the
  // server's, so a start after Stop() comes back where the tests' URLs point.
  bool Start(const TArguments &arguments);
  // Ends the server.
  void Stop();
  bool Running() const { return process_ && process_->state() == QProcess::Running; }
  QString Error() const { return why_; }

  // http://127.0.0.1:PORT/
  QUrl Url() const;

private:
  bool WaitForPort();

  QString program_;
  quint16 port_ = 0;
  bool started_ = false;
  std::unique_ptr<QProcess> process_;
  QString why_;
};

// The body of an MKCALENDAR request (RFC 4791) with a display name and the components asked for.
QByteArray MakeCalendarBody(const QString &displayName, const QStringList &components);
// Sends a request with these credentials to a test server and waits for it; the HTTP status,
// 0 when none came.
int SendToServer(const QUrl &url, const QByteArray &method, const QByteArray &body,
                 const QByteArray &user, const QByteArray &password);

} // namespace kel::test
