// The program ended from outside: the program file (or the end-signal child, the same start
// with one thing done in it) runs as a child process over a portable data folder of its own,
// gets SIGTERM, SIGINT or SIGHUP at a delay (at start, with the help window open, with a
// box or the file dialog open) and must end as the user's close ends it: exit code 0, no
// abort, the book as it was, the scratch book emptied by the usual end, nothing else written
// or left behind. A second signal while it ends ends it at once with 128 + the signal.

#include "core/version.h"
#include "tests/support/caught_signals.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace kel;
using namespace kel::test;

namespace {

enum TProgram { prProgram, prChild };
constexpr int kGenerousMs = 60000;

class TEndedProgram {
public:
  QTemporaryDir Root;
  QProcess Process;

  QString DataPath(const QString &name) const {
    return Root.filePath(QStringLiteral("data/") + name);
  }
  // The data folder's files but the program's own, with their bytes.
  QMap<QString, QByteArray> DataFiles() const {
    QMap<QString, QByteArray> files = Snapshot(DataPath(QString()));
    files.remove(QFileInfo(programPath_).fileName());
    return files;
  }

  // The program file with the book, the help file and a scratch book with a line in it; the
  // child's desktop folders lie in the temporary folder too.
  bool Prepare(TProgram program) {
    const QString source =
        program == prProgram ? QStringLiteral(KEL_PROGRAM) : QStringLiteral(KEL_END_CHILD);
    QDir root(Root.path());
    for (const char *folder : {"data", "home", "runtime"})
      if (!root.mkpath(QLatin1String(folder)))
        return false;
    QFile::setPermissions(Root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    programPath_ = DataPath(QFileInfo(source).fileName());
    const bool placed = QFile::copy(source, programPath_) &&
                        WriteBytes(DataPath(QStringLiteral("Test.txt")),
                                   ReadBytes(QStringLiteral(KEL_FIXTURES "/records_sample.txt"))) &&
                        QFile::copy(QStringLiteral(KEL_RESOURCES "/Help.hlp"),
                                    DataPath(QStringLiteral("Help.hlp"))) &&
                        WriteBytes(DataPath(QStringLiteral("Db0.txt")), "3*Scratch*#\r\n");
    return placed;
  }

  void Start(const QByteArray &scenario) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KEL_END_SCENARIO"), QString::fromLatin1(scenario));
    const QString home = Root.filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root.filePath(QStringLiteral("runtime")));
    Process.setProcessEnvironment(env);
    Process.setProcessChannelMode(QProcess::SeparateChannels);
    Process.start(programPath_, {});
  }

  // Waits until the program catches SIGTERM (its handlers are set), then for the line "shown
  // <class> <title>" when one is named. False when the program ended or did not get there in
  // a generous while.
  bool WaitReady(const QByteArray &shown) {
    QElapsedTimer waited;
    waited.start();
    const auto waiting = [&] {
      output_ += Process.readAllStandardOutput();
      return waited.elapsed() < kGenerousMs && !Process.waitForFinished(1);
    };
    const quint64 term = quint64(1) << (SIGTERM - 1);
    while (!(CaughtSignals(Process.processId()) & term))
      if (!waiting())
        return false;
    while (!shown.isEmpty() && !output_.contains("shown " + shown + '\n'))
      if (!waiting())
        return false;
    return true;
  }

  QByteArray Output() const { return output_; }
  QByteArray Errors() { return Process.readAllStandardError(); }

private:
  QString programPath_;
  QByteArray output_;
};

} // namespace

class TestEndSignals : public QObject {
  Q_OBJECT
private slots:
  void endsAsClosed_data();
  void endsAsClosed();
};

void TestEndSignals::endsAsClosed_data() {
  QTest::addColumn<TProgram>("program");
  QTest::addColumn<QByteArray>("scenario");
  QTest::addColumn<QByteArray>("shown"); // the window to wait for before the signal
  QTest::addColumn<int>("signal");
  QTest::addColumn<int>("delayMs"); // after the program is ready as above
  QTest::addColumn<int>("times");   // signals sent one after the other

  for (int delay : {0, 1, 10, 50, 200, 500})
    QTest::addRow("program, SIGTERM after %d ms", delay)
        << prProgram << QByteArray() << QByteArray() << SIGTERM << delay << 1;
  QTest::newRow("program, SIGINT")
      << prProgram << QByteArray() << QByteArray() << SIGINT << 100 << 1;
  QTest::newRow("program, SIGHUP")
      << prProgram << QByteArray() << QByteArray() << SIGHUP << 100 << 1;
  QTest::newRow("program, SIGTERM twice")
      << prProgram << QByteArray() << QByteArray() << SIGTERM << 100 << 2;

  // The help window stands when the signal comes: it closes with the program.
  for (int delay : {0, 50})
    QTest::addRow("help window open, SIGTERM after %d ms", delay)
        << prChild << QByteArray("help") << QByteArray("kel::THelpWindow ") + kAppTitle + " Help"
        << SIGTERM << delay << 1;
  // A box or a dialog open: it is closed as its close button closes it; the question's answer
  // is No, so the picked record stays in the book.
  QTest::newRow("notice box open") << prChild << QByteArray("notice")
                                   << QByteArray("QMessageBox ") + kAppTitle << SIGTERM << 0 << 1;
  QTest::newRow("question open") << prChild << QByteArray("question")
                                 << QByteArray("QMessageBox Delete record") << SIGTERM << 0 << 1;
  QTest::newRow("question open, SIGINT")
      << prChild << QByteArray("question") << QByteArray("QMessageBox Delete record") << SIGINT
      << 50 << 1;
  QTest::newRow("file dialog open")
      << prChild << QByteArray("dialog") << QByteArray("QFileDialog Open") << SIGTERM << 0 << 1;
}

void TestEndSignals::endsAsClosed() {
  QFETCH(TProgram, program);
  QFETCH(QByteArray, scenario);
  QFETCH(QByteArray, shown);
  QFETCH(int, signal);
  QFETCH(int, delayMs);
  QFETCH(int, times);

  TEndedProgram run;
  QVERIFY(run.Root.isValid());
  QVERIFY(run.Prepare(program));
  const QMap<QString, QByteArray> before = run.DataFiles();
  run.Start(scenario);
  QVERIFY2(run.Process.waitForStarted(kGenerousMs), qPrintable(run.Process.errorString()));
  QVERIFY2(run.WaitReady(shown), run.Output().constData());
  QThread::msleep(static_cast<unsigned long>(delayMs));
  for (int i = 0; i < times; ++i)
    ::kill(static_cast<pid_t>(run.Process.processId()), signal);
  QVERIFY(run.Process.waitForFinished(kGenerousMs));

  QCOMPARE(run.Process.exitStatus(), QProcess::NormalExit);
  const QByteArray errors = run.Errors();
  const QMap<QString, QByteArray> after = run.DataFiles();
  if (times == 1) {
    QVERIFY2(run.Process.exitCode() == 0, errors.constData());
    // The usual end empties the scratch book, keeping what it held as its backup; nothing else
    // is written or left behind.
    QMap<QString, QByteArray> expected = before;
    expected[QStringLiteral("Db0.txt")] = QByteArray();
    QMap<QString, QByteArray> kept = after;
    QStringList backups;
    for (auto it = kept.begin(); it != kept.end();) {
      if (!it.key().startsWith(QStringLiteral("backups/"))) {
        ++it;
        continue;
      }
      if (it.value() != "<dir>") {
        QVERIFY2(it.key().startsWith(QStringLiteral("backups/Db0.txt/")), qPrintable(it.key()));
        QCOMPARE(it.value(), before.value(QStringLiteral("Db0.txt")));
        backups << it.key();
      }
      it = kept.erase(it);
    }
    QCOMPARE(backups.size(), 1);
    QCOMPARE(kept.keys(), expected.keys());
    QCOMPARE(kept, expected);
  } else {
    // The first signal may have ended the program before the second came.
    QVERIFY2(run.Process.exitCode() == 0 || run.Process.exitCode() == 128 + signal,
             errors.constData());
    QCOMPARE(after.value(QStringLiteral("Test.txt")), before.value(QStringLiteral("Test.txt")));
    const QByteArray scratch = after.value(QStringLiteral("Db0.txt"));
    QVERIFY(scratch.isEmpty() || scratch == before.value(QStringLiteral("Db0.txt")));
  }
}

QTEST_GUILESS_MAIN(TestEndSignals)
#include "tst_end_signals.moc"
