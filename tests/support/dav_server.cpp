#include "tests/support/dav_server.h"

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

quint16 FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0))
    return 0;
  return probe.serverPort();
}

} // namespace

TDavServer::TDavServer(QString program) : program_(std::move(program)) {}

TDavServer::~TDavServer() { Stop(); }

// The Debian packages' programs; their first line names the system's Python, which has the module.
bool TDavServer::Installed(const QString &program) {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

bool TDavServer::Start(const TArguments &arguments) {
  Stop();
  why_.clear();
  for (int tries = 0; tries < 3; ++tries) {
    if (port_ == 0)
      port_ = FreePort();
    const std::optional<QStringList> args = arguments(port_, why_);
    if (!args)
      return false;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStandardPaths::findExecutable(program_), *args);
    if (!process_->waitForStarted(10000)) {
      why_ = QStringLiteral("%1 did not start: %2").arg(program_, process_->errorString());
      process_.reset();
      return false;
    }
    if (WaitForPort()) {
      started_ = true;
      return true;
    }
    // Ended at once: another program took the free port first, and a first start may take
    // another one. One that stays up without answering is not tried again.
    if (started_ || process_)
      break;
    port_ = 0;
  }
  Stop();
  return false;
}

// Up when the port takes a connection; false, the process gone, when it ended or did not answer.
bool TDavServer::WaitForPort() {
  const QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    if (process_->state() != QProcess::Running) {
      why_ = QStringLiteral("%1 ended: %2").arg(program_, QString::fromUtf8(process_->readAll()));
      process_.reset();
      return false;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    if (socket.waitForConnected(200))
      return true;
    QThread::msleep(50);
  }
  why_ = QStringLiteral("%1 did not answer on port %2").arg(program_).arg(port_);
  return false;
}

void TDavServer::Stop() {
  if (!process_)
    return;
  process_->terminate();
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(5000);
  }
  process_.reset();
}

QUrl TDavServer::Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }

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

} // namespace kel::test
