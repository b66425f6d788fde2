// The CardDAV client against a real Radicale on 127.0.0.1, the multistatus reader on small
// answers as servers write them, and the rules that keep the password safe: no plain HTTP to
// another machine, a certificate trusted only by its fingerprint.

#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "sync/fetch_pace.h"
#include "sync/multistatus.h"
#include "tests/support/radicale.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <set>

using namespace kel;
using kel::test::TRadicale;

namespace {

const TDavProtocol &CardDav = CardDavProtocol();

QByteArray Card(const QString &uid, const QString &name) {
  return QStringLiteral(
             "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\nEND:VCARD\r\n")
      .arg(uid, name)
      .toUtf8();
}

// The card's FN line, so that a card read back is compared by what it says, not by how the
// server folded or reordered it.
QString FullName(const QByteArray &card) {
  for (const QByteArray &line : card.split('\n')) {
    if (line.startsWith("FN:"))
      return QString::fromUtf8(line.mid(3).trimmed());
  }
  return {};
}

TDavAccount Account(const QUrl &server, const QString &password = TRadicale::kPassword) {
  TDavAccount account;
  account.Server = server;
  account.User = TRadicale::kUser;
  account.Password = password;
  return account;
}

std::set<QString> Hrefs(const std::vector<TDavItem> &items) {
  std::set<QString> hrefs;
  for (const TDavItem &item : items)
    hrefs.insert(item.Href);
  return hrefs;
}

// A one-answer HTTPS server in this thread: every request gets the same 207 answer, sent over
// TLS with a certificate the system does not know.
class TTlsServer : public QTcpServer {
public:
  QSslCertificate Certificate;
  QSslKey Key;
  QByteArray Answer;
  int Requests = 0;

protected:
  void incomingConnection(qintptr descriptor) override {
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    socket->setLocalCertificate(Certificate);
    socket->setPrivateKey(Key);
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, received] {
      received->append(socket->readAll());
      const qsizetype end = received->indexOf("\r\n\r\n");
      if (end < 0)
        return;
      qsizetype length = 0;
      for (const QByteArray &line : received->left(end).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
          length = line.mid(15).trimmed().toLongLong();
      }
      if (received->size() < end + 4 + length)
        return;
      received->remove(0, end + 4 + length);
      ++Requests;
      socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                    "Content-Length: " +
                    QByteArray::number(Answer.size()) + "\r\n\r\n" + Answer);
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
  }
};

// A self-signed certificate and its key made by openssl in dir; false when openssl failed.
bool MakeCertificate(const QString &openssl, const QTemporaryDir &dir, const QString &name) {
  QProcess make;
  make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                       "/CN=" + name, "-addext", "subjectAltName=DNS:" + name + ",IP:127.0.0.1",
                       "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
  return make.waitForFinished(60000) && make.exitCode() == 0;
}

} // namespace

// A fresh Radicale for the test; the test is skipped only when Radicale is not installed.
#define START_RADICALE()                                                                           \
  do {                                                                                             \
    if (!TRadicale::Installed())                                                                   \
      QSKIP("radicale is not installed");                                                          \
    Server = std::make_unique<TRadicale>();                                                        \
    QVERIFY2(Server->Start(), qPrintable(Server->Error()));                                        \
  } while (false)

class TestDavClient : public QObject {
  Q_OBJECT

  std::unique_ptr<TRadicale> Server;

private slots:
  void cleanup() { Server.reset(); }

  void readMultistatus_data();
  void readMultistatus();
  void multistatusRoundTrip();
  void otherFlavourKept();
  void requestBodies();
  void loopbackHosts_data();
  void loopbackHosts();
  void plainHttpRefusedBeforeSending();
  void redirectToOtherHostOverHttpNotFollowed();
  void certificateTrust();
  void untrustedCertificateOverTls();
  void cancelAndIdleTimeout();
  void fetchPace_data();
  void fetchPace();

  void discovery();
  void roundTrip();
  void changes();
  void fetchInBatches();
  void wrongPassword();
  void serverStoppedAndBack();
};

void TestDavClient::readMultistatus_data() {
  QTest::addColumn<QByteArray>("xml");
  QTest::addColumn<bool>("readable");
  // Each response as "href|status|etag|flags|data"; flags: c collection, a address book.
  QTest::addColumn<QStringList>("responses");
  QTest::addColumn<QByteArray>("syncToken");

  QTest::newRow("other prefixes, default namespace") << QByteArray(R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:X="urn:ietf:params:xml:ns:carddav">
 <response><href> /ann/book/a.vcf </href>
  <propstat><prop><getetag>"e1"</getetag><X:address-data>BEGIN:VCARD&#13;
END:VCARD</X:address-data></prop><status>HTTP/1.1 200 OK</status></propstat>
 </response>
</multistatus>)") << true << QStringList{"/ann/book/a.vcf|200|\"e1\"||BEGIN:VCARD\r\nEND:VCARD"}
                                                     << QByteArray();
  QTest::newRow("a prefix on DAV: that is not d, CardDAV's name in another namespace skipped")
      << QByteArray(R"(<A:multistatus xmlns:A="DAV:" xmlns:B="urn:ietf:params:xml:ns:carddav"
  xmlns:CS="http://calendarserver.org/ns/" xmlns:Z="urn:other">
 <A:response><A:href>/ann/</A:href><A:propstat><A:prop>
  <A:resourcetype><A:collection/><B:addressbook/></A:resourcetype>
  <A:displayname>Friends &amp; co</A:displayname><CS:getctag>"x"</CS:getctag>
  <Z:getetag>"not this"</Z:getetag><A:sync-token>http://r/sync/7</A:sync-token>
 </A:prop><A:status>HTTP/1.1 200 OK</A:status></A:propstat>
 <A:propstat><A:prop><B:addressbook-home-set/></A:prop>
  <A:status>HTTP/1.1 404 Not Found</A:status></A:propstat></A:response>
</A:multistatus>)")
      << true << QStringList{"/ann/|200||ca|Friends & co"} << QByteArray();
  QTest::newRow("principal and home set as hrefs")
      << QByteArray(R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">
<d:response><d:href>/</d:href><d:propstat><d:prop>
 <d:current-user-principal><d:href>/ann/</d:href></d:current-user-principal>
 <c:addressbook-home-set><d:href>/homes/ann/</d:href><d:href>/second/</d:href></c:addressbook-home-set>
</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)")
      << true << QStringList{"/|200|||principal /ann/ home /homes/ann/"} << QByteArray();
  QTest::newRow("sync answer: removed member, top-level token, no propstat")
      << QByteArray(R"(<d:multistatus xmlns:d="DAV:">
<d:response><d:href>/ann/book/gone.vcf</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>
<d:response><d:href>/ann/book/new.vcf</d:href><d:propstat><d:prop><d:getetag>W/"2"</d:getetag>
 </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
<d:response><d:href>/ann/book/bare.vcf</d:href></d:response>
<d:response><d:status>HTTP/1.1 200 OK</d:status></d:response>
<d:sync-token>http://radicale.org/ns/sync/abc</d:sync-token></d:multistatus>)")
      << true
      << QStringList{"/ann/book/gone.vcf|404|||", "/ann/book/new.vcf|200|W/\"2\"||",
                     "/ann/book/bare.vcf|0|||"}
      << QByteArray("http://radicale.org/ns/sync/abc");
  QTest::newRow("multiget: one card, one not found")
      << QByteArray(R"(<d:multistatus xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
<d:response><d:href>/b/x%20y.vcf</d:href><d:propstat><d:prop><d:getetag>"1"</d:getetag>
 <card:address-data><![CDATA[BEGIN:VCARD <&>]]></card:address-data></d:prop>
 <d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
<d:response><d:href>/b/missing.vcf</d:href><d:propstat><d:prop><d:getetag/><card:address-data/>
 </d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response></d:multistatus>)")
      << true << QStringList{"/b/x%20y.vcf|200|\"1\"||BEGIN:VCARD <&>", "/b/missing.vcf|404|||"}
      << QByteArray();
  QTest::newRow("empty multistatus")
      << QByteArray("<multistatus xmlns='DAV:'/>") << true << QStringList{} << QByteArray();
  QTest::newRow("root in no namespace")
      << QByteArray("<multistatus><response><href>/a</href></response></multistatus>") << false
      << QStringList{} << QByteArray();
  QTest::newRow("not closed")
      << QByteArray("<d:multistatus xmlns:d='DAV:'><d:response><d:href>/a</d:href>") << false
      << QStringList{} << QByteArray();
  QTest::newRow("garbage after the root") << QByteArray("<d:multistatus xmlns:d='DAV:'/><oops")
                                          << false << QStringList{} << QByteArray();
  QTest::newRow("HTML error page") << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                   << false << QStringList{} << QByteArray();
  QTest::newRow("empty") << QByteArray() << false << QStringList{} << QByteArray();
  QTest::newRow("binary") << QByteArray("\x00\xff\xfe<\x01", 5) << false << QStringList{}
                          << QByteArray();
}

void TestDavClient::readMultistatus() {
  QFETCH(QByteArray, xml);
  QFETCH(bool, readable);
  QFETCH(QStringList, responses);
  QFETCH(QByteArray, syncToken);
  QString why;
  const std::optional<TMultistatus> read = ReadMultistatus(xml, &why);
  QCOMPARE(read.has_value(), readable);
  if (!readable) {
    QVERIFY(!why.isEmpty());
    return;
  }
  QStringList got;
  for (const TDavResponse &response : read->Responses) {
    QString flags = QString(response.IsCollection ? "c" : "") +
                    (response.HasType(CardDav.CollectionType()) ? "a" : "");
    QString data = QString::fromUtf8(response.Value(CardDav.DataProperty())) + response.DisplayName;
    if (!response.CurrentUserPrincipal.isEmpty())
      data += "principal " + response.CurrentUserPrincipal + " home " +
              QString::fromUtf8(response.Value(CardDav.HomeSet()));
    got << QStringLiteral("%1|%2|%3|%4|%5")
               .arg(response.Href)
               .arg(response.Status)
               .arg(QString::fromUtf8(response.ETag), flags, data);
  }
  QCOMPARE(got, responses);
  QCOMPARE(read->SyncToken, syncToken);
}

void TestDavClient::multistatusRoundTrip() {
  TMultistatus answer;
  TDavResponse card;
  card.Href = "/ann/book/a&b <c>.vcf";
  card.Status = 200;
  card.ETag = "\"e&1\"";
  card.Values = {{CardDav.DataProperty(), Card("u1", "Zoë <Ünal> & Co")}};
  TDavResponse gone;
  gone.Href = "/ann/book/gone.vcf";
  gone.Status = 404;
  TDavResponse book;
  book.Href = "/ann/book/";
  book.Status = 200;
  book.IsCollection = true;
  book.Types = {CardDav.CollectionType()};
  book.DisplayName = "Ann's book";
  book.SyncToken = "http://x/sync/1";
  answer.Responses = {card, gone, book};
  answer.SyncToken = "tok<1>";
  const std::optional<TMultistatus> read = ReadMultistatus(WriteMultistatus(answer));
  QVERIFY(read);
  QCOMPARE(read->Responses.size(), size_t(3));
  QCOMPARE(read->Responses[0].Href, card.Href);
  QCOMPARE(read->Responses[0].ETag, card.ETag);
  QCOMPARE(read->Responses[0].Value(CardDav.DataProperty()), card.Values[0].Text);
  QCOMPARE(read->Responses[1].Status, 404);
  QVERIFY(read->Responses[2].HasType(CardDav.CollectionType()));
  QCOMPARE(read->Responses[2].DisplayName, book.DisplayName);
  QCOMPARE(read->Responses[2].SyncToken, book.SyncToken);
  QCOMPARE(read->SyncToken, answer.SyncToken);
}

void TestDavClient::otherFlavourKept() {
  // A CalDAV server's answers: its properties kept by name for its protocol to pick out; DAV:
  // properties the client does not use skipped.
  const QString cal = "urn:ietf:params:xml:ns:caldav";
  const std::optional<TMultistatus> read = ReadMultistatus(R"(<d:multistatus xmlns:d="DAV:"
  xmlns:cal="urn:ietf:params:xml:ns:caldav"><d:response><d:href>/cal/ann/work/</d:href>
 <d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>
  <cal:calendar-home-set> <d:href>/cal/ann/</d:href><d:href>/other/</d:href></cal:calendar-home-set>
  <cal:calendar-data>BEGIN:VCALENDAR&#13;
END:VCALENDAR</cal:calendar-data><d:owner><d:href>/p/ann/</d:href></d:owner>
 </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)");
  QVERIFY(read);
  QCOMPARE(read->Responses.size(), size_t(1));
  const TDavResponse &response = read->Responses[0];
  QVERIFY(response.IsCollection);
  QVERIFY(response.HasType({cal, "calendar"}));
  QVERIFY(!response.HasType(CardDav.CollectionType()));
  QCOMPARE(response.Value({cal, "calendar-home-set"}), QByteArray("/cal/ann/"));
  QCOMPARE(response.Value({cal, "calendar-data"}), QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR"));
  QCOMPARE(response.Values.size(), size_t(2));
  const std::optional<TMultistatus> again = ReadMultistatus(WriteMultistatus(*read));
  QVERIFY(again);
  QCOMPARE(again->Responses[0].Types, response.Types);
  QCOMPARE(again->Responses[0].Values, response.Values);
}

void TestDavClient::requestBodies() {
  // Hrefs with XML's special characters arrive as written.
  const QStringList hrefs{"/b/a&b.vcf", "/b/<x>.vcf", "/b/\"q\".vcf"};
  QXmlStreamReader reader(MultigetBody(CardDav.MultigetReport(), CardDav.DataProperty(), hrefs));
  QStringList read;
  QString root;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (root.isEmpty())
      root = reader.namespaceUri().toString() + reader.name().toString();
    if (reader.namespaceUri() == kDavNamespace && reader.name() == u"href")
      read << reader.readElementText();
  }
  QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
  QCOMPARE(root, "urn:ietf:params:xml:ns:carddav" + QString("addressbook-multiget"));
  QCOMPARE(read, hrefs);

  const QByteArray sync = SyncCollectionBody("http://r/sync/<1>");
  QXmlStreamReader syncReader(sync);
  QString token;
  while (syncReader.readNextStartElement()) {
    if (syncReader.name() == u"sync-token")
      token = syncReader.readElementText();
    else if (syncReader.name() != u"sync-collection")
      syncReader.skipCurrentElement();
  }
  QVERIFY(!syncReader.hasError());
  QCOMPARE(token, QString("http://r/sync/<1>"));
}

void TestDavClient::loopbackHosts_data() {
  QTest::addColumn<QString>("host");
  QTest::addColumn<bool>("loopback");
  QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
  QTest::newRow("127.8.9.10") << "127.8.9.10" << true;
  QTest::newRow("::1") << "::1" << true;
  QTest::newRow("localhost") << "LocalHost" << true;
  QTest::newRow("128.0.0.1") << "128.0.0.1" << false;
  QTest::newRow("localhost.example.com") << "localhost.example.com" << false;
  QTest::newRow("127.0.0.1.example.com") << "127.0.0.1.example.com" << false;
  QTest::newRow("::2") << "::2" << false;
  QTest::newRow("empty") << "" << false;
}

void TestDavClient::loopbackHosts() {
  QFETCH(QString, host);
  QFETCH(bool, loopback);
  QCOMPARE(IsLoopbackHost(host), loopback);
}

void TestDavClient::plainHttpRefusedBeforeSending() {
  // 192.0.2.1 is a documentation address nobody answers on: a request that went out would end
  // in a network failure (or hang), not in dfPlainHttp.
  TDavClient client(Account(QUrl("http://192.0.2.1/dav/")), CardDavProtocol());
  TDavError error;
  QVERIFY(client.Discover(error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfPlainHttp);
  QVERIFY(error.Message.contains("192.0.2.1"));
  QVERIFY(!error.Message.contains(TRadicale::kPassword));
  QByteArray token;
  QVERIFY(client.List(QUrl("http://192.0.2.1/dav/book/"), token, error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfPlainHttp);
  QVERIFY(client.Put("/dav/book/a.vcf", Card("a", "A"), {}, error).isEmpty());
  QCOMPARE(error.Failure, TDavFailure::dfPlainHttp);
  QVERIFY(!client.Delete("/dav/book/a.vcf", {}, error));
  QCOMPARE(error.Failure, TDavFailure::dfPlainHttp);
  // The password typed into the address goes nowhere either.
  TDavClient inUrl(Account(QUrl("http://ann:hidden@192.0.2.1/")), CardDavProtocol());
  inUrl.Discover(error);
  QCOMPARE(error.Failure, TDavFailure::dfPlainHttp);
  QVERIFY(!error.Message.contains("hidden"));
}

void TestDavClient::redirectToOtherHostOverHttpNotFollowed() {
  // A local server that sends every request on to plain HTTP on another machine: redirects are
  // followed to the same scheme and host, or to HTTPS, no further.
  QTcpServer redirecting;
  QVERIFY(redirecting.listen(QHostAddress::LocalHost, 0));
  int requests = 0;
  connect(&redirecting, &QTcpServer::newConnection, this, [&] {
    while (QTcpSocket *socket = redirecting.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, socket, [&requests, socket] {
        socket->readAll();
        ++requests;
        socket->write("HTTP/1.1 301 Moved Permanently\r\nLocation: http://192.0.2.1/dav/\r\n"
                      "Content-Length: 0\r\n\r\n");
      });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(redirecting.serverPort()));
  TDavClient client(Account(url), CardDavProtocol());
  TDavError error;
  QByteArray token;
  QVERIFY(client.List(url, token, error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfServer);
  QCOMPARE(error.Status, 301);
  QVERIFY2(error.Message.contains("http://192.0.2.1/dav/"), qPrintable(error.Message));
  QCOMPARE(requests, 1);
}

void TestDavClient::certificateTrust() {
  const QString openssl = QStandardPaths::findExecutable("openssl");
  if (openssl.isEmpty())
    QSKIP("openssl is not installed");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(MakeCertificate(openssl, dir, "dav.example.org"));
  const QList<QSslCertificate> certificates =
      QSslCertificate::fromPath(dir.filePath("cert.pem"), QSsl::Pem);
  QCOMPARE(certificates.size(), 1);
  const QSslCertificate &leaf = certificates.front();

  // openssl's own fingerprint: "sha256 Fingerprint=AB:CD:..."
  QProcess print;
  print.start(openssl,
              {"x509", "-noout", "-fingerprint", "-sha256", "-in", dir.filePath("cert.pem")});
  QVERIFY(print.waitForFinished(60000));
  const QByteArray printed = print.readAllStandardOutput().trimmed();
  const QByteArray colons = printed.mid(printed.indexOf('=') + 1);
  QCOMPARE(CertificateFingerprint(leaf), colons.toLower().replace(":", ""));

  const QByteArray hex = CertificateFingerprint(leaf);
  QVERIFY(TrustsCertificate(leaf, hex));
  QVERIFY(TrustsCertificate(leaf, colons)); // as openssl prints it
  QByteArray other = hex;
  other[10] = other[10] == '0' ? '1' : '0';
  QVERIFY(!TrustsCertificate(leaf, other));
  QVERIFY(!TrustsCertificate(leaf, {}));
  QVERIFY(!TrustsCertificate(leaf, hex.left(32)));
  QVERIFY(!TrustsCertificate(QSslCertificate(), hex));
}

void TestDavClient::untrustedCertificateOverTls() {
  const QString openssl = QStandardPaths::findExecutable("openssl");
  if (openssl.isEmpty())
    QSKIP("openssl is not installed");
  if (!QSslSocket::supportsSsl())
    QSKIP("Qt has no TLS backend here");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(MakeCertificate(openssl, dir, "127.0.0.1"));
  TTlsServer server;
  server.Certificate = QSslCertificate::fromPath(dir.filePath("cert.pem")).value(0);
  QFile keyFile(dir.filePath("key.pem"));
  QVERIFY(keyFile.open(QIODevice::ReadOnly));
  server.Key = QSslKey(keyFile.readAll(), QSsl::Rsa);
  QVERIFY(!server.Certificate.isNull() && !server.Key.isNull());
  TMultistatus answer;
  TDavResponse card;
  card.Href = "/book/a.vcf";
  card.Status = 200;
  card.ETag = "\"1\"";
  answer.Responses = {card};
  server.Answer = WriteMultistatus(answer);
  QVERIFY(server.listen(QHostAddress::LocalHost, 0));
  const QUrl url(QStringLiteral("https://127.0.0.1:%1/book/").arg(server.serverPort()));
  const QByteArray fingerprint = CertificateFingerprint(server.Certificate);

  // Not trusted: the fingerprint comes back for the user to look at, and no request went out.
  TDavClient client(Account(url), CardDavProtocol());
  TDavError error;
  QByteArray token;
  QVERIFY(client.List(url, token, error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfUntrustedCertificate);
  QCOMPARE(error.Fingerprint, fingerprint);
  QVERIFY2(error.Message.contains("127.0.0.1"), qPrintable(error.Message));
  QCOMPARE(server.Requests, 0);

  // Another certificate trusted: still refused.
  TDavAccount other = Account(url);
  other.TrustedFingerprint = QByteArray(64, 'a');
  TDavClient otherClient(other, CardDavProtocol());
  otherClient.List(url, token, error);
  QCOMPARE(error.Failure, TDavFailure::dfUntrustedCertificate);
  QCOMPARE(server.Requests, 0);

  // This one trusted: the request goes through.
  TDavAccount trusted = Account(url);
  trusted.TrustedFingerprint = fingerprint;
  TDavClient trustedClient(trusted, CardDavProtocol());
  const std::vector<TDavItem> items = trustedClient.List(url, token, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(items.size(), size_t(1));
  QCOMPARE(items[0].ETag, QByteArray("\"1\""));
  QCOMPARE(server.Requests, 1);
}

void TestDavClient::cancelAndIdleTimeout() {
  // A server that takes the connection and never answers.
  QTcpServer silent;
  QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
  std::vector<std::unique_ptr<QTcpSocket>> held;
  connect(&silent, &QTcpServer::newConnection, this, [&] {
    while (QTcpSocket *socket = silent.nextPendingConnection())
      held.emplace_back(socket);
  });
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/ann/book/").arg(silent.serverPort()));

  TDavClient client(Account(url), CardDavProtocol());
  int polls = 0;
  client.SetCancel([&] { return ++polls > 3; });
  TDavError error;
  QByteArray token;
  QVERIFY(client.List(url, token, error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfCancelled);
  QVERIFY(polls > 3);

  // Cancelled before anything went out.
  QVERIFY(!client.Delete("/ann/book/a.vcf", {}, error));
  QCOMPARE(error.Failure, TDavFailure::dfCancelled);

  TDavClient waiting(Account(url), CardDavProtocol());
  waiting.SetIdleTimeout(300);
  QVERIFY(waiting.List(url, token, error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfNetwork);
  QVERIFY2(error.Message.startsWith("The server did not answer"), qPrintable(error.Message));
}

void TestDavClient::fetchPace_data() {
  // Answers as "items/ms" against a limit of 60 s, and the batch size and in-flight number after.
  QTest::addColumn<QString>("answers");
  QTest::addColumn<qsizetype>("items");
  QTest::addColumn<int>("inFlight");
  QTest::newRow("none") << "" << qsizetype(250) << 4;
  QTest::newRow("fast") << "250/400 250/900" << qsizetype(250) << 4;
  QTest::newRow("slowish, under half the limit") << "250/29000" << qsizetype(250) << 4;
  QTest::newRow("slow: halved") << "250/31000" << qsizetype(125) << 2;
  QTest::newRow("the batches already asked for count once")
      << "250/31000 250/45000 250/50000" << qsizetype(125) << 2;
  QTest::newRow("slow again at the smaller size") << "250/31000 125/31000" << qsizetype(62) << 1;
  QTest::newRow("never below the fewest")
      << "250/59000 125/59000 62/59000 31/59000 15/59000 10/59000 10/59000" << qsizetype(10) << 1;
  QTest::newRow("fast again: back up step by step")
      << "250/31000 125/31000 62/1000 124/1000" << qsizetype(248) << 3;
  QTest::newRow("back to the full pace, no further")
      << "250/31000 125/31000 62/1000 124/1000 248/1000 250/1000" << qsizetype(250) << 4;
  QTest::newRow("a fast short last batch changes nothing")
      << "250/31000 40/100" << qsizetype(125) << 2;
}

void TestDavClient::fetchPace() {
  QFETCH(QString, answers);
  QFETCH(qsizetype, items);
  QFETCH(int, inFlight);
  TFetchPace pace(60000);
  for (const QString &answer : answers.split(u' ', Qt::SkipEmptyParts))
    pace.Answered(answer.section(u'/', 0, 0).toLongLong(), answer.section(u'/', 1).toLongLong());
  QCOMPARE(pace.Items(), items);
  QCOMPARE(pace.InFlight(), size_t(inFlight));
}

void TestDavClient::discovery() {
  START_RADICALE();
  TDavClient client(Account(Server->Url()), CardDavProtocol());
  TDavError error;

  QVERIFY2(Server->MakeAddressBook("book", "Ann's book"), qPrintable(Server->Error()));
  std::vector<TDavCollection> found = client.Discover(error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(found.size(), size_t(1));
  QCOMPARE(found[0].Url, Server->AddressBookUrl("book"));
  QCOMPARE(found[0].DisplayName, QString("Ann's book"));

  QVERIFY2(Server->MakeAddressBook("work"), qPrintable(Server->Error()));
  found = client.Discover(error);
  QVERIFY2(!error, qPrintable(error.Message));
  std::set<QString> urls;
  for (const TDavCollection &collection : found)
    urls.insert(collection.Url.toString());
  QCOMPARE(urls, (std::set<QString>{Server->AddressBookUrl("book").toString(),
                                    Server->AddressBookUrl("work").toString()}));

  // Given an address book's own URL, that one is the answer.
  TDavClient direct(Account(Server->AddressBookUrl("work")), CardDavProtocol());
  found = direct.Discover(error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(found.size(), size_t(1));
  QCOMPARE(found[0].Url, Server->AddressBookUrl("work"));

  // From a path the server does not know, through the well-known address.
  TDavClient lost(Account(Server->Url().resolved(QUrl("/nowhere/at/all/"))), CardDavProtocol());
  found = lost.Discover(error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(found.size(), size_t(2));
}

void TestDavClient::roundTrip() {
  START_RADICALE();
  QVERIFY2(Server->MakeAddressBook("book"), qPrintable(Server->Error()));
  const QUrl book = Server->AddressBookUrl("book");
  TDavClient client(Account(Server->Url()), CardDavProtocol());
  TDavError error;
  const QString href = book.path() + "a.vcf";

  const QByteArray etag = client.Put(href, Card("a", "Ann Old"), {}, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QVERIFY(!etag.isEmpty());
  QByteArray token;
  std::vector<TDavItem> items = client.List(book, token, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QVERIFY(!token.isEmpty());
  QCOMPARE(items.size(), size_t(1));
  QCOMPARE(items[0].Href, href);
  QCOMPARE(items[0].ETag, etag);

  // Create-only on an href that is there; a stale ETag for a change and a delete.
  client.Put(href, Card("a", "Ann Twice"), {}, error);
  QCOMPARE(error.Failure, TDavFailure::dfPrecondition);
  QCOMPARE(error.Status, 412);
  const QByteArray etag2 = client.Put(href, Card("a", "Ann New"), etag, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QVERIFY(etag2 != etag);
  client.Put(href, Card("a", "Ann Stale"), etag, error);
  QCOMPARE(error.Failure, TDavFailure::dfPrecondition);
  QVERIFY(!client.Delete(href, etag, error));
  QCOMPARE(error.Failure, TDavFailure::dfPrecondition);

  std::vector<TDavResource> cards = client.Fetch(book, {href, book.path() + "missing.vcf"}, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(cards.size(), size_t(1));
  QCOMPARE(cards[0].Href, href);
  QCOMPARE(cards[0].ETag, etag2);
  QCOMPARE(FullName(cards[0].Data), QString("Ann New"));

  QVERIFY2(client.Delete(href, etag2, error), qPrintable(error.Message));
  QVERIFY2(client.Delete(href, {}, error), qPrintable(error.Message)); // already gone
  QVERIFY(client.List(book, token, error).empty());
  QVERIFY(!error);
  QVERIFY(client.Fetch(book, {href}, error).empty());
  QVERIFY(!error);
}

void TestDavClient::changes() {
  START_RADICALE();
  QVERIFY2(Server->MakeAddressBook("book"), qPrintable(Server->Error()));
  const QUrl book = Server->AddressBookUrl("book");
  TDavClient client(Account(Server->Url()), CardDavProtocol());
  TDavError error;
  const QString a = book.path() + "a.vcf", b = book.path() + "b.vcf", c = book.path() + "c.vcf";
  client.Put(a, Card("a", "A"), {}, error);
  QVERIFY(!error);
  const QByteArray etagB = client.Put(b, Card("b", "B"), {}, error);
  QVERIFY(!error);
  QByteArray token;
  QCOMPARE(client.List(book, token, error).size(), size_t(2));

  std::vector<TDavItem> changed;
  QStringList removed;
  QByteArray newToken;
  QVERIFY2(client.Changes(book, token, changed, removed, newToken, error),
           qPrintable(error.Message));
  QVERIFY(changed.empty());
  QVERIFY(removed.isEmpty());
  QCOMPARE(newToken, token);

  const QByteArray etagC = client.Put(c, Card("c", "C"), {}, error);
  QVERIFY(!error);
  QVERIFY(client.Delete(b, etagB, error));
  QVERIFY2(client.Changes(book, token, changed, removed, newToken, error),
           qPrintable(error.Message));
  QCOMPARE(Hrefs(changed), std::set<QString>{c});
  QCOMPARE(changed[0].ETag, etagC);
  QCOMPARE(removed, QStringList{b});
  QVERIFY(newToken != token);

  // From the new token nothing; from no token at all everything there is.
  QVERIFY(client.Changes(book, newToken, changed, removed, token, error));
  QVERIFY(changed.empty() && removed.isEmpty());
  QVERIFY(client.Changes(book, {}, changed, removed, token, error));
  QCOMPARE(Hrefs(changed), (std::set<QString>{a, c}));

  // A token the server never gave.
  QVERIFY(
      !client.Changes(book, "http://radicale.org/ns/sync/0000", changed, removed, newToken, error));
  QCOMPARE(error.Failure, TDavFailure::dfPrecondition);
  QCOMPARE(error.Message, QString("sync token expired"));
}

void TestDavClient::fetchInBatches() {
  START_RADICALE();
  QVERIFY2(Server->MakeAddressBook("book"), qPrintable(Server->Error()));
  const QUrl book = Server->AddressBookUrl("book");
  TDavClient client(Account(Server->Url()), CardDavProtocol());

  // More cards than one multiget batch holds, put several at a time.
  const int count = 260;
  std::vector<std::tuple<QString, QByteArray, QByteArray>> puts;
  for (int i = 0; i < count; ++i)
    puts.emplace_back(book.path() + QStringLiteral("c%1.vcf").arg(i),
                      Card(QStringLiteral("u%1").arg(i), QStringLiteral("Name %1").arg(i)), "");
  std::vector<QByteArray> etags(count);
  std::set<size_t> reported;
  client.PutMany(puts, [&](size_t index, const QByteArray &etag, const TDavError &error) {
    QVERIFY2(!error, qPrintable(error.Message));
    QVERIFY(reported.insert(index).second);
    etags[index] = etag;
  });
  QCOMPARE(reported.size(), size_t(count));

  QStringList hrefs;
  for (const auto &put : puts)
    hrefs << std::get<0>(put);
  std::vector<std::pair<qint64, qint64>> progress;
  client.SetProgress([&](qint64 done, qint64 total) { progress.emplace_back(done, total); });
  TDavError error;
  const std::vector<TDavResource> cards = client.Fetch(book, hrefs, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(cards.size(), size_t(count));
  std::set<QString> seen;
  for (const TDavResource &card : cards) {
    const int i = hrefs.indexOf(card.Href);
    QVERIFY2(i >= 0, qPrintable(card.Href));
    QVERIFY(seen.insert(card.Href).second);
    QCOMPARE(FullName(card.Data), QStringLiteral("Name %1").arg(i));
    QCOMPARE(card.ETag, etags[size_t(i)]);
  }
  QVERIFY(!progress.empty());
  QCOMPARE(progress.back(), std::make_pair(qint64(count), qint64(count)));

  // Once cancelled, the PUTs not yet started report dfCancelled and none reaches the server.
  TDavClient cancelled(Account(Server->Url()), CardDavProtocol());
  cancelled.SetCancel([] { return true; });
  size_t cancelledCount = 0;
  cancelled.PutMany({{book.path() + "x.vcf", Card("x", "X"), {}}},
                    [&](size_t, const QByteArray &, const TDavError &putError) {
                      cancelledCount += putError.Failure == TDavFailure::dfCancelled;
                    });
  QCOMPARE(cancelledCount, size_t(1));
  QByteArray token;
  QCOMPARE(client.List(book, token, error).size(), size_t(count));
}

void TestDavClient::wrongPassword() {
  START_RADICALE();
  QVERIFY2(Server->MakeAddressBook("book"), qPrintable(Server->Error()));
  const QString wrong = "not the password";
  TDavClient client(Account(Server->Url(), wrong), CardDavProtocol());
  TDavError error;
  QVERIFY(client.Discover(error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfAuth);
  QCOMPARE(error.Message, QString("The server refused the user name or password"));
  QByteArray token;
  client.List(Server->AddressBookUrl("book"), token, error);
  QCOMPARE(error.Failure, TDavFailure::dfAuth);
  QVERIFY(!error.Message.contains(wrong));
}

void TestDavClient::serverStoppedAndBack() {
  START_RADICALE();
  QVERIFY2(Server->MakeAddressBook("book"), qPrintable(Server->Error()));
  const QUrl book = Server->AddressBookUrl("book");
  TDavClient client(Account(Server->Url()), CardDavProtocol());
  TDavError error;
  client.Put(book.path() + "a.vcf", Card("a", "A"), {}, error);
  QVERIFY(!error);

  Server->Stop();
  QByteArray token;
  QVERIFY(client.List(book, token, error).empty());
  QCOMPARE(error.Failure, TDavFailure::dfNetwork);
  QVERIFY2(error.Message.contains("127.0.0.1"), qPrintable(error.Message));

  QVERIFY2(Server->Start(), qPrintable(Server->Error()));
  const std::vector<TDavItem> items = client.List(book, token, error);
  QVERIFY2(!error, qPrintable(error.Message));
  QCOMPARE(Hrefs(items), std::set<QString>{book.path() + "a.vcf"});
}

QTEST_GUILESS_MAIN(TestDavClient)
#include "tst_dav_client.moc"
