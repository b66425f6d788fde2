#include "tests/support/radicale.h"

#include "sync/carddav_protocol.h"
#include "sync/multistatus.h"
#include "tests/support/xandikos.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kel::test {

namespace {

// The Debian package's program; its first line names the system's Python, which has the module.
QString Program() { return QStandardPaths::findExecutable(QStringLiteral("radicale")); }

quint16 FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0))
    return 0;
  return probe.serverPort();
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TRadicale::TRadicale() = default;

TRadicale::~TRadicale() { Stop(); }

bool TRadicale::Installed() { return !Program().isEmpty(); }

bool TRadicale::Start() {
  Stop();
  Why.clear();
  if (!Dir.isValid()) {
    Why = QStringLiteral("no temporary folder");
    return false;
  }
  if (Port == 0)
    Port = FreePort();
  const QString users = Dir.filePath(QStringLiteral("users"));
  const QString config = Dir.filePath(QStringLiteral("config"));
  const QByteArray settings = QStringLiteral("[server]\n"
                                             "hosts = 127.0.0.1:%1\n"
                                             "[auth]\n"
                                             "type = htpasswd\n"
                                             "htpasswd_filename = %2\n"
                                             "htpasswd_encryption = plain\n"
                                             "delay = 0\n"
                                             "[rights]\n"
                                             "type = owner_only\n"
                                             "[storage]\n"
                                             "filesystem_folder = %3\n"
                                             "[logging]\n"
                                             "level = warning\n")
                                  .arg(Port)
                                  .arg(users, Dir.filePath(QStringLiteral("collections")))
                                  .toUtf8();
  if (!WriteFile(users, QByteArray(kUser) + ':' + kPassword + '\n') ||
      !WriteFile(config, settings)) {
    Why = QStringLiteral("cannot write the configuration");
    return false;
  }
  Server = std::make_unique<QProcess>();
  Server->setProcessChannelMode(QProcess::MergedChannels);
  Server->start(Program(), {QStringLiteral("--config"), config});
  if (!Server->waitForStarted(10000)) {
    Why = QStringLiteral("radicale did not start: ") + Server->errorString();
    Server.reset();
    return false;
  }
  // Up when the port takes a connection.
  const QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    if (Server->state() != QProcess::Running) {
      Why = QStringLiteral("radicale ended: ") + QString::fromUtf8(Server->readAll());
      Server.reset();
      // Another program took the free port first: a first start may take another one.
      if (!Started && ++Retries < 3) {
        Port = 0;
        return Start();
      }
      return false;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Port);
    if (socket.waitForConnected(200)) {
      Started = true;
      return true;
    }
    QThread::msleep(50);
  }
  Why = QStringLiteral("radicale did not answer on port %1").arg(Port);
  Stop();
  return false;
}

void TRadicale::Stop() {
  if (!Server)
    return;
  Server->terminate();
  if (!Server->waitForFinished(5000)) {
    Server->kill();
    Server->waitForFinished(5000);
  }
  Server.reset();
}

bool TRadicale::Running() const { return Server && Server->state() == QProcess::Running; }

QUrl TRadicale::Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Port)); }

QUrl TRadicale::AddressBookUrl(const QString &name) const {
  return Url().resolved(QUrl(QStringLiteral("/%1/%2/").arg(QLatin1String(kUser), name)));
}

QString TRadicale::StorageFolder(const QString &name) const {
  return Dir.filePath(
      QStringLiteral("collections/collection-root/%1/%2/").arg(QLatin1String(kUser), name));
}

bool TRadicale::MakeAddressBook(const QString &name, const QString &displayName) {
  QNetworkAccessManager manager;
  QNetworkRequest request(AddressBookUrl(name));
  request.setRawHeader("Authorization",
                       "Basic " + (QByteArray(kUser) + ':' + kPassword).toBase64());
  request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
  QNetworkReply *reply = manager.sendCustomRequest(
      request, "MKCOL", MakeCollectionBody(CardDavProtocol().CollectionType(), displayName));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  delete reply;
  if (status != 201)
    Why = QStringLiteral("MKCOL %1 answered %2").arg(name).arg(status);
  return status == 201;
}

bool TRadicale::MakeCalendar(const QString &name, const QString &displayName,
                             const QStringList &components) {
  const int status = SendToServer(CalendarUrl(name), "MKCALENDAR",
                                  MakeCalendarBody(displayName, components), kUser, kPassword);
  if (status != 201)
    Why = QStringLiteral("MKCALENDAR %1 answered %2").arg(name).arg(status);
  return status == 201;
}

} // namespace kel::test
