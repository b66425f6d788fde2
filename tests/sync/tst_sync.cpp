// Two-way sync of a book with a real CardDAV server (Radicale, started on a free port in a
// temporary folder): both ways, no change, edits and deletes on each side, conflicts, what only
// the server keeps, a wrong password, a lost state, a server stopped in the middle of a first
// sync, and the password in no file and no output.

#include "book/backups.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "sync/card_merge.h"
#include "sync/dav_client.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "tests/support/files.h"
#include "tests/support/radicale.h"
#include "tests/support/recording_proxy.h"
#include "tests/support/sync_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

// Zoe's record line as her card files it.
QByteArray ZoeLine(const QByteArray &tel) {
  return "3*Zoe Server**" + tel + "*****first@example.com**#";
}

} // namespace

class TstSync : public QObject, public TSyncFixture {
  Q_OBJECT

  // A sync during which the server stops once the step named what (its progress text) has
  // done count cards.
  TSyncResult SyncStoppedAt(const QString &what, qint64 count, bool &stopped) {
    TSyncCallbacks callbacks;
    callbacks.Progress = [&](const QString &step, qint64 done, qint64) {
      if (!stopped && step.startsWith(what) && done >= count) {
        stopped = true;
        server_->Stop();
      }
    };
    return Sync(callbacks);
  }

  // A first sync of a book and a server that each hold records the other has not.
  void FirstSync() {
    Start({"3*Ann Lee*+1 555 1000******ann@example.com**#",
           "3*Kim Key**0170 222*Works****kim@example.com*Main St*#"});
    QVERIFY(!PutCard("zoe", PhoneCard("zoe-1", "Zoe Server", "+1 555 0100")).isEmpty());
    QVERIFY(!PutCard("ivan", PhoneCard("ivan-1", "Иван Петров", "+7 495 123")).isEmpty());
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Fetched, 2);
    QCOMPARE(result.Sent, 2);
  }

private slots:
  // Both ways: the server's cards filed by the filing rules, the book's records sent as new
  // cards, and a second sync finds nothing to do: one listing, no put, no byte of the book or
  // the state changed.
  void firstSyncBothWaysThenNothing() {
    FirstSync();
    const QList<QByteArray> names{"Ann Lee", "Kim Key", "Zoe Server", "Иван Петров"};
    QCOMPARE(EntryNames(BookFile()), names);
    QCOMPARE(ServerNames(), names);
    QVERIFY(ReadBytes(BookFile()).contains("\r\n1z\r\n" + ZoeLine("+1 555 0100") + "\r\n"));
    QVERIFY(ReadBytes(BookFile()).startsWith("3*Иван Петров*"));

    const QByteArray book = ReadBytes(BookFile());
    const QFileInfo before(BookFile());
    const QString state = StatePath(BookFile(), account_);
    const QByteArray stateBytes = ReadBytes(state);
    const QByteArray token = ServerToken();
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QCOMPARE(again.Summary(), QStringLiteral("The book and the server already agreed"));
    QCOMPARE(ReadBytes(BookFile()), book);
    QCOMPARE(QFileInfo(BookFile()).lastModified(), before.lastModified());
    QCOMPARE(ReadBytes(state), stateBytes);
    QCOMPARE(ServerToken(), token);
  }

  // Edits and deletes go both ways; what the book has no field for stays on the server.
  void editsAndDeletesEachWay() {
    FirstSync();
    ReplaceServerCard("Zoe Server", "+1 555 0100", "+1 555 0199");
    DeleteServerCard("Иван Петров");
    ReplaceInBook("ann@example.com", "ann@new.example");
    ReplaceInBook("3*Kim Key**0170 222*Works****kim@example.com*Main St*#\r\n", "");
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.ChangedHere, 1);
    QCOMPARE(result.ChangedThere, 1);
    QCOMPARE(result.DeletedHere, 1);
    QCOMPARE(result.DeletedThere, 1);
    QCOMPARE(Records(BookFile()),
             (QList<QByteArray>{"3*Ann Lee*+1 555 1000******ann@new.example**#",
                                ZoeLine("+1 555 0199")}));
    QCOMPARE(ServerNames(), (QList<QByteArray>{"Ann Lee", "Zoe Server"}));
    QVERIFY(ServerCards().value(HrefOf("Ann Lee")).contains("EMAIL:ann@new.example"));

    // A change made in the book to a card a phone wrote keeps all the book does not hold.
    ReplaceInBook(ZoeLine("+1 555 0199"), ZoeLine("+1 555 0777"));
    QVERIFY(Sync().Ok());
    const QByteArray zoe = ServerCards().value(HrefOf("Zoe Server"));
    for (const char *kept :
         {"UID:zoe-1", "BDAY:1990-01-02", "ORG:Acme", "NOTE:met at the fair",
          "EMAIL:second@example.com", "X-PHONETIC-FIRST-NAME:Zo", "PHOTO;", "+1 555 0777"})
      QVERIFY2(zoe.contains(kept), kept);
    QVERIFY(!zoe.contains("+1 555 0199"));
  }

  // A card the server holds with CR LF line ends, changed in the book: the sync puts it back
  // with CR LF on every line and every line it does not change byte for byte, though the XML of
  // the multiget gave it with LF. What the sync put is seen through a proxy, as Radicale writes
  // what it is given in its own form, with CR LF.
  void bookEditKeepsTheCardsLineEnds() {
    Start({});
    TRecordingProxy proxy(static_cast<quint16>(server_->Url().port()));
    QVERIFY(proxy.Listen());
    account_.Server = proxy.Url();
    account_.Collection = proxy.Url().resolved(QUrl(Collection().path()));
    QVERIFY(!PutCard("zoe", PhoneCard("zoe-1", "Zoe Server", "+1 555 0100")).isEmpty());
    const QString stored =
        server_->StorageFolder(QStringLiteral("contacts")) + QStringLiteral("zoe.vcf");
    const QByteArray held = ReadBytes(stored);
    QVERIFY2(held.contains("\r\nTEL;TYPE=CELL:+1 555 0100\r\n"), held.constData());
    QCOMPARE(held.count("\r\n"), held.count('\n'));
    QVERIFY(Sync().Ok());
    QCOMPARE(Records(BookFile()), QList<QByteArray>{ZoeLine("+1 555 0100")});

    ReplaceInBook(ZoeLine("+1 555 0100"), ZoeLine("+1 555 0777"));
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.ChangedThere, 1);
    QByteArray expected = held;
    expected.replace("\r\nTEL;TYPE=CELL:+1 555 0100\r\n", "\r\nTEL;TYPE=CELL:+1 555 0777\r\n");
    QByteArrayList puts;
    for (const TRecordedRequest &request : proxy.Requests()) {
      if (request.Method == "PUT")
        puts << request.Body;
    }
    QCOMPARE(puts, QByteArrayList{expected});
    QCOMPARE(ReadBytes(stored), expected);
  }

  // The same record changed on both sides: both versions are kept, on both sides; a record
  // deleted on one side and changed on the other is kept as changed.
  void conflictsKeepBoth() {
    FirstSync();
    ReplaceServerCard("Zoe Server", "+1 555 0100", "+1 555 0111");
    ReplaceInBook(ZoeLine("+1 555 0100"), ZoeLine("+1 555 0222"));
    ReplaceServerCard("Ann Lee", "+1 555 1000", "+1 555 1001");
    ReplaceInBook("3*Ann Lee*+1 555 1000******ann@example.com**#\r\n", "");
    DeleteServerCard("Kim Key");
    ReplaceInBook("0170 222", "0170 333");
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.KeptTwice, 1);
    const QList<QByteArray> records = Records(BookFile());
    QVERIFY(records.contains(ZoeLine("+1 555 0111")));
    QVERIFY(records.contains(ZoeLine("+1 555 0222")));
    QVERIFY(records.contains("3*Ann Lee*+1 555 1001******ann@example.com**#"));
    QVERIFY(records.contains("3*Kim Key**0170 333*Works****kim@example.com*Main St*#"));
    QCOMPARE(ServerNames(),
             (QList<QByteArray>{"Ann Lee", "Kim Key", "Zoe Server", "Zoe Server", "Иван Петров"}));
    // And the next sync agrees.
    const QByteArray book = ReadBytes(BookFile());
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
    QCOMPARE(ReadBytes(BookFile()), book);
  }

  // The sync's step undone in the book (its backup put back): the next sync does not take the
  // records it brought in for deleted ones, and fetches them again; the server keeps every card.
  void undoneSyncDeletesNothing() {
    FirstSync();
    const QList<QByteArray> names = ServerNames();
    const std::vector<TBackup> backups = ListBackups(BookFile());
    QVERIFY(!backups.empty());
    const QByteArray before = ReadBytes(backups.front().Path);
    QCOMPARE(EntryNames(backups.front().Path), (QList<QByteArray>{"Ann Lee", "Kim Key"}));
    QCOMPARE(session_->RestoreFrom(backups.front().Path).Error, QString());
    QCOMPARE(ReadBytes(BookFile()), before);
    const TSyncResult result = Sync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QVERIFY(result.SyncUndone);
    QCOMPARE(result.DeletedThere, 0);
    QCOMPARE(result.Fetched, 2);
    QCOMPARE(result.Sent, 0);
    QCOMPARE(ServerNames(), names);
    QCOMPARE(EntryNames(BookFile()), names);
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
  }

  // A wrong password: a one-line reason, nothing changed on either side, no state written.
  void wrongPassword() {
    Start({"3*Ann Lee*+1 555 1000******ann@example.com**#"});
    const QByteArray book = ReadBytes(BookFile());
    password_ = QStringLiteral("not the password");
    const TSyncResult result = Sync();
    QVERIFY(!result.Ok());
    QCOMPARE(result.Error.Failure, TDavFailure::dfAuth);
    QVERIFY(!result.Reason().isEmpty() && !result.Reason().contains(u'\n'));
    QVERIFY(!result.Reason().contains(password_));
    QCOMPARE(ReadBytes(BookFile()), book);
    QVERIFY(!QFileInfo::exists(StatePath(BookFile(), account_)));
    password_ = QString::fromLatin1(TRadicale::kPassword);
    QCOMPARE(ServerNames(), QList<QByteArray>());
  }

  // A state removed or damaged never deletes or doubles anything: records and cards are paired
  // by their content, and the unpaired ones sent or fetched.
  void lostStatePairsByContent() {
    for (const bool damaged : {false, true}) {
      FirstSync();
      const QString state = StatePath(BookFile(), account_);
      if (damaged)
        QVERIFY(WriteBytes(state, ReadBytes(state).left(100)));
      else
        QVERIFY(QFile::remove(state));
      ReplaceInBook("3*Ann Lee*+1 555 1000******ann@example.com**#\r\n", "");
      QVERIFY(!PutCard("new", PhoneCard("new-1", "Nia New", "+1 555 0300")).isEmpty());
      const TSyncResult result = Sync();
      QVERIFY2(result.Ok(), qPrintable(result.Reason()));
      QCOMPARE(result.StateRebuilt, damaged);
      QCOMPARE(result.DeletedHere + result.DeletedThere, 0);
      const QList<QByteArray> names{"Ann Lee", "Kim Key", "Nia New", "Zoe Server", "Иван Петров"};
      QCOMPARE(EntryNames(BookFile()), names);
      QCOMPARE(ServerNames(), names);
    }
  }

  // The server stopped in the middle of a first sync of 2 000 cards (while they are fetched)
  // and started again: the sync fails with a reason and files the cards it fetched before, once
  // each; the next one fetches and files only the rest.
  void serverStoppedInFirstSyncFetching() {
    Start({});
    const QList<QByteArray> names = StoreCards(2000);
    QCOMPARE(names.size(), 2000);
    bool stopped = false;
    const TSyncResult cut = SyncStoppedAt(QStringLiteral("Fetching"), 250, stopped);
    QVERIFY(stopped);
    QVERIFY(!cut.Ok());
    QCOMPARE(cut.Error.Failure, TDavFailure::dfNetwork);
    QVERIFY(!cut.Reason().isEmpty());
    QVERIFY2(cut.Fetched >= 250 && cut.Fetched < 2000, qPrintable(cut.Reason()));
    const QList<QByteArray> filed = EntryNames(BookFile());
    QCOMPARE(filed.size(), cut.Fetched);
    QCOMPARE(QSet<QByteArray>(filed.begin(), filed.end()).size(), filed.size());
    QVERIFY2(server_->Start(), qPrintable(server_->Error()));
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QCOMPARE(again.Fetched, 2000 - cut.Fetched);
    QCOMPARE(EntryNames(BookFile()), names);
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
  }

  // The server stopped while a first sync sends the book's records, and started again: the
  // next sync sends the rest, and a put the server took but did not answer is not doubled.
  void serverStoppedInFirstSyncSending() {
    QList<QByteArray> records;
    for (int i = 0; i < 300; ++i)
      records << "3*Person " + QByteArray::number(i) + "*555 " + QByteArray::number(i) +
                     "********#";
    Start({});
    {
      QByteArray bytes = ReadBytes(BookFile());
      bytes.insert(bytes.indexOf("1p\r\n") + 4, records.join("\r\n") + "\r\n");
      QVERIFY(WriteBytes(BookFile(), bytes));
    }
    bool stopped = false;
    const TSyncResult cut = SyncStoppedAt(QStringLiteral("Sending"), 100, stopped);
    QVERIFY(stopped);
    QVERIFY(!cut.Ok());
    QCOMPARE(cut.Error.Failure, TDavFailure::dfNetwork);
    QVERIFY2(server_->Start(), qPrintable(server_->Error()));
    const TSyncResult again = Sync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QList<QByteArray> names;
    for (const QByteArray &line : records)
      names << ReadRecordLine(line)[0];
    std::sort(names.begin(), names.end());
    QCOMPARE(ServerNames(), names);
    QCOMPARE(EntryNames(BookFile()), names);
    QCOMPARE(Sync().Summary(), QStringLiteral("The book and the server already agreed"));
  }

  // A program without its sync module (a copy of the program file alone) says so on the command
  // line, and changes nothing.
  void commandLineWithoutTheModule() {
    Start({"3*Ann Lee*+1 555 1000******ann@example.com**#"});
    QTemporaryDir alone;
    QVERIFY(alone.isValid());
    const QString program = alone.filePath(QStringLiteral("kelvadore"));
    QVERIFY(QFile::copy(QStringLiteral(KEL_PROGRAM), program));
    const QMap<QString, QByteArray> before = Snapshot(dir_->path());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KELVADORE_SYNC_MODULE"));
    run.setProcessEnvironment(env);
    run.start(program, {"--sync", "--book", BookFile(), "--password-stdin"});
    run.write("secret\n");
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(120'000));
    QCOMPARE(run.exitCode(), 1);
    const QByteArray err = run.readAllStandardError();
    QVERIFY2(err.startsWith("kelvadore: sync failed: the sync module ") &&
                 err.endsWith(" is not installed\n"),
             err);
    QCOMPARE(Snapshot(dir_->path()), before);
  }

  // The command line: setup and sync with the password on standard input; a wrong password is
  // exit code 1 with one line on stderr; the password is in no file beside the book and in no
  // output.
  void commandLineAndNoPasswordAnywhere() {
    Start({"3*Ann Lee*+1 555 1000******ann@example.com**#"});
    QVERIFY(!PutCard("zoe", PhoneCard("zoe-1", "Zoe Server", "+1 555 0100")).isEmpty());
    const auto run = [&](const QStringList &arguments, const QByteArray &input, QByteArray &out,
                         QByteArray &err) {
      QProcess program;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      program.setProcessEnvironment(env);
      program.start(QStringLiteral(KEL_PROGRAM), arguments);
      program.write(input);
      program.closeWriteChannel();
      program.waitForFinished(120'000);
      out = program.readAllStandardOutput();
      err = program.readAllStandardError();
      return program.exitCode();
    };
    QByteArray out, err, allOutput;
    QCOMPARE(run({"--sync-setup", server_->Url().toString(), TRadicale::kUser, "--book", BookFile(),
                  "--password-stdin"},
                 QByteArray(TRadicale::kPassword) + "\n", out, err),
             0);
    QCOMPARE(err, QByteArray());
    QVERIFY2(out.contains("1 card fetched from the server"), out);
    allOutput += out + err;
    QCOMPARE(EntryNames(BookFile()), (QList<QByteArray>{"Ann Lee", "Zoe Server"}));
    QCOMPARE(run({"--sync", "--book", BookFile(), "--password-stdin"},
                 QByteArray(TRadicale::kPassword) + "\n", out, err),
             0);
    QCOMPARE(out, QByteArray("The book and the server already agreed\n"));
    allOutput += out + err;
    QCOMPARE(run({"--sync", "--book", BookFile(), "--password-stdin"}, "wrong\n", out, err), 1);
    QCOMPARE(out, QByteArray());
    QVERIFY2(err.startsWith("kelvadore: sync failed: ") && err.count('\n') == 1, err);
    QVERIFY(!err.contains("wrong"));
    allOutput += out + err;
    QCOMPARE(run({"--sync", "--book", BookFile()}, "", out, err), 1);
    QCOMPARE(run({"--sync", "--book", BookFile(), "extra"}, "", out, err), 2);
    QCOMPARE(run({"--sync-setup", server_->Url().toString(), "--book", BookFile()}, "", out, err),
             2);
    QCOMPARE(run({"--sync"}, "", out, err), 2);
    QCOMPARE(
        run({"--sync", "--book", BookFile() + "-missing", "--password-stdin"}, "x\n", out, err), 2);
    QVERIFY2(err.startsWith("kelvadore: cannot open book "), err);
    QVERIFY(!QFileInfo::exists(BookFile() + "-missing.sync"));

    QVERIFY(!allOutput.contains(TRadicale::kPassword));
    int files = 0;
    QDirIterator it(dir_->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      ++files;
      QVERIFY2(!ReadBytes(path).contains(TRadicale::kPassword), qPrintable(path));
    }
    QVERIFY(files >= 3); // the book, its account and its state at least
  }
};

QTEST_GUILESS_MAIN(TstSync)
#include "tst_sync.moc"
