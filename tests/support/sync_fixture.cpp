/*
 * Sets up both sides of a sync, a book on disk and a running card server, and reads or changes
 * either one apart from the sync itself. Start has to run first, since the other fixture methods
 * reach the server, the folder or the session through pointers that it fills. The helpers for the
 * server's side make a new client through Client() on each call and keep nothing between calls.
 * ReplaceServerCard and DeleteServerCard find their card through HrefOf, which goes by the name
 * parsed from the card and not by its file name. Lists of names and records are sorted so that
 * tests can compare them whole.
 */
#include "tests/support/sync_fixture.h"

#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "sync/card_merge.h"
#include "sync/carddav_protocol.h"
#include "tests/support/files.h"

#include <QFile>
#include <QtTest>

#include <algorithm>

namespace kel::test {

QByteArray PhoneCard(const QByteArray &uid, const QByteArray &name, const QByteArray &tel) {
  // The whole name goes into the first part of N: "Person 3" gives FN:Person 3 and N:Person 3;;;;
  // in the card.
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nTEL;TYPE=CELL:" + tel +
         "\r\nBDAY:1990-01-02\r\nORG:Acme\r\nNOTE:met at the fair\r\nEMAIL:first@example.com"
         "\r\nEMAIL:second@example.com\r\nX-PHONETIC-FIRST-NAME:Zo\r\nPHOTO;ENCODING=b;TYPE=JPEG:"
         "iVBORw0KGgoAAAANSUhEUg==\r\nEND:VCARD\r\n";
}

QList<QByteArray> Records(const QString &path) {
  QList<QByteArray> records;
  for (const QByteArray &line : ReadBytes(path).split('\n')) {
    // Lines may end in CRLF or in LF; cutting the CR lets the same record compare equal either
    // way.
    const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
    if (text.startsWith("3*"))
      records << text;
  }
  std::sort(records.begin(), records.end());
  return records;
}

QList<QByteArray> EntryNames(const QString &path) {
  TRecordBook book;
  book.LoadBook(path);
  QList<QByteArray> names;
  for (const TRecordFields &entry : AddressEntries(book))
    names << entry[0];
  std::sort(names.begin(), names.end());
  return names;
}

TDavClient TSyncFixture::Client() const {
  TDavAccount account;
  account.Server = server_->Url();
  account.User = QString::fromLatin1(TRadicale::kUser);
  account.Password = password_;
  return TDavClient(account, CardDavProtocol());
}

void TSyncFixture::Start(const QList<QByteArray> &records) {
  if (!TRadicale::Installed())
    QSKIP("Radicale is not installed (scripts/test installs it)");
  server_ = std::make_unique<TRadicale>();
  QVERIFY2(server_->Start(), qPrintable(server_->Error()));
  QVERIFY2(server_->MakeAddressBook(QStringLiteral("contacts"), QStringLiteral("Contacts")),
           qPrintable(server_->Error()));
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  QVERIFY(QFile::copy(QStringLiteral(KEL_RESOURCES "/Test.txt"), BookFile()));
  // QFile::copy takes over the permissions of its source, so a read-only starter book would leave
  // a copy that can't be written.
  QFile::setPermissions(BookFile(), QFile::ReadOwner | QFile::WriteOwner);
  session_ = std::make_unique<TBookSession>();
  session_->ResetBookPath(dir_->path() + QLatin1Char('/'));
  session_->RecordKind = kAddressKind;
  for (const QByteArray &line : records)
    QCOMPARE(session_->AddRecord(ReadRecordLine(line)).Error, QString());
  // Assigning a new account drops whatever an earlier run left in it.
  account_ = TSyncAccount();
  account_.Server = server_->Url();
  account_.User = QString::fromLatin1(TRadicale::kUser);
  account_.Collection = Collection();
}

QList<QByteArray> TSyncFixture::StoreCards(int count) {
  server_->Stop();
  QList<QByteArray> names;
  for (int i = 0; i < count; ++i) {
    const QByteArray name = "Person " + QByteArray::number(i);
    names << name;
    if (!WriteBytes(server_->StorageFolder(QStringLiteral("contacts")) +
                        QStringLiteral("p%1.vcf").arg(i),
                    PhoneCard("p" + QByteArray::number(i), name, "555 " + QByteArray::number(i))))
      return {};
  }
  // This is byte order, not number order: with 11 cards "Person 10" comes before "Person 2".
  std::sort(names.begin(), names.end());
  if (!server_->Start())
    return {};
  return names;
}

QHash<QString, QByteArray> TSyncFixture::ServerCards() {
  TDavClient client = Client();
  TDavError error;
  QByteArray token;
  QStringList hrefs;
  for (const TDavItem &item : client.List(Collection(), token, error))
    hrefs << item.Href;
  QHash<QString, QByteArray> cards;
  // A failed listing gives an empty map, just as an empty collection does, and no card is fetched.
  if (error)
    return cards;
  for (const TDavResource &card : client.Fetch(Collection(), hrefs, error))
    cards.insert(card.Href, card.Data);
  return cards;
}

QList<QByteArray> TSyncFixture::ServerNames() {
  QList<QByteArray> names;
  // A card that can't be read as fields adds an empty name, so the list keeps one entry per card.
  for (const QByteArray &card : ServerCards())
    names << FieldsOfCard(card).value_or(TRecordFields{})[0];
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray TSyncFixture::ServerToken() {
  TDavClient client = Client();
  TDavError error;
  QByteArray token;
  // The items are ignored here: List is called for the token, which it hands back through its
  // reference parameter.
  client.List(Collection(), token, error);
  return token;
}

QString TSyncFixture::PutCard(const QByteArray &name, const QByteArray &card) {
  TDavClient client = Client();
  TDavError error;
  const QString href = Collection().path() + QString::fromLatin1(name) + QStringLiteral(".vcf");
  client.Put(href, card, {}, error);
  return error ? QString() : href;
}

QString TSyncFixture::HrefOf(const QByteArray &name) {
  const QHash<QString, QByteArray> cards = ServerCards();
  for (auto it = cards.constBegin(); it != cards.constEnd(); ++it) {
    // Where two cards have the same name either may be found, as QHash keeps no order.
    if (FieldsOfCard(it.value()).value_or(TRecordFields{})[0] == name)
      return it.key();
  }
  return QString();
}

void TSyncFixture::ReplaceServerCard(const QByteArray &name, const QByteArray &from,
                                     const QByteArray &to) {
  const QString href = HrefOf(name);
  QVERIFY(!href.isEmpty());
  QByteArray card = ServerCards().value(href);
  // Without this check a test could go on with a card that never changed. The replacement below
  // covers every occurrence of from, not just the first.
  QVERIFY(card.contains(from));
  card.replace(from, to);
  TDavClient client = Client();
  TDavError error;
  QByteArray token, etag;
  // HrefOf and ServerCards give no ETag, so the collection is listed once more to get the card's
  // current one for the Put.
  for (const TDavItem &item : client.List(Collection(), token, error)) {
    if (item.Href == href)
      etag = item.ETag;
  }
  client.Put(href, card, etag, error);
  QVERIFY2(!error, qPrintable(error.Message));
}

void TSyncFixture::DeleteServerCard(const QByteArray &name) {
  const QString href = HrefOf(name);
  QVERIFY(!href.isEmpty());
  TDavClient client = Client();
  TDavError error;
  QVERIFY(client.Delete(href, {}, error));
}

void TSyncFixture::ReplaceInBook(const QByteArray &from, const QByteArray &to) {
  QByteArray bytes = ReadBytes(BookFile());
  // The file is edited as raw bytes, which leaves its encoding and line ends alone. Every
  // occurrence is replaced, and an empty to removes them; when from is missing, the failure
  // message shows the book's content.
  QVERIFY2(bytes.contains(from), bytes.constData());
  bytes.replace(from, to);
  QVERIFY(WriteBytes(BookFile(), bytes));
}

} // namespace kel::test
