// Tests of the sync's account and state files: where they lie, that what is written reads back
// the same (cards that are not UTF-8 too), that a damaged file of any kind reads as damaged
// with its reason and hands back nothing of it, and that files are written whole.

#include "sync/sync_state.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using kel::TStateRead;
using kel::TSyncAccount;
using kel::TSyncPair;
using kel::TSyncState;

using namespace kel::test;

Q_DECLARE_METATYPE(TStateRead)

namespace {

TSyncState SampleState() {
  TSyncState state;
  state.SyncToken = "http://sabre.io/ns/sync/42";
  TSyncPair plain;
  plain.Href = QStringLiteral("/dav/ann/contacts/8a4f.vcf");
  plain.ETag = "\"e-1\"";
  plain.Uid = QStringLiteral("8a4f");
  plain.Item = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xC3\x96lund\r\nEND:VCARD\r\n";
  plain.Line = QByteArray("3*\xC3\x96lund*1\0\x01\t*\"q\"\\*3*4*5*6*7*8*#", 32);
  TSyncPair binary;
  binary.Href = QStringLiteral("/dav/ann/contacts/b%20c.vcf");
  binary.Uid = QStringLiteral("b \"c\"\\\t\u00e9");             // escaped in the file
  binary.Item = "BEGIN:VCARD\r\nFN:\xE9t\xE9\r\nEND:VCARD\r\n"; // Latin-1: not UTF-8
  binary.Line = QByteArray("3*\xE9t\xE9*\0*#", 10);
  binary.SentItem = "BEGIN:VCARD\r\nFN:new\r\nEND:VCARD\r\n";
  binary.SentLine = "3*new*********#";
  TSyncPair deleted;
  deleted.Href = QStringLiteral("/dav/ann/contacts/gone.vcf");
  deleted.ETag = "W/\"\xFF\"";
  deleted.SentDelete = true;
  TSyncPair everyByte; // every byte value, and lengths giving each base64 padding
  everyByte.Href = QStringLiteral("/dav/ann/contacts/all.vcf");
  for (int b = 0; b < 256; ++b)
    everyByte.Item += static_cast<char>(b);
  everyByte.Line = everyByte.Item.first(254);
  everyByte.SentItem = everyByte.Item.first(253);
  everyByte.SentLine = "\xFF";
  state.Pairs = {plain, binary, deleted, everyByte};
  return state;
}

TSyncAccount SampleAccount() {
  TSyncAccount account;
  account.Server = QUrl(QStringLiteral("https://dav.example/"));
  account.User = QStringLiteral("ann");
  account.Collection = QUrl(QStringLiteral("https://dav.example/ann/contacts/"));
  account.TrustedFingerprint = QByteArray::fromHex("00ff10e3");
  account.PlainHttpAccepted = true;
  return account;
}

// A state the reads under test must leave as it is when they fail.
TSyncState Untouched() {
  TSyncState state;
  state.SyncToken = "untouched";
  return state;
}

QStringList Entries(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestSyncState : public QObject {
  Q_OBJECT

private slots:
  void NamesTheFilesBesideTheBook();
  void ReadsBackWhatItWrote();
  void ReadsTheFilesOfEarlierVersions();
  void ReadsAMissingFileAsMissing();
  void ReadsADamagedStateAsDamaged_data();
  void ReadsADamagedStateAsDamaged();
  void ReadsADamagedAccountAsDamaged_data();
  void ReadsADamagedAccountAsDamaged();
  void RaisesWhenTheFileCannotBeWritten();
};

void TestSyncState::NamesTheFilesBesideTheBook() {
  const QString book = QStringLiteral("/home/ann/Records.txt");
  QCOMPARE(kel::AccountPath(book), QStringLiteral("/home/ann/Records.txt.sync"));
  // SHA-256 of "https://dav.example/ann/contacts/\nann", its first 12 hex digits.
  QCOMPARE(kel::StatePath(book, SampleAccount()),
           QStringLiteral("/home/ann/Records.txt.sync-4f4fffeb3af8.state"));
  TSyncAccount other = SampleAccount();
  other.User = QStringLiteral("bob");
  QVERIFY(kel::StatePath(book, other) != kel::StatePath(book, SampleAccount()));
  other = SampleAccount();
  other.Server = QUrl(QStringLiteral("https://elsewhere.example/")); // not part of the key
  other.TrustedFingerprint.clear();
  QCOMPARE(kel::StatePath(book, other), kel::StatePath(book, SampleAccount()));
}

void TestSyncState::ReadsBackWhatItWrote() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString book = dir.filePath(QStringLiteral("Records.txt"));
  const QString statePath = kel::StatePath(book, SampleAccount());
  kel::WriteSyncState(statePath, SampleState());
  TSyncState state;
  QString why;
  QCOMPARE(kel::ReadSyncState(statePath, state, &why), TStateRead::srRead);
  QVERIFY(why.isEmpty());
  QCOMPARE(state.Pairs.size(), SampleState().Pairs.size());
  for (std::size_t i = 0; i < state.Pairs.size(); ++i)
    QVERIFY2(state.Pairs[i] == SampleState().Pairs[i], qPrintable(state.Pairs[i].Href));
  QVERIFY(state == SampleState());

  // Written again over the old file: the new state, nothing else left in the folder.
  TSyncState smaller;
  smaller.Pairs = {SampleState().Pairs[2]};
  kel::WriteSyncState(statePath, smaller);
  QCOMPARE(kel::ReadSyncState(statePath, state), TStateRead::srRead);
  QVERIFY(state == smaller);

  const QString accountPath = kel::AccountPath(book);
  kel::WriteAccount(accountPath, SampleAccount());
  TSyncAccount account;
  QCOMPARE(kel::ReadAccount(accountPath, account), TStateRead::srRead);
  QVERIFY(account == SampleAccount());
  QVERIFY(!ReadBytes(accountPath).contains("password"));
  QCOMPARE(Entries(dir.path()),
           (QStringList{QFileInfo(accountPath).fileName(), QFileInfo(statePath).fileName()}));

  // An empty state reads back empty.
  kel::WriteSyncState(statePath, TSyncState());
  state = SampleState();
  QCOMPARE(kel::ReadSyncState(statePath, state), TStateRead::srRead);
  QVERIFY(state == TSyncState());
}

// Files written by the first version of the format (tests/fixtures/sync: SampleState and
// SampleAccount as that code wrote them) read as the same state and account, and are what the
// code writes today.
void TestSyncState::ReadsTheFilesOfEarlierVersions() {
  const QString state = QStringLiteral(KEL_FIXTURES "/sync/format1.state");
  TSyncState read;
  QString why;
  QCOMPARE(kel::ReadSyncState(state, read, &why), TStateRead::srRead);
  QVERIFY2(why.isEmpty(), qPrintable(why));
  QCOMPARE(read.Pairs.size(), SampleState().Pairs.size());
  for (std::size_t i = 0; i < read.Pairs.size(); ++i)
    QVERIFY2(read.Pairs[i] == SampleState().Pairs[i], qPrintable(read.Pairs[i].Href));
  QVERIFY(read == SampleState());
  QCOMPARE(kel::SyncStateBytes(SampleState()), ReadBytes(state));

  const QString accountPath = QStringLiteral(KEL_FIXTURES "/sync/format1.sync");
  TSyncAccount account;
  QCOMPARE(kel::ReadAccount(accountPath, account), TStateRead::srRead);
  QVERIFY(account == SampleAccount());
}

void TestSyncState::ReadsAMissingFileAsMissing() {
  QTemporaryDir dir;
  TSyncState state = Untouched();
  QCOMPARE(kel::ReadSyncState(dir.filePath(QStringLiteral("none.state")), state),
           TStateRead::srMissing);
  QVERIFY(state == Untouched());
  TSyncAccount account = SampleAccount();
  QCOMPARE(kel::ReadAccount(dir.filePath(QStringLiteral("none.sync")), account),
           TStateRead::srMissing);
  QVERIFY(account == SampleAccount());
}

void TestSyncState::ReadsADamagedStateAsDamaged_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("why");
  const QByteArray good = kel::SyncStateBytes(SampleState());
  for (const qsizetype cut : {qsizetype(1), qsizetype(9), qsizetype(40), good.size() / 2,
                              good.size() - 2, good.size() - 1})
    QTest::addRow("cut at %lld of %lld", qlonglong(cut), qlonglong(good.size()))
        << good.first(cut) << "not JSON";
  QTest::newRow("empty") << QByteArray() << "empty";
  QTest::newRow("blanks") << QByteArray(" \r\n") << "empty";
  QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16) << "not JSON";
  QTest::newRow("a list") << QByteArray("[1,2]") << "no JSON object";
  QTest::newRow("no format") << QByteArray("{\"pairs\":[]}") << "no format";
  QTest::newRow("format a number") << QByteArray("{\"format\":1}") << "no format";
  QTest::newRow("newer version") << QByteArray("{\"format\":\"kelvadore-sync-state 2\"}")
                                 << "sync-state 2";
  QTest::newRow("an account file")
      << QByteArray("{\"format\":\"kelvadore-sync-account 1\"}") << "sync-account 1";
  const QByteArray head = "{\"format\":\"kelvadore-sync-state 1\",";
  QTest::newRow("pairs not a list") << head + "\"pairs\":{}}"
                                    << "not a list";
  QTest::newRow("pair not an object") << head + "\"pairs\":[\"a\"]}"
                                      << "pair 1 is not";
  QTest::newRow("no href") << head + "\"pairs\":[{\"card\":\"x\"}]}"
                           << "no href";
  QTest::newRow("href a number") << head + "\"pairs\":[{\"href\":5}]}"
                                 << "not a string";
  QTest::newRow("card a list") << head + "\"pairs\":[{\"href\":\"a\",\"card\":[]}]}"
                               << "not a string";
  QTest::newRow("token a number") << head + "\"syncToken\":3}"
                                  << "not a string";
  QTest::newRow("bad base64") << head + "\"pairs\":[{\"href\":\"a\",\"card64\":\"**\"}]}"
                              << "not base64";
  QTest::newRow("base64 padding inside")
      << head + "\"pairs\":[{\"href\":\"a\",\"line64\":\"eA=x\"}]}"
      << "not base64";
  QTest::newRow("base64 cut short") << head + "\"pairs\":[{\"href\":\"a\",\"etag64\":\"eHl6e\"}]}"
                                    << "not base64";
  QTest::newRow("token not base64") << head + "\"syncToken64\":\"a b=\"}"
                                    << "not base64";
  QTest::newRow("card and card64")
      << head + "\"pairs\":[{\"href\":\"a\",\"card\":\"x\",\"card64\":\"eA==\"}]}"
      << "given twice";
  QTest::newRow("sentDelete a string")
      << head + "\"pairs\":[{\"href\":\"a\",\"sentDelete\":\"yes\"}]}"
      << "true or false";
  QTest::newRow("two pairs, one href")
      << head + "\"pairs\":[{\"href\":\"/a.vcf\"},{\"href\":\"/b.vcf\"},{\"href\":\"/a.vcf\"}]}"
      << "two pairs have the href /a.vcf";
}

void TestSyncState::ReadsADamagedStateAsDamaged() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, why);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("b.sync-0.state"));
  QVERIFY(WriteBytes(path, bytes));
  TSyncState state = Untouched();
  QString reason;
  QCOMPARE(kel::ReadSyncState(path, state, &reason), TStateRead::srDamaged);
  QVERIFY2(reason.contains(why), qPrintable(reason));
  QVERIFY2(!reason.contains(u'\n'), qPrintable(reason));
  QVERIFY(state == Untouched());
}

void TestSyncState::ReadsADamagedAccountAsDamaged_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("why");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.sync"));
  kel::WriteAccount(path, SampleAccount());
  const QByteArray good = ReadBytes(path);
  QTest::newRow("cut off") << good.first(good.size() - 3) << "not JSON";
  QTest::newRow("a state file") << QByteArray("{\"format\":\"kelvadore-sync-state 1\"}")
                                << "sync-state 1";
  const QByteArray head = "{\"format\":\"kelvadore-sync-account 1\",";
  QTest::newRow("user a number") << head + "\"user\":1}"
                                 << "not a string";
  QTest::newRow("not a URL") << head + "\"collection\":\"http://[::1\"}"
                             << "not a URL";
  QTest::newRow("plainHttp a number") << head + "\"plainHttp\":1}"
                                      << "true or false";
}

void TestSyncState::ReadsADamagedAccountAsDamaged() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, why);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.sync"));
  QVERIFY(WriteBytes(path, bytes));
  TSyncAccount account = SampleAccount();
  QString reason;
  QCOMPARE(kel::ReadAccount(path, account, &reason), TStateRead::srDamaged);
  QVERIFY2(reason.contains(why), qPrintable(reason));
  QVERIFY(account == SampleAccount());
}

void TestSyncState::RaisesWhenTheFileCannotBeWritten() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("no-folder/b.sync-0.state"));
  QVERIFY(RaisedText([&] {
            kel::WriteSyncState(path, SampleState());
          }).startsWith(QStringLiteral("Cannot create file")));
  QVERIFY(RaisedText([&] {
            kel::WriteAccount(path, SampleAccount());
          }).startsWith(QStringLiteral("Cannot create file")));
  QVERIFY(Entries(dir.path()).isEmpty());
  QVERIFY(!QDir(dir.filePath(QStringLiteral("no-folder"))).exists());
}

QTEST_GUILESS_MAIN(TestSyncState)
#include "tst_sync_state.moc"
