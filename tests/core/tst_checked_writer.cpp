// The checked whole-file writer and reader: a replaced file keeps its owner, group and mode; a file
// with other hard links is written in place when asked; the keeper of the old file gets the old
// bytes; and a write that fails (the preloaded fault library makes a write, the sync, the close
// or the rename fail) leaves the old file byte for byte and nothing beside it. The reader gives
// every byte or a clear error, and never more than its limit.

#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "core/checked_writer.h"
#include "core/whole_file.h"
#include "exchange/vcard_exchange.h"
#include "tests/faults/fault_control.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

using namespace kel;
using namespace kel::test;

namespace {

// Bytes of the given size that differ from line to line, so that a misplaced piece shows.
QByteArray Bytes(char tag, int size) {
  QByteArray bytes;
  for (int line = 0; bytes.size() < size; ++line)
    bytes += tag + QByteArray::number(line) + " some words on the line\r\n";
  bytes.truncate(size);
  return bytes;
}
// More than one copy chunk of the writer, so that copies and writes in place take turns.
const QByteArray kOld = Bytes('o', 150'000);

TWriteReport Write(const QString &path, const QByteArray &bytes,
                   const TWriteOptions &options = {}) {
  return WriteWholeFile(
      path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); }, options);
}

struct stat Stat(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    st.st_ino = 0;
  return st;
}

QString CreateError(const QString &path) {
  return QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path));
}

// A group the test may give a file other than its own: any when it runs as root, otherwise
// one of the user's other groups; -1 when there is none.
gid_t OtherGroup() {
  if (::geteuid() == 0)
    return 1;
  gid_t groups[256];
  const int count = ::getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] != ::getegid())
      return groups[i];
  }
  return static_cast<gid_t>(-1);
}

enum class TKeeperAct { kaNote, kaMoveAway, kaRaise };

// Notes what it is handed, with the bytes the file holds at that moment; may move the file
// away (a backup folder) or raise.
class TTestKeeper : public TOldFileKeeper {
public:
  explicit TTestKeeper(TKeeperAct act = TKeeperAct::kaNote, QString movedTo = QString())
      : act_(act), movedTo_(std::move(movedTo)) {}
  void Keep(const TOldFile &old) override {
    Kept.append(old);
    KeptBytes.append(ReadBytes(old.Path));
    if (act_ == TKeeperAct::kaMoveAway)
      QFile::rename(old.Path, movedTo_);
    if (act_ == TKeeperAct::kaRaise)
      throw std::runtime_error("the keeper fails");
  }
  void Forget() override { ++Forgotten; }

  QList<TOldFile> Kept;
  QByteArrayList KeptBytes;
  int Forgotten = 0;

private:
  TKeeperAct act_;
  QString movedTo_;
};

} // namespace

Q_DECLARE_METATYPE(TKeeperAct)

class TestCheckedWriter : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
  QString link_;

  // The old file, and its second name when asked.
  bool MakeOld(bool linked) {
    return WriteBytes(path_, kOld) &&
           (!linked || ::link(QFile::encodeName(path_), QFile::encodeName(link_)) == 0);
  }

private slots:
  void init() {
    ClearFault();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("Book.txt"));
    link_ = dir_->filePath(QStringLiteral("Link.txt"));
  }
  void cleanup() { ClearFault(); }

  void replacedFileKeepsOwnerGroupAndMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherGroup");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("0600") << 0600 << false << false;
    QTest::newRow("0644") << 0644 << false << false;
    QTest::newRow("0640, another group") << 0640 << true << false;
    QTest::newRow("2770 (set-group-ID), another group") << 02770 << true << false;
    QTest::newRow("0640, owner 1234:4321") << 0640 << false << true;
  }
  void replacedFileKeepsOwnerGroupAndMode() {
    QFETCH(int, mode);
    QFETCH(bool, otherGroup);
    QFETCH(bool, otherOwner);
    if (otherOwner && ::geteuid() != 0)
      QSKIP("only root may give a file to another user");
    const gid_t group = otherGroup ? OtherGroup() : ::getegid();
    if (group == static_cast<gid_t>(-1))
      QSKIP("the user has no second group to give the file");
    QVERIFY(MakeOld(false));
    const QByteArray path = QFile::encodeName(path_);
    QVERIFY(::chown(path, otherOwner ? 1234 : ::geteuid(), otherOwner ? 4321 : group) == 0);
    QVERIFY(::chmod(path, static_cast<mode_t>(mode)) == 0);
    const struct stat before = Stat(path_);

    const TWriteReport report = Write(path_, "new bytes\r\n");

    const struct stat after = Stat(path_);
    QCOMPARE(ReadBytes(path_), QByteArray("new bytes\r\n"));
    QVERIFY(after.st_ino != before.st_ino); // a new file, given the old one's owner and mode
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QVERIFY(!report.OwnerLost);
    QVERIFY(!report.InPlace);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Book.txt"});
  }

  void newFileGetsTheUsualMode_data() {
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
    QTest::newRow("umask 002") << 002;
  }
  void newFileGetsTheUsualMode() {
    QFETCH(int, mask);
    const mode_t old = ::umask(static_cast<mode_t>(mask));
    const TWriteReport report = Write(path_, "new\r\n");
    ::umask(old);
    QCOMPARE(int(Stat(path_).st_mode & 07777), 0666 & ~mask);
    QCOMPARE(Stat(path_).st_uid, ::geteuid());
    QVERIFY(!report.OwnerLost);
  }

  void ownerLostIsReported_data() {
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<gid_t>("group");
    QTest::newRow("the file's group not the user's") << false << gid_t(1234);
    QTest::newRow("the file's group one of the user's") << true << gid_t(4321);
  }
  void ownerLostIsReported() {
    // A user who may write another user's file (in a folder open to all) writes it: the new
    // file is the user's, the group is kept where the user is in it, and the report says the
    // owner was lost.
    QFETCH(bool, inGroup);
    QFETCH(gid_t, group);
    if (::geteuid() != 0)
      QSKIP("only root can make a file of another user for this user to write");
    QVERIFY(MakeOld(false));
    const QByteArray path = QFile::encodeName(path_);
    QVERIFY(::chown(path, 4321, 4321) == 0 && ::chmod(path, 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir_->path()), 0777) == 0);

    const pid_t child = ::fork();
    if (child == 0) {
      const gid_t groups[] = {4321};
      int code = 10;
      if (::setgroups(inGroup ? 1 : 0, groups) == 0 && ::setegid(1234) == 0 &&
          ::seteuid(1234) == 0) {
        try {
          code = Write(path_, "new\r\n").OwnerLost ? 0 : 11;
        } catch (const TRaisedError &) {
          code = 12;
        }
      }
      ::_exit(code);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // 10: no such user; 11: not reported; 12: not written
    const struct stat after = Stat(path_);
    QCOMPARE(ReadBytes(path_), QByteArray("new\r\n"));
    QCOMPARE(after.st_uid, uid_t(1234));
    QCOMPARE(after.st_gid, group);
    QCOMPARE(after.st_mode & 07777, mode_t(0666));
  }

  void hardLinks_data() {
    QTest::addColumn<bool>("keepHardLinks");
    QTest::addColumn<TKeeperAct>("act");
    QTest::newRow("kept; the keeper notes the copy") << true << TKeeperAct::kaNote;
    QTest::newRow("kept; the keeper moves the copy away") << true << TKeeperAct::kaMoveAway;
    QTest::newRow("kept; the keeper raises") << true << TKeeperAct::kaRaise;
    QTest::newRow("not kept: the name gets a file of its own") << false << TKeeperAct::kaNote;
    QTest::newRow("not kept; the keeper raises") << false << TKeeperAct::kaRaise;
  }
  void hardLinks() {
    QFETCH(bool, keepHardLinks);
    QFETCH(TKeeperAct, act);
    QVERIFY(MakeOld(true));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("backups")));
    const QString moved = dir_->filePath(QStringLiteral("backups/kept"));
    QVERIFY(::chmod(QFile::encodeName(path_), 0640) == 0);
    const struct stat before = Stat(path_);
    const QByteArray fresh = Bytes('n', 200'001);
    TTestKeeper keeper(act, moved);

    const TWriteReport report = Write(path_, fresh, {keepHardLinks, &keeper});

    const struct stat after = Stat(path_);
    QCOMPARE(ReadBytes(path_), fresh);
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(report.InPlace, keepHardLinks);
    QVERIFY(!report.OwnerLost);
    QCOMPARE(keeper.Kept.size(), 1);
    QCOMPARE(keeper.KeptBytes.first(), kOld);
    QCOMPARE(keeper.Forgotten, 0);
    QMap<QString, QByteArray> expected{{"Book.txt", fresh}, {"backups/", "<dir>"}};
    if (keepHardLinks) {
      // One file under both names, as before; the keeper got a copy beside it, which goes
      // unless the keeper took it away.
      QCOMPARE(after.st_ino, before.st_ino);
      QCOMPARE(after.st_nlink, nlink_t(2));
      QVERIFY(keeper.Kept.first().IsCopy);
      QCOMPARE(QFileInfo(keeper.Kept.first().Path).absolutePath(), dir_->path());
      QVERIFY(keeper.Kept.first().Path != path_);
      expected.insert("Link.txt", fresh);
      if (act == TKeeperAct::kaMoveAway)
        expected.insert("backups/kept", kOld);
    } else {
      // The name gets a new file; the other name keeps the old one.
      QVERIFY(after.st_ino != before.st_ino);
      QCOMPARE(after.st_nlink, nlink_t(1));
      QVERIFY(!keeper.Kept.first().IsCopy);
      QCOMPARE(keeper.Kept.first().Path, path_);
      expected.insert("Link.txt", kOld);
    }
    QCOMPARE(Snapshot(dir_->path()), expected);
  }

  void failedWriteInPlaceLeavesOldFile_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("size");
    QTest::newRow("file not opened for writing") << QByteArray("open") << 200'001;
    QTest::newRow("disk full, longer file") << QByteArray("enospc") << 200'001;
    QTest::newRow("write error, shorter file") << QByteArray("eio") << 70'000;
    // The file is written whole before these fail: the old bytes are written back.
    QTest::newRow("sync error, longer file") << QByteArray("sync") << 200'001;
    QTest::newRow("sync error, shorter file") << QByteArray("sync") << 70'000;
    QTest::newRow("close error, longer file") << QByteArray("close") << 200'001;
    QTest::newRow("close error, shorter file") << QByteArray("close") << 70'000;
  }
  void failedWriteInPlaceLeavesOldFile() {
    QFETCH(QByteArray, fault);
    QFETCH(int, size);
    QVERIFY(MakeOld(true));
    const struct stat before = Stat(path_);
    const QMap<QString, QByteArray> files = Snapshot(dir_->path());
    TTestKeeper keeper;
    const unsigned long hits = FaultHits();

    SetFault(fault.constData(), path_); // the file itself, not the temporary ones beside it
    const QString raised = RaisedText([&] { Write(path_, Bytes('n', size), {true, &keeper}); });
    ClearFault();

    QVERIFY2(FaultHits() > hits, "the fault never fired");
    QCOMPARE(raised, CreateError(path_));
    QCOMPARE(Snapshot(dir_->path()), files); // both names hold the old bytes; nothing beside
    QCOMPARE(Stat(path_).st_ino, before.st_ino);
    QCOMPARE(Stat(path_).st_nlink, nlink_t(2));
    QCOMPARE(keeper.Kept.size(), 0);
  }

  void failedReplaceLeavesOldFile_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("kept"); // the keeper's calls: Keep, then Forget
    QTest::newRow("sync error") << QByteArray("sync") << 0;
    QTest::newRow("close error") << QByteArray("close") << 0;
    QTest::newRow("rename refused") << QByteArray("rename") << 1;
  }
  void failedReplaceLeavesOldFile() {
    QFETCH(QByteArray, fault);
    QFETCH(int, kept);
    QVERIFY(MakeOld(false));
    const QMap<QString, QByteArray> files = Snapshot(dir_->path());
    TTestKeeper keeper;
    const unsigned long hits = FaultHits();

    // A refused rename is the one onto the file; the other faults hit every file of the
    // folder, the unnamed temporary one included.
    SetFault(fault.constData(), fault == "rename" ? path_ : dir_->path() + QStringLiteral("/*"));
    const QString raised = RaisedText([&] { Write(path_, "new\r\n", {false, &keeper}); });
    ClearFault();

    QVERIFY2(FaultHits() > hits, "the fault never fired");
    QCOMPARE(raised, CreateError(path_));
    QCOMPARE(Snapshot(dir_->path()), files);
    QCOMPARE(keeper.Kept.size(), kept);
    QCOMPARE(keeper.Forgotten, kept);
  }

  void failedExportLeavesOldVcf_data() {
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("sync error") << QByteArray("sync");
    QTest::newRow("close error") << QByteArray("close");
  }
  void failedExportLeavesOldVcf() {
    QFETCH(QByteArray, fault);
    const QString bookDir = dir_->filePath(QStringLiteral("book"));
    const QString vcfDir = dir_->filePath(QStringLiteral("export"));
    QVERIFY(QDir().mkpath(bookDir) && QDir().mkpath(vcfDir));
    TRecordBook book;
    book.AppendTemplate();
    const TRecordFields ann = Fields({"Ann Lee", "555 0100"});
    book.InsertRecord(SectionKey(kAddressKind, ann[0]), MakeRecordLine(ann));
    book.SaveBook(bookDir + QStringLiteral("/Test.txt"));
    const QString vcf = vcfDir + QStringLiteral("/contacts.vcf");
    QVERIFY(WriteBytes(vcf, "BEGIN:VCARD\r\nFN:Older Export\r\nEND:VCARD\r\n"));
    const QMap<QString, QByteArray> files = Snapshot(vcfDir);
    TBookSession session;
    session.ResetBookPath(bookDir + QLatin1Char('/'));
    const unsigned long hits = FaultHits();

    SetFault(fault.constData(), vcfDir + QStringLiteral("/*"));
    const QString raised = RaisedText([&] { ExportVCardFile(session, vcf); });
    ClearFault();

    QVERIFY2(FaultHits() > hits, "the fault never fired");
    QCOMPARE(raised, CreateError(vcf));
    QCOMPARE(Snapshot(vcfDir), files);
    // Without the fault the same export goes through.
    QCOMPARE(RaisedText([&] { ExportVCardFile(session, vcf); }), QString());
    QVERIFY(ReadBytes(vcf).contains("FN:Ann Lee\r\n"));
    QCOMPARE(QDir(vcfDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"contacts.vcf"});
  }

  void readWholeFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written to the file first; none: no file
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error"); // %1: the path
    QTest::newRow("a file") << "a.vcf" << Bytes('a', 70'000) << qint64(70'000) << QString();
    QTest::newRow("an empty file") << "e.vcf" << QByteArray("") << qint64(0) << QString();
    QTest::newRow("no file") << "none.vcf" << QByteArray() << qint64(100)
                             << QStringLiteral("Cannot open file %1");
    QTest::newRow("a folder") << "." << QByteArray() << qint64(100)
                              << QStringLiteral("Cannot open file %1");
    QTest::newRow("a byte over the limit")
        << "big.vcf" << Bytes('b', 2049) << qint64(2048)
        << QStringLiteral("Cannot open file %1: it is larger than 2.00 KiB");
  }
  void readWholeFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    const QString path = QDir::cleanPath(dir_->filePath(name));
    if (!bytes.isNull())
      QVERIFY(WriteBytes(path, bytes));
    QByteArray read;
    const QString raised = RaisedText([&] { read = ReadWholeFile(path, limit); });
    QCOMPARE(raised, error.isEmpty() ? QString() : error.arg(QDir::toNativeSeparators(path)));
    QCOMPARE(read, error.isEmpty() ? bytes : QByteArray());
  }

  void symbolicLinkStaysALink() {
    // The link's file is written; the link stays a link.
    const QString real = dir_->filePath(QStringLiteral("real.txt"));
    QVERIFY(WriteBytes(real, kOld));
    QVERIFY(::chmod(QFile::encodeName(real), 0604) == 0);
    QVERIFY(QFile::link(real, path_));
    Write(path_, "new\r\n");
    QVERIFY(QFileInfo(path_).isSymLink());
    QCOMPARE(ReadBytes(real), QByteArray("new\r\n"));
    QCOMPARE(Stat(real).st_mode & 07777, mode_t(0604));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Book.txt", "real.txt"}));
  }
};

int main(int argc, char **argv) {
  RunWithFaultShim(argv, KEL_FAULT_SHIM);
  QCoreApplication app(argc, argv);
  TestCheckedWriter test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_checked_writer.moc"
