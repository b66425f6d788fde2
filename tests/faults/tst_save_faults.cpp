// Saves that fail, through the real main window: a full disk, failing writes, a failed sync, a
// failed close, a refused rename, a temporary file that cannot be created (the preloaded fault
// library makes these calls fail), the data folder taken away after start and a directory where the
// book should be. Each time the error box shows, every file of the folder stays as it was (no
// temporary file either), the program goes on, and the same command succeeds once the fault
// is gone.

#include "book/record_book.h"
#include "book/record_line.h"
#include "organizer/main_window.h"
#include "tests/faults/fault_control.h"
#include "tests/records/records_window.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

enum class TFault {
  fkDiskFull,      // write: ENOSPC
  fkWriteError,    // write: EIO
  fkShortWrite,    // a write takes half its bytes, the next ones ENOSPC
  fkZeroWrite,     // every write takes no byte and reports no error (a failing network mount)
  fkSyncError,     // fsync/fdatasync: EIO
  fkCloseError,    // close: EIO after closing (as NFS reports a failed write)
  fkRenameError,   // the rename onto the book: EIO
  fkCreateError,   // the temporary file cannot be created: EACCES
  fkFolderRemoved, // the data folder is taken away after start
  fkDirectoryBook, // a directory stands where the file to load or write should be
};

enum class TCommand { cmAdd, cmDelete, cmEdit, cmNew, cmSaveAs, cmClose, cmUndo, cmRestore };

const char *ShimFault(TFault fault) {
  switch (fault) {
  case TFault::fkDiskFull:
    return "enospc";
  case TFault::fkWriteError:
    return "eio";
  case TFault::fkShortWrite:
    return "short";
  case TFault::fkZeroWrite:
    return "zero";
  case TFault::fkSyncError:
    return "sync";
  case TFault::fkCloseError:
    return "close";
  case TFault::fkRenameError:
    return "rename";
  case TFault::fkCreateError:
    return "open";
  default:
    return nullptr;
  }
}

// A book of an earlier run in the scratch book, and the file Save As writes over.
const QByteArray kOldScratch = "1a\r\n3*Old Scratch*1********#\r\n1010105\r\n";
const QByteArray kOldCopy = "1c\r\n3*Carl Copy*2********#\r\n1010105\r\n";
const TRecordFields kAddedFields = {"Zed Faults", "555 0100"};
const QString kEditedPhone = QStringLiteral("555 0999");

QList<QByteArray> Sample() { return ParseLines(FixtureBytes("records_sample.txt")); }
QByteArray AnnLee() {
  for (const QByteArray &line : Sample()) {
    if (line.startsWith("3*Ann Lee*"))
      return line;
  }
  return QByteArray();
}
QByteArray EditedAnnLee() {
  TRecordFields fields = ReadRecordLine(AnnLee());
  fields[1] = kEditedPhone.toUtf8();
  return MakeRecordLine(fields);
}
QList<QByteArray> Inserted(QList<QByteArray> lines, const QByteArray &marker,
                           const QByteArray &line) {
  lines.insert(lines.indexOf(marker) + 1, line);
  return lines;
}

using TSnapshot = QMap<QString, QByteArray>;

} // namespace

Q_DECLARE_METATYPE(TFault)
Q_DECLARE_METATYPE(TCommand)

class TestSaveFaults : public QObject {
  Q_OBJECT

  std::unique_ptr<TRecordsWindow> w_;
  bool ended_ = false; // the program's end ran (the main window closed)
  QString dir_;
  QString away_; // where the data folder goes while it is taken away

  QString Path(const char *name) const { return dir_ + QLatin1Char('/') + QLatin1String(name); }

  bool OpenWindow() {
    ended_ = false;
    if (!w_->Open({.WaitExposed = true}))
      return false;
    w_->Form().activateWindow();
    return QTest::qWaitForWindowActive(&w_->Form());
  }
  // The program started again over the same data folder.
  bool Restart() {
    w_->Close();
    return OpenWindow();
  }
  static void Key(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(to, key, modifiers);
  }

  // The file the command writes.
  QString Target(TCommand command) const {
    switch (command) {
    case TCommand::cmNew:
    case TCommand::cmClose:
      return Path("Db0.txt");
    case TCommand::cmSaveAs:
      return Path("Copy.txt");
    default:
      return Path("Test.txt");
    }
  }

  // Search by the letter a and pick Ann Lee's row.
  void PickAnnLee() {
    w_->SearchFor(QStringLiteral("a"));
    const int row = static_cast<int>(w_->ShownNames().indexOf(QStringLiteral("Ann Lee"))) + 1;
    QVERIFY2(row > 0 && w_->ClickRow(row), "Ann Lee's row is not shown");
  }

  // What a command needs done before it: undo and restore need an Add to take back (and its
  // backup of the sample book to put back).
  void Prepare(TCommand command) {
    if (command != TCommand::cmUndo && command != TCommand::cmRestore)
      return;
    w_->Type(0, QString::fromUtf8(kAddedFields[0]));
    w_->Add();
    QCOMPARE(MessageSeam::Errors(), QStringList());
  }

  // The command as a user gives it; the fault is set just before the last step (the click or
  // key that writes) and cleared after it.
  void Run(TCommand command, const std::function<void()> &setFault,
           const std::function<void()> &clearFault) {
    QWidget *form = &w_->Form();
    switch (command) {
    case TCommand::cmAdd:
      w_->Type(0, QString::fromUtf8(kAddedFields[0]));
      w_->Type(1, QString::fromUtf8(kAddedFields[1]));
      setFault();
      w_->Add();
      break;
    case TCommand::cmDelete:
      PickAnnLee();
      MessageSeam::QueueAnswer(true);
      setFault();
      w_->Delete();
      break;
    case TCommand::cmEdit:
      PickAnnLee();
      w_->Type(1, kEditedPhone);
      MessageSeam::QueueAnswer(true);
      setFault();
      w_->Edit();
      break;
    case TCommand::cmNew:
      MessageSeam::QueueAnswer(true);
      setFault();
      Key(form, Qt::Key_N, Qt::ControlModifier);
      break;
    case TCommand::cmSaveAs:
      w_->SearchFor(QStringLiteral("a")); // the book in memory is the default book's
      MessageSeam::QueueFileName(Target(command));
      setFault();
      Key(form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
      break;
    case TCommand::cmClose:
      setFault();
      Key(form, Qt::Key_Q, Qt::ControlModifier);
      break;
    case TCommand::cmUndo:
      setFault();
      Key(form, Qt::Key_Z, Qt::ControlModifier);
      break;
    case TCommand::cmRestore:
      MessageSeam::QueueChoice(0); // the newest backup: the sample book before the Add
      MessageSeam::QueueAnswer(true);
      setFault();
      form->findChild<QAction *>(QStringLiteral("Restore1"))->trigger();
      break;
    }
    clearFault();
  }

  // What the command's file holds after it has succeeded.
  QByteArray Expected(TCommand command) const {
    switch (command) {
    case TCommand::cmAdd:
      return Serialize(Inserted(Sample(), "1z", MakeRecordLine(kAddedFields)));
    case TCommand::cmDelete: {
      QList<QByteArray> lines = Sample();
      lines.removeOne(AnnLee());
      return Serialize(lines);
    }
    case TCommand::cmEdit: {
      QList<QByteArray> lines = Sample();
      lines.removeOne(AnnLee());
      return Serialize(Inserted(lines, "1a", EditedAnnLee()));
    }
    case TCommand::cmNew:
      return kOldScratch + Serialize(TemplateLines());
    case TCommand::cmSaveAs:
      return Serialize(Sample());
    case TCommand::cmClose:
      return QByteArray();
    case TCommand::cmUndo:
    case TCommand::cmRestore:
      return FixtureBytes("records_sample.txt");
    }
    return QByteArray();
  }

private slots:
  void init() {
    MessageSeam::Enable();
    MessageSeam::Reset();
    ClearFault();
    w_ = std::make_unique<TRecordsWindow>();
    QVERIFY(w_->Prepare([this] { ended_ = true; }));
    dir_ = w_->DataDir();
    away_ = dir_ + QStringLiteral(".away");
    QVERIFY(w_->WriteBook(FixtureBytes("records_sample.txt")));
    for (const auto &[name, bytes] : {std::pair{"Db0.txt", kOldScratch}, {"Copy.txt", kOldCopy}}) {
      QFile file(Path(name));
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QVERIFY(OpenWindow());
  }
  void cleanup() {
    ClearFault();
    if (QFileInfo::exists(away_)) {
      QDir(dir_).removeRecursively();
      QDir().rename(away_, dir_);
    }
    w_.reset();
  }

  void faultyCommand_data() {
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TCommand>("command");
    const std::pair<TFault, const char *> faults[] = {
        {TFault::fkDiskFull, "disk full"},
        {TFault::fkWriteError, "write error"},
        {TFault::fkShortWrite, "short write"},
        {TFault::fkZeroWrite, "writes take nothing"},
        {TFault::fkSyncError, "sync error"},
        {TFault::fkCloseError, "close error"},
        {TFault::fkRenameError, "rename refused"},
        {TFault::fkCreateError, "temporary file not created"},
        {TFault::fkFolderRemoved, "data folder removed"},
        {TFault::fkDirectoryBook, "directory in the file's place"}};
    const std::pair<TCommand, const char *> commands[] = {
        {TCommand::cmAdd, "Add"},   {TCommand::cmDelete, "Delete"},  {TCommand::cmEdit, "Edit"},
        {TCommand::cmNew, "New"},   {TCommand::cmSaveAs, "Save As"}, {TCommand::cmClose, "closing"},
        {TCommand::cmUndo, "Undo"}, {TCommand::cmRestore, "Restore"}};
    for (const auto &[fault, faultName] : faults) {
      // Closing writes an empty scratch book: no write() for a full or failing disk to fail.
      const bool writes = fault == TFault::fkDiskFull || fault == TFault::fkWriteError ||
                          fault == TFault::fkShortWrite || fault == TFault::fkZeroWrite;
      for (const auto &[command, commandName] : commands) {
        // With the data folder gone there is no backup to choose: that is a notice, no error.
        const bool noBackups = fault == TFault::fkFolderRemoved && command == TCommand::cmRestore;
        if (!(writes && command == TCommand::cmClose) && !noBackups)
          QTest::addRow("%s, %s", faultName, commandName) << fault << command;
      }
    }
  }
  void faultyCommand() {
    QFETCH(TFault, fault);
    QFETCH(TCommand, command);
    const QString target = Target(command);
    Prepare(command);
    MessageSeam::Reset();
    const TSnapshot before = Snapshot(dir_);
    // The folder as it stands while the fault lasts, and where it stands then.
    TSnapshot faulted = before;
    QString faultedDir = dir_;
    const unsigned long hitsBefore = FaultHits();

    const auto setFault = [&] {
      if (const char *shimFault = ShimFault(fault)) {
        // A refused rename is the one onto the file itself; the other faults hit any file of
        // the folder, the unnamed temporary one included.
        SetFault(shimFault, fault == TFault::fkRenameError ? target : dir_ + QStringLiteral("/*"));
      } else if (fault == TFault::fkFolderRemoved) {
        QVERIFY(QDir().rename(dir_, away_));
        faulted = Snapshot(away_);
        faultedDir = away_;
      } else if (fault == TFault::fkDirectoryBook) {
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        QFile keep(target + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("kept") == 4);
        keep.close();
        faulted = Snapshot(dir_);
      }
    };
    const auto clearFault = [&] {
      ClearFault();
      if (fault == TFault::fkFolderRemoved) {
        QVERIFY2(!QFileInfo::exists(dir_), "the removed data folder was made again");
        QCOMPARE(Snapshot(away_), faulted);
        QVERIFY(QDir().rename(away_, dir_));
      } else if (fault == TFault::fkDirectoryBook) {
        QCOMPARE(Snapshot(dir_), faulted);
        QVERIFY(QDir(target).removeRecursively());
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before.value(QFileInfo(target).fileName())),
                 before.value(QFileInfo(target).fileName()).size());
      }
    };
    Run(command, setFault, clearFault);
    if (QTest::currentTestFailed())
      return;

    if (ShimFault(fault))
      QVERIFY2(FaultHits() > hitsBefore, "the fault never fired: the save took a path the fault "
                                         "library does not intercept");

    // The error box, naming the file; nothing else shown.
    const bool loads = (fault == TFault::fkFolderRemoved || fault == TFault::fkDirectoryBook) &&
                       command != TCommand::cmSaveAs && command != TCommand::cmClose &&
                       command != TCommand::cmRestore;
    const QString error =
        loads ? QStringLiteral("Cannot open file %1.") : QStringLiteral("Cannot create file %1.");
    QCOMPARE(MessageSeam::Errors(), QStringList{error.arg(QDir::toNativeSeparators(target))});
    QCOMPARE(MessageSeam::Notices(), QStringList());
    // Every file as it was, and no other file.
    QCOMPARE(Snapshot(dir_), before);
    // The program goes on: closing ends it whatever happened to the scratch book; any other
    // command leaves the window up. Then the same command succeeds.
    QCOMPARE(ended_, command == TCommand::cmClose);
    if (command == TCommand::cmClose)
      QVERIFY(Restart());
    MessageSeam::Reset();
    Run(
        command, [] {}, [] {});
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(MessageSeam::Notices(), QStringList());
    TSnapshot after = before;
    const QString name = QFileInfo(target).fileName();
    after.insert(name, Expected(command));
    TSnapshot now = Snapshot(dir_);
    // The save kept the file it replaced as the book's one new backup.
    QStringList backups;
    for (auto it = now.begin(); it != now.end();) {
      if (!it.key().startsWith(QStringLiteral("backups/"))) {
        ++it;
        continue;
      }
      if (before.contains(it.key())) {
        QCOMPARE(it.value(), before.value(it.key()));
        after.remove(it.key());
      } else if (it.value() != "<dir>") {
        QVERIFY2(it.key().startsWith(QStringLiteral("backups/%1/").arg(name)),
                 qPrintable(it.key()));
        QCOMPARE(it.value(), before.value(name));
        backups << it.key();
      }
      it = now.erase(it);
    }
    QCOMPARE(backups.size(), 1);
    QCOMPARE(now, after);
  }
};

int main(int argc, char **argv) {
  RunWithFaultShim(argv, KEL_FAULT_SHIM);
  QApplication app(argc, argv);
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  TestSaveFaults test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_save_faults.moc"
