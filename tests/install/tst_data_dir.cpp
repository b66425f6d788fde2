// Where the data files live: the program's own folder for the portable use, the user's data
// folder for an installed program, with starter files placed there only when missing.

#include "core/data_dir.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kel;
using namespace kel::test;

namespace {

// A program folder "bin", an optional installed-files folder beside it, and a user data folder
// that does not exist yet. Writability is the probe's answer, since the tests run as root.
struct TLayout {
  QTemporaryDir root;
  QString programDir = root.path() + QStringLiteral("/bin");
  QString userDir = root.path() + QStringLiteral("/home/.local/share/Kelvadore");
  bool writable = true;

  TLayout() { QDir().mkpath(programDir); }
  QString installedDir() const { return InstalledFilesDir(programDir); }
  void makeInstalledFiles(const QByteArray &book, const QByteArray &help) {
    QDir().mkpath(installedDir());
    QVERIFY(WriteBytes(installedDir() + QStringLiteral("Test.txt"), book));
    QVERIFY(WriteBytes(installedDir() + QStringLiteral("Help.hlp"), help));
    QVERIFY(WriteBytes(installedDir() + QStringLiteral("Db0.txt"), QByteArray()));
  }
  TDataDirProbe probe() const {
    return TDataDirProbe{[this](const QString &) { return writable; }, [this] { return userDir; }};
  }
  QString resolve() const { return ResolveDataDir(programDir, probe()); }
};

const QByteArray kInstalledBook = "1a\r\n1b\r\n#\r\n";
const QByteArray kInstalledHelp = "Help of the installed program\n";

} // namespace

class TDataDirTest : public QObject {
  Q_OBJECT

private slots:
  void chooseFolder_data() {
    QTest::addColumn<bool>("holdsBook");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("userFolder");
    QTest::newRow("writable build folder") << false << true << false << false;
    QTest::newRow("read-only folder with its book") << true << false << false << false;
    QTest::newRow("installed, but a book beside the program") << true << true << true << false;
    QTest::newRow("read-only folder, no book") << false << false << false << true;
    QTest::newRow("installed read-only") << false << false << true << true;
    QTest::newRow("installed into a writable folder") << false << true << true << true;
  }
  void chooseFolder() {
    QFETCH(bool, holdsBook);
    QFETCH(bool, writable);
    QFETCH(bool, installed);
    QFETCH(bool, userFolder);
    TLayout layout;
    layout.writable = writable;
    if (holdsBook)
      QVERIFY(WriteBytes(layout.programDir + QStringLiteral("/Test.txt"), "1a\r\n#\r\n"));
    if (installed)
      layout.makeInstalledFiles(kInstalledBook, kInstalledHelp);
    const QStringList programFilesBefore = QDir(layout.programDir).entryList(QDir::Files);

    const QString dataDir = layout.resolve();

    QCOMPARE(dataDir, (userFolder ? layout.userDir : layout.programDir) + QStringLiteral("/"));
    // The portable use is left as it was: nothing is written beside the program, and no user
    // folder is made.
    QCOMPARE(QDir(layout.programDir).entryList(QDir::Files), programFilesBefore);
    QCOMPARE(QFileInfo::exists(layout.userDir), userFolder);
  }

  // The user's folder is made and gets the installed starter files once; later starts never
  // overwrite the books the user has changed, and a deleted file comes back.
  void starterFilesPlacedOnceNeverOverwritten() {
    TLayout layout;
    layout.writable = false;
    layout.makeInstalledFiles(kInstalledBook, kInstalledHelp);

    const QString dataDir = layout.resolve();
    QCOMPARE(dataDir, layout.userDir + QStringLiteral("/"));
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Test.txt")), kInstalledBook);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Help.hlp")), kInstalledHelp);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Db0.txt")), QByteArray());
    QVERIFY(QFileInfo(dataDir + QStringLiteral("Test.txt")).permissions() & QFile::WriteOwner);

    const QByteArray ownBook = "1a\r\n1*Ann Example*1**2*******#\r\n1b\r\n#\r\n";
    const QByteArray ownScratch = "1a\r\n#\r\n";
    QVERIFY(WriteBytes(dataDir + QStringLiteral("Test.txt"), ownBook));
    QVERIFY(WriteBytes(dataDir + QStringLiteral("Db0.txt"), ownScratch));
    QVERIFY(QFile::remove(dataDir + QStringLiteral("Help.hlp")));

    QCOMPARE(layout.resolve(), dataDir);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Test.txt")), ownBook);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Db0.txt")), ownScratch);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Help.hlp")), kInstalledHelp);

    // An upgraded program's help replaces the older one in the user's folder; the books stay.
    const QByteArray newerHelp = "Help of the upgraded program\n";
    layout.makeInstalledFiles(kInstalledBook, newerHelp);
    QCOMPARE(layout.resolve(), dataDir);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Help.hlp")), newerHelp);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Test.txt")), ownBook);
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Db0.txt")), ownScratch);
  }

  // Without installed files beside it, the program places the starter files built into it;
  // they come out writable although the built-in copies are read-only.
  void builtInStarterFilesWhenNoneInstalled() {
    TLayout layout;
    layout.writable = false;

    const QString dataDir = layout.resolve();
    QCOMPARE(dataDir, layout.userDir + QStringLiteral("/"));
    for (const QString &name : {QStringLiteral("Test.txt"), QStringLiteral("Help.hlp")}) {
      const QString placed = dataDir + name;
      QCOMPARE(ReadBytes(placed), ReadBytes(QStringLiteral(KEL_RESOURCES "/") + name));
      QVERIFY2(QFileInfo(placed).permissions() & QFile::WriteOwner, qPrintable(placed));
    }
    QCOMPARE(ReadBytes(dataDir + QStringLiteral("Db0.txt")), QByteArray());
  }

  // A folder that cannot be made is reported, and nothing half-made is left behind.
  void unplaceableFolderReported() {
    QTemporaryDir root;
    const QString blocker = root.path() + QStringLiteral("/file");
    QVERIFY(WriteBytes(blocker, "not a folder"));
    QVERIFY(!PlaceStarterFiles(blocker + QStringLiteral("/data"), QString()));
    QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("file")});
    QCOMPARE(ReadBytes(blocker), QByteArray("not a folder"));
  }
};

QTEST_GUILESS_MAIN(TDataDirTest)
#include "tst_data_dir.moc"
