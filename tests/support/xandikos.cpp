#include "tests/support/xandikos.h"

#include "sync/caldav_protocol.h"
#include "sync/multistatus.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamWriter>

namespace kel::test {

namespace {

QString Program() { return QStandardPaths::findExecutable(QStringLiteral("xandikos")); }

quint16 FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0))
    return 0;
  return probe.serverPort();
}

} // namespace

QByteArray MakeCalendarBody(const QString &displayName, const QStringList &components) {
  QByteArray body;
  QXmlStreamWriter xml(&body);
  xml.setAutoFormatting(false);
  xml.writeStartDocument();
  xml.writeNamespace(kDavNamespace, QStringLiteral("d"));
  xml.writeNamespace(kCalDavNamespace, QStringLiteral("c"));
  xml.writeStartElement(kCalDavNamespace, QStringLiteral("mkcalendar"));
  xml.writeStartElement(kDavNamespace, QStringLiteral("set"));
  xml.writeStartElement(kDavNamespace, QStringLiteral("prop"));
  xml.writeTextElement(kDavNamespace, QStringLiteral("displayname"), displayName);
  xml.writeStartElement(kCalDavNamespace, QStringLiteral("supported-calendar-component-set"));
  for (const QString &component : components) {
    xml.writeEmptyElement(kCalDavNamespace, QStringLiteral("comp"));
    xml.writeAttribute(QStringLiteral("name"), component);
  }
  xml.writeEndDocument();
  return body;
}

int SendToServer(const QUrl &url, const QByteArray &method, const QByteArray &body,
                 const QByteArray &user, const QByteArray &password) {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Basic " + (user + ':' + password).toBase64());
  request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
  QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  delete reply;
  return status;
}

TXandikos::TXandikos() = default;

TXandikos::~TXandikos() { Stop(); }

bool TXandikos::Installed() { return !Program().isEmpty(); }

bool TXandikos::Start() {
  Stop();
  Why.clear();
  if (!Dir.isValid()) {
    Why = QStringLiteral("no temporary folder");
    return false;
  }
  if (Port == 0)
    Port = FreePort();
  Server = std::make_unique<QProcess>();
  Server->setProcessChannelMode(QProcess::MergedChannels);
  Server->start(Program(),
                {QStringLiteral("-d"), Dir.path(), QStringLiteral("-l"),
                 QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(Port),
                 QStringLiteral("--current-user-principal"),
                 QStringLiteral("/%1/").arg(QLatin1String(kUser)), QStringLiteral("--defaults")});
  if (!Server->waitForStarted(10000)) {
    Why = QStringLiteral("xandikos did not start: ") + Server->errorString();
    Server.reset();
    return false;
  }
  const QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    if (Server->state() != QProcess::Running) {
      Why = QStringLiteral("xandikos ended: ") + QString::fromUtf8(Server->readAll());
      Server.reset();
      return false;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Port);
    if (socket.waitForConnected(200))
      return true;
    QThread::msleep(50);
  }
  Why = QStringLiteral("xandikos did not answer on port %1").arg(Port);
  Stop();
  return false;
}

void TXandikos::Stop() {
  if (!Server)
    return;
  Server->terminate();
  if (!Server->waitForFinished(5000)) {
    Server->kill();
    Server->waitForFinished(5000);
  }
  Server.reset();
}

QUrl TXandikos::Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Port)); }

QUrl TXandikos::CalendarUrl(const QString &name) const {
  return Url().resolved(QUrl(QStringLiteral("/%1/calendars/%2/").arg(QLatin1String(kUser), name)));
}

bool TXandikos::MakeCalendar(const QString &name, const QString &displayName,
                             const QStringList &components) {
  const int status = SendToServer(CalendarUrl(name), "MKCALENDAR",
                                  MakeCalendarBody(displayName, components), kUser, "any");
  if (status != 201)
    Why = QStringLiteral("MKCALENDAR %1 answered %2").arg(name).arg(status);
  return status == 201;
}

} // namespace kel::test
