// The program's command line. What ends at once (--help, --version, a wrong line, a book that
// cannot be read) runs with no display at all: no DISPLAY, no WAYLAND_DISPLAY, no
// QT_QPA_PLATFORM, so that a window system the program tried to reach would end it with an
// error. A book named on the line is opened at start, as File, "Open" opens it: the status line
// names it and nothing is written to it; SIGTERM then ends the program as usual.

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
#include <unistd.h>

using namespace kel;
using namespace kel::test;

namespace {

// The limit for a single wait, not for a whole test: a wait returns as soon as its event comes, so
// only a failing run takes the full minute.
constexpr int kGenerousMs = 60000;
// Ends each error about a wrong line in the table below; the errors about a book that cannot be
// opened come without it.
const QByteArray kUsageHint = "Try 'kelvadore --help' for more information.\n";

// prProgram runs KEL_PROGRAM; prChild runs KEL_END_CHILD, whose output has the "status " line that
// opensBook() reads.
enum TProgram { prProgram, prChild };

// The environment of a user's session below root, with the display's variables as asked.
QProcessEnvironment Environment(const QString &root, bool display) {
  // The test's own environment is the base, so the display variables it may have inherited must be
  // taken out by name, or the runs without a display would still have one.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QLatin1String(name));
  if (display)
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // These folders all lie below root, so the user's own settings stay out of the run, and whatever
  // the program writes there shows when endsAtOnce() compares its snapshots of root.
  env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/config"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
  env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
  return env;
}

// Text with the placeholders of the table put in: %root is the temporary folder.
QString Placed(QString text, const QString &root) {
  // Changes the by-value copy, so the table's text stays as it is: with root "/tmp/x",
  // "%root/nowhere.txt" gives "/tmp/x/nowhere.txt", and text without the placeholder comes back
  // unchanged. The table cannot hold the paths itself, since opensBook() makes a new folder for
  // each row.
  return text.replace(QStringLiteral("%root"), root);
}

} // namespace

class TestCommandLine : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void endsAtOnce_data();
  void endsAtOnce();
  void opensBook_data();
  void opensBook();

private:
  // Shared by the rows of endsAtOnce(), which must each leave it as initTestCase() made it;
  // opensBook() uses a folder of its own instead.
  QTemporaryDir root_;
};

void TestCommandLine::initTestCase() {
  QVERIFY(root_.isValid());
  QDir root(root_.path());
  // The first three are the folders Environment() points at, "folder" is the book that is a
  // directory, and "books" is the working directory. The folders data and config below home are
  // not made here, so that a program making them is noticed.
  for (const char *folder : {"home", "runtime", "tmp", "folder", "books"})
    QVERIFY(root.mkpath(QLatin1String(folder)));
  // Owner only, because Qt warns on stderr about a runtime folder with other permissions, and
  // endsAtOnce() compares stderr exactly.
  QFile::setPermissions(root_.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString locked = root_.filePath(QStringLiteral("locked.txt"));
  QVERIFY(WriteBytes(locked, "1a\r\n"));
  // Write permission alone: the file exists, but opening it for reading fails with "Permission
  // denied". Rows with another fault on the line use it too, to show that the line is checked
  // before the book is opened.
  QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
}

void TestCommandLine::endsAtOnce_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QByteArray>("output"); // stdout exactly, or the lines it must hold (help)
  QTest::addColumn<QByteArray>("errors"); // stderr exactly

  const QByteArray version = QByteArray(kAppTitle) + '\n';
  QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QByteArray();
  QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QByteArray();
  // The version wins over the book: a path that does not exist still gives exit code 0 and an
  // empty stderr.
  QTest::newRow("--version before a missing book")
      << QStringList{"--version", "%root/nowhere.txt"} << 0 << version << QByteArray();
  QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("help") << QByteArray();
  QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("help") << QByteArray();

  // QCommandLineParser's standard help option brings --help-all with it; here it must be refused
  // like any unknown option.
  QTest::newRow("Qt's help is not offered")
      << QStringList{"--help-all"} << 2 << QByteArray()
      << "kelvadore: Unknown option 'help-all'.\n" + kUsageHint;
  QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << QByteArray()
                                  << "kelvadore: Unknown option 'frobnicate'.\n" + kUsageHint;
  QTest::newRow("unknown option with a book")
      << QStringList{"%root/locked.txt", "-x"} << 2 << QByteArray()
      << "kelvadore: Unknown option 'x'.\n" + kUsageHint;
  QTest::newRow("--book without its file")
      << QStringList{"--book"} << 2 << QByteArray()
      << "kelvadore: Missing value after '--book'.\n" + kUsageHint;
  // Neither file exists in the working directory, so the count is checked before any opening. The
  // message names the file of --book first, then the loose one.
  QTest::newRow("two books") << QStringList{"--book", "a.txt", "b.txt"} << 2 << QByteArray()
                             << "kelvadore: only one book can be opened: a.txt b.txt\n" +
                                    kUsageHint;
  QTest::newRow("--calendar with --sync")
      << QStringList{"--sync", "--book", "%root/nowhere.txt", "--calendar", "Work"} << 2
      << QByteArray() << "kelvadore: --calendar goes with --sync-setup\n" + kUsageHint;
  QTest::newRow("--calendar without a sync")
      << QStringList{"--calendar", "Work", "%root/locked.txt"} << 2 << QByteArray()
      << "kelvadore: --calendar goes with --sync-setup\n" + kUsageHint;
  // A name of one space counts as no name, and the message shows that the line is refused before
  // the server or the missing book matters.
  QTest::newRow("--calendar without its name")
      << QStringList{"--sync-setup", "http://127.0.0.1:1/", "ann", "--calendar", " ",
                     "--book",       "%root/nowhere.txt"}
      << 2 << QByteArray()
      << "kelvadore: --calendar needs the name or URL of a calendar\n" + kUsageHint;

  // QByteArray is spelled out because the test table turns a bare literal into a QString, which
  // would not fit the column; the rows above get theirs by adding kUsageHint.
  QTest::newRow("missing book")
      << QStringList{"%root/nowhere.txt"} << 2 << QByteArray()
      << QByteArray("kelvadore: cannot open book %root/nowhere.txt: No such file or directory\n");
  QTest::newRow("missing book by --book")
      << QStringList{"--book", "%root/nowhere.txt"} << 2 << QByteArray()
      << QByteArray("kelvadore: cannot open book %root/nowhere.txt: No such file or directory\n");
  QTest::newRow("book is a folder")
      << QStringList{"%root/folder"} << 2 << QByteArray()
      << QByteArray("kelvadore: cannot open book %root/folder: Is a directory\n");
  QTest::newRow("book not readable")
      << QStringList{"%root/locked.txt"} << 2 << QByteArray()
      << QByteArray("kelvadore: cannot open book %root/locked.txt: Permission denied\n");
}

void TestCommandLine::endsAtOnce() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QByteArray, output);
  QFETCH(QByteArray, errors);
  // Root passes over permission bits, so locked.txt would open and the expected error could not
  // come. Only the "book not readable" row is skipped by this.
  if (geteuid() == 0 && errors.contains("Permission denied"))
    QSKIP("root reads every file");

  const QString root = root_.path();
  for (QString &argument : arguments)
    argument = Placed(argument, root);
  // Taken after the placeholders are put in and before the start, so that any difference at the
  // end is the program's doing.
  const QMap<QString, QByteArray> before = Snapshot(root);
  QProcess program;
  program.setProcessEnvironment(Environment(root, false));
  // The working directory lies inside the snapshot, so a file made by a relative path is noticed
  // as well.
  program.setWorkingDirectory(root + QStringLiteral("/books"));
  program.start(QStringLiteral(KEL_PROGRAM), arguments);
  QVERIFY(program.waitForFinished(kGenerousMs));
  const QByteArray gotOutput = program.readAllStandardOutput();
  const QByteArray gotErrors = program.readAllStandardError();

  // Checked before the exit code, which means nothing after a crash.
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QVERIFY2(program.exitCode() == exitCode, gotErrors.constData());
  QCOMPARE(gotErrors, Placed(QString::fromUtf8(errors), root).toUtf8());
  // "help" is a marker, not the expected text: the help is checked for its parts, so its wording
  // and layout may change without breaking the row.
  if (output == "help") {
    // Every option, with the book's file, and nothing on stderr.
    for (const char *line : {"Usage: ", "[FILE]", "-h, --help", "-v, --version", "--book <FILE>",
                             "FILE ", "--sync-setup", "--calendar <CALENDAR>", "--sync "})
      QVERIFY2(gotOutput.contains(line), gotOutput.constData());
  } else {
    QCOMPARE(gotOutput, output);
  }
  // Nothing made: no data folder, no starter files, no book.
  QCOMPARE(Snapshot(root), before);
}

void TestCommandLine::opensBook_data() {
  QTest::addColumn<TProgram>("program");
  QTest::addColumn<QStringList>("arguments");

  // The prProgram rows check the end and the untouched files; what the status line says is checked
  // in the prChild rows only.
  QTest::newRow("program, FILE") << prProgram << QStringList{"%root/books/Mine.txt"};
  // The relative name is found because the process starts in the books folder.
  QTest::newRow("program, --book FILE") << prProgram << QStringList{"--book", "Mine.txt"};
  QTest::newRow("status line, FILE") << prChild << QStringList{"%root/books/Mine.txt"};
  QTest::newRow("status line, relative FILE") << prChild << QStringList{"Mine.txt"};
  QTest::newRow("status line, --book FILE") << prChild << QStringList{"--book", "Mine.txt"};
}

// The program in a data folder of its own (its default book there), a book in another folder
// named on its line: the status line shows the book's full path, SIGTERM ends the program with
// exit code 0, and the book and its folder are as they were.
void TestCommandLine::opensBook() {
  QFETCH(TProgram, program);
  QFETCH(QStringList, arguments);

  // Declared before the process, so it is destroyed after it: when a check fails and returns
  // early, QProcess first kills the program, then the folder is removed.
  QTemporaryDir run;
  QVERIFY(run.isValid());
  const QString root = run.path();
  QDir dir(root);
  for (const char *folder : {"data", "books", "home", "runtime", "tmp"})
    QVERIFY(dir.mkpath(QLatin1String(folder)));
  QFile::setPermissions(run.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString source =
      program == prProgram ? QStringLiteral(KEL_PROGRAM) : QStringLiteral(KEL_END_CHILD);
  // The copy lies beside the default book, which makes this folder its data folder; QFile::copy
  // keeps the permissions, so the copy can be run.
  const QString programPath = run.filePath(QStringLiteral("data/kelvadore"));
  const QString book = run.filePath(QStringLiteral("books/Mine.txt"));
  QVERIFY(QFile::copy(source, programPath));
  QVERIFY(WriteBytes(run.filePath(QStringLiteral("data/Test.txt")), "1a\r\n"));
  QVERIFY(WriteBytes(run.filePath(QStringLiteral("data/Db0.txt")), QByteArray()));
  QVERIFY(QFile::copy(QStringLiteral(KEL_RESOURCES "/Help.hlp"),
                      run.filePath(QStringLiteral("data/Help.hlp"))));
  QVERIFY(WriteBytes(book, ReadBytes(QStringLiteral(KEL_FIXTURES "/records_sample.txt"))));
  // The whole books folder is compared afterwards, but of the data folder only Test.txt, the
  // default book that must not be touched when another is named.
  const QMap<QString, QByteArray> books = Snapshot(run.filePath(QStringLiteral("books")));
  const QByteArray defaultBook = ReadBytes(run.filePath(QStringLiteral("data/Test.txt")));

  for (QString &argument : arguments)
    argument = Placed(argument, root);
  QProcess process;
  QProcessEnvironment env = Environment(root, true);
  env.insert(QStringLiteral("KEL_END_SCENARIO"), QStringLiteral("status"));
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(run.filePath(QStringLiteral("books")));
  process.start(programPath, arguments);
  QVERIFY2(process.waitForStarted(kGenerousMs), qPrintable(process.errorString()));

  // Ready for SIGTERM once its handler is set; the child says the status line first.
  QByteArray output;
  const auto statusLine = [&output] {
    // The newline put in front lets the first line match like any later one. For "status /b\n", at
    // is 0 and end is 10, so mid(1, 10) gives the line with its newline. A line still without its
    // end gives an empty result, and the wait goes on.
    const QByteArray lines = '\n' + output;
    const qsizetype at = lines.indexOf("\nstatus ");
    const qsizetype end = at < 0 ? -1 : lines.indexOf('\n', at + 1);
    return end < 0 ? QByteArray() : lines.mid(at + 1, end - at);
  };
  QElapsedTimer waited;
  waited.start();
  const auto ready = [&] {
    // Bit n - 1 of the mask stands for signal n: SIGTERM is 15, so bit 14. Sent before the handler
    // is set, the signal would kill the program by its default action and fail the NormalExit
    // check.
    if (!(CaughtSignals(process.processId()) & (quint64(1) << (SIGTERM - 1))))
      return false;
    return program == prProgram || !statusLine().isEmpty();
  };
  while (!ready()) {
    // waitForFinished(1) is also the pause of the loop, about a millisecond, and takes in the
    // output read below. A program that ends by itself here fails the test.
    QVERIFY2(waited.elapsed() < kGenerousMs && !process.waitForFinished(1),
             process.readAllStandardError().constData());
    output += process.readAllStandardOutput();
  }
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  QVERIFY(process.waitForFinished(kGenerousMs));
  const QByteArray errors = process.readAllStandardError();
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QVERIFY2(process.exitCode() == 0, errors.constData());

  // output is not read again after the loop, and need not be: for the child, ready() holds only
  // once the full line is there. The full path is expected for the relative names too.
  if (program == prChild)
    QCOMPARE(statusLine(), "status " + book.toUtf8() + '\n');
  QCOMPARE(Snapshot(run.filePath(QStringLiteral("books"))), books);
  QCOMPARE(ReadBytes(run.filePath(QStringLiteral("data/Test.txt"))), defaultBook);
}

// The test needs no display itself; only the processes it starts have windows.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
