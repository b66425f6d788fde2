// Every change of the book as the session makes it, on real files in a temporary folder: each
// kind of step undone and redone byte for byte, undo after the book was changed elsewhere, the
// backups a save keeps and how they are thinned, putting a backup back, the lock beside the
// book, two copies writing one book at once, the word that another copy has the book open, and
// a book file with a second hard link.

#include "book/backups.h"
#include "book/book_lock.h"
#include "book/book_session.h"
#include "book/record_line.h"
#include "core/file_copy.h"
#include "exchange/exchange_commands.h"
#include "exchange/vcard_exchange.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

using namespace kel;
using namespace kel::test;

namespace {

QByteArray Line(const QByteArrayList &values) { return MakeRecordLine(Fields(values)); }

// The records of the starting book and of the steps.
QByteArray Adam() { return Line({"Adam Ross", "555 0101"}); }
QByteArray Kira() { return Line({"Kira Lane", "555 0201"}); }
QByteArray Kim() { return Line({"Kim Key", "555 0202"}); }
QByteArray Kurt() { return Line({"Kurt Hill", "555 0203"}); }
QByteArray Meeting() { return Line({"Meeting", "5.3.2006", "10:00", "room 4"}); }
TRecordFields CarlFields() { return Fields({"Carl Test", "555 0301"}); }
TRecordFields KeyesFields() { return Fields({"Kim Keyes", "555 0303"}); }
TRecordFields ZedFields() { return Fields({"Zed Zane", "555 0909"}); }

const char *const kBookInUse = "Book in use";
const char *const kSharedWord = "   (another copy of Kelvadore has this book open)";

QString VCardFixture() { return QStringLiteral(KEL_FIXTURES "/vcard/v30_groups.vcf"); }

// The template with a few address entries and a note.
QList<QByteArray> BaseLines() {
  QList<QByteArray> lines = TemplateLines();
  const auto fileAfter = [&lines](const QByteArray &marker, const QList<QByteArray> &records) {
    qsizetype at = lines.indexOf(marker) + 1;
    for (const QByteArray &record : records)
      lines.insert(at++, record);
  };
  fileAfter("1a", {Adam()});
  fileAfter("1k", {Kira(), Kim(), Kurt()});
  fileAfter("1m1", {Meeting()});
  return lines;
}

QByteArray Joined(const QList<QByteArray> &lines, const QByteArray &lineEnd) {
  QByteArray bytes;
  for (const QByteArray &line : lines)
    bytes += line + lineEnd;
  return bytes;
}

// The lines with line put in right after the line `after`, or the line `after` replaced by line
// (taken out when line is empty).
QList<QByteArray> Changed(QList<QByteArray> lines, bool insert, const QByteArray &after,
                          const QByteArray &line) {
  const qsizetype at = lines.indexOf(after);
  if (at < 0)
    return {"<no line " + after + ">"};
  if (insert)
    lines.insert(at + 1, line);
  else if (line.isEmpty())
    lines.removeAt(at);
  else
    lines[at] = line;
  return lines;
}

// The lines a step (add, edit, delete, import) leaves, worked out without the session.
QList<QByteArray> Expected(const QString &step, QList<QByteArray> lines) {
  if (step == QLatin1String("add"))
    return Changed(lines, true, "1c", MakeRecordLine(CarlFields()));
  if (step == QLatin1String("edit"))
    return Changed(Changed(lines, false, Kim(), {}), true, "1k", MakeRecordLine(KeyesFields()));
  if (step == QLatin1String("delete"))
    return Changed(lines, false, Kim(), {});
  TRecordBook book;
  book.SetLines(lines);
  ImportVCards(book, ReadBytes(VCardFixture()));
  return book.Lines();
}

// A backup's time as the restore step names it.
QString ShownTime(const QDateTime &made) {
  return made.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

struct stat StatOf(const QString &path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0)
    info.st_ino = 0;
  return info;
}

// Moves the file's modification time an hour back, its bytes untouched: the session then no
// longer takes the file for the one it wrote last.
bool TouchBack(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite))
    return false;
  const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
  return file.setFileTime(modified.addSecs(-3600), QFileDevice::FileModificationTime);
}

// The undo history as a stack, as the window's keeps it: a new change drops what was undone.
struct TChangeStack : TChangeLog {
  void Record(TBookChange change) override {
    Done.push_back(std::move(change));
    Undone.clear();
  }
  void Reset() override {
    Done.clear();
    Undone.clear();
  }
  std::vector<TBookChange> Done, Undone;
};

// A view that says Yes to every question and gives Chosen to every dialog, noting what it was
// asked and told.
class TYesView : public TAnswerView {
public:
  QString Chosen;
  QStringList Asked; // "caption|text"
  QStringList Notices;
  QStringList Errors;
  QList<TBackupChoice> BackupChoices;

  void Show(const TAnswer &answer) override {
    if (!answer.Notice.isEmpty())
      Notices << answer.Notice;
    if (!answer.Error.isEmpty())
      Errors << answer.Error;
  }
  bool Ask(const TQuestion &question) override {
    Asked << question.Caption + QLatin1Char('|') + question.Text;
    // A busy book is never waited for here: the tests of the lock answer that question.
    return question.Caption != QLatin1String(kBookInUse);
  }
  QString ChooseFile(const TFileChoice &) override { return Chosen; }
  QString ChooseBackup(const TBackupChoice &choice) override {
    BackupChoices << choice;
    return Chosen;
  }
};

// The pick of the record named name, as a search and a click on its row make it.
bool Pick(TBookSession &session, const QByteArray &name) {
  session.Search(name);
  for (int row = 0; row < kPanelRows; ++row) {
    const TPanelRow &shown = session.PanelRows[static_cast<size_t>(row)];
    if (shown.Filled && ReadRecordLine(shown.LineText)[0] == name)
      return session.PickRow(row + 1).Record.has_value();
  }
  return false;
}

// A dead process's id: a child that has ended and been waited for.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0)
    std::_Exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// The change lock as another copy (or a script's flock(1)) holds it, on the file that path
// names: held until Release or the end of the object.
class THeldLock {
public:
  explicit THeldLock(const QString &path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
  THeldLock(const THeldLock &) = delete;
  THeldLock &operator=(const THeldLock &) = delete;
  ~THeldLock() { Release(); }
  bool Take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void Release() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_;
};

// Waits up to ms for the child to end; its exit code, or -1 when it had to be killed or did
// not exit normally.
int WaitForChild(pid_t child, int ms) {
  int status = 0;
  for (int waited = 0; waited < ms; waited += 10) {
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QThread::msleep(10);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

// One line from fd, waiting up to ms; empty when none came.
QByteArray ReadLineFrom(int fd, int ms) {
  QByteArray line;
  char byte = 0;
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, ms) > 0 && ::read(fd, &byte, 1) == 1 && byte != '\n')
    line += byte;
  return line;
}

// The writers of the two-copies test, each a forked process running a session of its own.
namespace writer {

[[noreturn]] void Fail(const QByteArray &what) {
  std::fprintf(stderr, "writer: %s\n", what.constData());
  std::_Exit(3);
}

// Follows a command's answer while the other copy holds the book, saying Yes to "Book in use";
// false when the pick no longer stood when the command ran.
bool Settle(TAnswer answer, int &busy) {
  while (answer.Question && answer.Question->Caption == QLatin1String(kBookInUse)) {
    ++busy;
    QThread::usleep(1000);
    answer = answer.Question->OnYes.Run(QString());
  }
  if (!answer.Error.isEmpty())
    Fail(answer.Error.toUtf8());
  if (answer.Question)
    Fail("asked " + answer.Question->Caption.toUtf8());
  if (answer.Notice == QLatin1String(kChooseRecordNotice))
    return false;
  if (!answer.Notice.isEmpty())
    Fail(answer.Notice.toUtf8());
  return true;
}

// The pick of line as a click on its row makes it, on the book as it is on disk now.
void PickLine(TBookSession &session, const QByteArray &line) {
  session.LoadBook();
  const int index = static_cast<int>(session.Book.Lines().indexOf(line));
  if (index < 0)
    Fail("a record of this copy is gone: " + line);
  session.RecordSelected = true;
  session.SelectedLine = index;
  session.SelectedText = line;
}

// count Adds, Edits and Deletes of this copy's own records on the book in dir; the records it
// leaves, one a line, and the number of "Book in use" answers go to the file result.
void Run(const QString &dir, int id, int count, const QString &result) {
  TBookSession session;
  session.ResetBookPath(dir);
  session.RecordKind = kAddressKind;
  session.LockWaitMs = 0; // a busy book answers at once; Settle asks again
  QRandomGenerator random(static_cast<quint32>(id) * 7919u);
  std::vector<QByteArray> live;
  int made = 0, busy = 0;
  const auto newFields = [&] {
    const char letter = "ABCDEFGHJKLMNOPQRSTUVWXYZ"[random.bounded(25)];
    return Fields(
        {QByteArray(1, letter) + "w" + QByteArray::number(id) + "n" + QByteArray::number(made++),
         "555 " + QByteArray::number(random.bounded(10000))});
  };
  for (int n = 0; n < count; ++n) {
    const int command = live.empty() ? 0 : static_cast<int>(random.bounded(4)); // 2 Edit, 3 Delete
    const TRecordFields fields = newFields();
    if (command <= 1) {
      Settle(session.AddRecord(fields), busy);
      live.push_back(MakeRecordLine(fields));
      continue;
    }
    const size_t k = random.bounded(static_cast<quint32>(live.size()));
    // The other copy may move the record between the pick and the command: pick it again.
    for (bool done = false; !done;) {
      PickLine(session, live[k]);
      const TAnswer asked = command == 2 ? session.Edit(fields) : session.Delete();
      if (!asked.Question) {
        Settle(asked, busy);
        continue;
      }
      done = Settle(session.Proceed(asked.Question->OnYes), busy);
    }
    if (command == 2)
      live[k] = MakeRecordLine(fields);
    else
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
  }
  QByteArray out;
  for (const QByteArray &line : live)
    out += line + '\n';
  out += "busy " + QByteArray::number(busy) + '\n';
  if (!WriteBytes(result, out))
    Fail("cannot write the result");
}

} // namespace writer

} // namespace

class TstBookChanges : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TBookSession> s_;
  TChangeStack history_;

  QString Dir() const { return dir_->path() + QLatin1Char('/'); }
  QString BookFile() const { return dir_->filePath(QStringLiteral("Test.txt")); }
  QString LockFile() const { return BookFile() + QStringLiteral(".lock"); }
  // A second data folder in other whose Test.txt reaches this test's book the named way (see
  // lockFollowsTheFile); its path with a closing slash, empty when it cannot be made.
  QString OtherName(const QString &way, const QTemporaryDir &other) const {
    const QString dir = other.path() + QLatin1Char('/');
    const QString name = dir + QStringLiteral("Test.txt");
    if (way == QLatin1String("the same name"))
      return Dir();
    if (way == QLatin1String("a symbolic link"))
      return QFile::link(BookFile(), name) ? dir : QString();
    if (way == QLatin1String("a second hard link"))
      return ::link(QFile::encodeName(BookFile()).constData(),
                    QFile::encodeName(name).constData()) == 0
                 ? dir
                 : QString();
    const QString folder = dir + QStringLiteral("folder");
    return QFile::link(dir_->path(), folder) ? folder + QLatin1Char('/') : QString();
  }
  // What the folder holds besides the book and its backups.
  QStringList LeftBeside() const {
    QStringList left =
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne(QStringLiteral("Test.txt"));
    left.removeOne(QStringLiteral("backups"));
    return left;
  }
  QString Shown(const QString &path) const { return QDir::toNativeSeparators(path); }

  // A fresh session with its undo history over a data folder whose Test.txt holds book.
  void Start(const QByteArray &book) {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(WriteBytes(BookFile(), book));
    history_.Reset();
    s_ = NewSession();
    s_->History = &history_;
  }
  // Another session on the same folder, as another copy of the program has it.
  std::unique_ptr<TBookSession> NewSession() const {
    auto session = std::make_unique<TBookSession>();
    session->ResetBookPath(Dir());
    session->RecordKind = kAddressKind;
    return session;
  }

  // A step as the window runs it, its questions answered Yes: add (Carl Test), edit (a record
  // into Kim Keyes), delete (a record), import (the vCard fixture), restore (the newest
  // backup). name: the record that edit and delete pick.
  TYesView RunStep(const QString &step, const QByteArray &name = "Kim Key") {
    TYesView view;
    TAnswer answer;
    if (step == QLatin1String("add")) {
      answer = s_->AddRecord(CarlFields());
    } else if (step == QLatin1String("edit") || step == QLatin1String("delete")) {
      if (!Pick(*s_, name))
        view.Errors << "no record " + QString::fromUtf8(name) + " to pick";
      answer = step == QLatin1String("edit") ? s_->Edit(KeyesFields()) : s_->Delete();
    } else if (step == QLatin1String("import")) {
      view.Chosen = VCardFixture();
      answer = ImportFile(*s_);
    } else {
      const std::vector<TBackup> backups = ListBackups(BookFile());
      view.Chosen = backups.empty() ? QString() : backups.front().Path;
      answer = s_->RestoreBackup();
    }
    FollowAnswer(*s_, answer, view);
    return view;
  }

  // Undo or redo of the last change (or the last undone one) as the history runs it.
  TChangeOutcome Apply(TChangeWay way, TAnswer *said = nullptr) {
    std::vector<TBookChange> &from = way == TChangeWay::cwUndo ? history_.Done : history_.Undone;
    std::vector<TBookChange> &to = way == TChangeWay::cwUndo ? history_.Undone : history_.Done;
    if (from.empty())
      return TChangeOutcome::coNotDone;
    TChangeOutcome outcome = TChangeOutcome::coNotDone;
    const TAnswer answer = s_->ApplyChange(from.back(), way, outcome, {});
    if (said)
      *said = answer;
    if (outcome == TChangeOutcome::coApplied) {
      to.push_back(std::move(from.back()));
      from.pop_back();
    }
    return outcome;
  }

  QString RefusedNotice(const QString &way, const QString &name) const {
    return QStringLiteral("Cannot %1 \"%2\": the book no longer holds what that step left (it "
                          "was changed elsewhere). The book was left as it is.")
        .arg(way, name);
  }

private slots:
  // Each kind of step undone and redone twice: undo gives back the file before the step, redo
  // the file after it. From the backups, byte for byte (an LF book too, which the step's save
  // wrote with CR LF); line by line once the file's time says it was written since (its lines
  // then come back, with CR LF).
  void undoRedo_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("byLines");
    QTest::addColumn<QString>("name");
    const QList<QPair<QString, QString>> steps = {{"add", "Add Carl Test"},
                                                  {"edit", "Edit Kim Key"},
                                                  {"delete", "Delete Kim Key"},
                                                  {"import", "Import v30_groups.vcf"}};
    for (const auto &[step, name] : steps) {
      for (const QByteArray &lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        for (const bool byLines : {false, true}) {
          const QString row = step + (lineEnd == "\n" ? " LF" : " CRLF") +
                              (byLines ? " by lines" : " from backups");
          QTest::newRow(qPrintable(row)) << step << lineEnd << byLines << name;
        }
      }
    }
    QTest::newRow("restore CRLF") << "restore" << QByteArray("\r\n") << false << QString();
    QTest::newRow("restore LF") << "restore" << QByteArray("\n") << false << QString();
  }
  void undoRedo() {
    QFETCH(QString, step);
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, byLines);
    QFETCH(QString, name);
    const QByteArray original = Joined(BaseLines(), lineEnd);
    Start(original);
    if (step == QLatin1String("restore")) {
      // A backup to put back: the original book, kept by this Add's save.
      QCOMPARE(s_->AddRecord(ZedFields()).Error, QString());
      QCOMPARE(ListBackups(BookFile()).size(), size_t(1));
      name = QStringLiteral("Restore ") + ShownTime(ListBackups(BookFile()).front().Made);
    }
    const QByteArray before = ReadBytes(BookFile());
    const size_t changes = history_.Done.size();
    const TYesView view = RunStep(step);
    QCOMPARE(view.Errors, QStringList());
    const QByteArray after = ReadBytes(BookFile());
    if (step == QLatin1String("restore"))
      QCOMPARE(after, original);
    else
      QCOMPARE(ParseLines(after), Expected(step, ParseLines(before)));
    QCOMPARE(history_.Done.size(), changes + 1);
    QCOMPARE(history_.Done.back().Name, name);

    for (int round = 1; round <= 2; ++round) {
      if (byLines)
        QVERIFY(TouchBack(BookFile()));
      TAnswer said;
      QCOMPARE(Apply(TChangeWay::cwUndo, &said), TChangeOutcome::coApplied);
      QCOMPARE(said.Notice, QString());
      QCOMPARE(said.Error, QString());
      QCOMPARE(ReadBytes(BookFile()), byLines ? Serialize(ParseLines(before)) : before);
      if (byLines)
        QVERIFY(TouchBack(BookFile()));
      QCOMPARE(Apply(TChangeWay::cwRedo, &said), TChangeOutcome::coApplied);
      QCOMPARE(said.Notice, QString());
      QCOMPARE(ReadBytes(BookFile()), after);
    }
    // Undo and redo are no steps of their own.
    QCOMPARE(history_.Done.size(), changes + 1);
  }

  // A step, then a later one undone: the book is again byte for byte as the step left it (a
  // copy of it, put back by that undo), so the step's undo and redo still go by the backups: an
  // LF book comes back with its LF, and a restore, which has no lines to go by, is undone.
  void undoAfterLaterUndo_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("add LF") << "add" << QByteArray("\n");
    QTest::newRow("import LF") << "import" << QByteArray("\n");
    QTest::newRow("restore CRLF") << "restore" << QByteArray("\r\n");
    QTest::newRow("restore LF") << "restore" << QByteArray("\n");
  }
  void undoAfterLaterUndo() {
    QFETCH(QString, step);
    QFETCH(QByteArray, lineEnd);
    Start(Joined(BaseLines(), lineEnd));
    if (step == QLatin1String("restore"))
      QCOMPARE(s_->AddRecord(CarlFields()).Error, QString()); // a backup to put back
    const QByteArray before = ReadBytes(BookFile());
    QCOMPARE(RunStep(step).Errors, QStringList());
    const QByteArray afterStep = ReadBytes(BookFile());
    QCOMPARE(s_->AddRecord(ZedFields()).Error, QString());
    const QByteArray afterLater = ReadBytes(BookFile());

    TAnswer said;
    QCOMPARE(Apply(TChangeWay::cwUndo), TChangeOutcome::coApplied);
    QCOMPARE(ReadBytes(BookFile()), afterStep);
    QCOMPARE(Apply(TChangeWay::cwUndo, &said), TChangeOutcome::coApplied);
    QCOMPARE(said.Notice, QString());
    QCOMPARE(ReadBytes(BookFile()), before);
    QCOMPARE(Apply(TChangeWay::cwRedo), TChangeOutcome::coApplied);
    QCOMPARE(ReadBytes(BookFile()), afterStep);
    QCOMPARE(Apply(TChangeWay::cwRedo), TChangeOutcome::coApplied);
    QCOMPARE(ReadBytes(BookFile()), afterLater);
  }

  // The book changed by another writer after a step: undo takes back the step's lines and keeps
  // the other change, wherever the step's lines now stand; when the other writer removed or
  // changed what the step left, or the line the step's line went under, the undo is refused with
  // the notice and nothing is written.
  void undoAfterOutsideChange_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("bySession"); // another copy's session, else bytes written in place
    QTest::addColumn<bool>("insert");    // line put in after `at`, else `at` replaced by line
    QTest::addColumn<QByteArray>("at");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("applied");
    const QByteArray carl = MakeRecordLine(CarlFields());
    const QByteArray keyes = MakeRecordLine(KeyesFields());
    const QByteArray zed = MakeRecordLine(ZedFields());
    const QByteArray cleo = Line({"Cleo Hart", "555 0302"});
    QTest::newRow("add, another copy files elsewhere")
        << "add" << true << true << QByteArray("1z") << zed << true;
    QTest::newRow("add, a record put in above it")
        << "add" << false << true << QByteArray("1c") << cleo << true;
    QTest::newRow("add, another record changed")
        << "add" << false << false << Adam() << Line({"Adam Ross", "555 9999 ext 1"}) << true;
    QTest::newRow("delete, another copy files elsewhere")
        << "delete" << true << true << QByteArray("1a") << Line({"Anna Berg"}) << true;
    QTest::newRow("delete, the record below it changed")
        << "delete" << false << false << Kurt() << Line({"Kurt Hill", "555 0000 0"}) << true;
    QTest::newRow("edit, another record taken out")
        << "edit" << false << false << Adam() << QByteArray() << true;
    QTest::newRow("add, its record taken out")
        << "add" << false << false << carl << QByteArray() << false;
    QTest::newRow("add, its record changed")
        << "add" << false << false << carl << Line({"Carl Test", "555 0301 1"}) << false;
    QTest::newRow("delete, the line above it taken out")
        << "delete" << false << false << Kira() << QByteArray() << false;
    QTest::newRow("edit, its new record changed")
        << "edit" << false << false << keyes << Line({"Kim Keyes", "0"}) << false;
    // Undo takes the new record out first, then finds no place for the old one: the book in
    // memory is half changed, and must not reach the file.
    QTest::newRow("edit, the line above the old record taken out")
        << "edit" << false << false << Kira() << QByteArray() << false;
  }
  void undoAfterOutsideChange() {
    QFETCH(QString, step);
    QFETCH(bool, bySession);
    QFETCH(bool, insert);
    QFETCH(QByteArray, at);
    QFETCH(QByteArray, line);
    QFETCH(bool, applied);
    Start(Serialize(BaseLines()));
    const QList<QByteArray> before = FileLines(BookFile());
    QCOMPARE(RunStep(step).Errors, QStringList());
    const QList<QByteArray> after = FileLines(BookFile());
    const QString name = history_.Done.back().Name;

    const QList<QByteArray> outside = Changed(after, insert, at, line);
    if (bySession) {
      // Another copy files a record: as the first of its section, right after the marker.
      const TAnswer other = NewSession()->AddRecord(ReadRecordLine(line));
      QCOMPARE(other.Error, QString());
    } else {
      QVERIFY(WriteBytes(BookFile(), Serialize(outside)));
    }
    QCOMPARE(FileLines(BookFile()), outside);

    const QMap<QString, QByteArray> files = Snapshot(dir_->path());
    TAnswer said;
    const TChangeOutcome outcome = Apply(TChangeWay::cwUndo, &said);
    if (applied) {
      QCOMPARE(outcome, TChangeOutcome::coApplied);
      QCOMPARE(said.Notice, QString());
      QCOMPARE(FileLines(BookFile()), Changed(before, insert, at, line));
      QCOMPARE(Apply(TChangeWay::cwRedo, &said), TChangeOutcome::coApplied);
      QCOMPARE(FileLines(BookFile()), outside);
      return;
    }
    QCOMPARE(outcome, TChangeOutcome::coRefused);
    QCOMPARE(said.Notice, RefusedNotice(QStringLiteral("undo"), name));
    QCOMPARE(said.Error, QString());
    QCOMPARE(Snapshot(dir_->path()), files);
    QCOMPARE(history_.Done.size(), size_t(1)); // the step stays in the history
    // The next change starts from the file, not from what the refused undo left in memory.
    QCOMPARE(s_->AddRecord(ZedFields()).Error, QString());
    QCOMPARE(FileLines(BookFile()), Changed(outside, true, "1z", MakeRecordLine(ZedFields())));
  }

  // Which backups thinning removes, for a fixed now (local noon): the newest 20 stay, and the
  // newest of each of the last 30 days (today and the 29 before); the list is newest first.
  void thinning_data() {
    QTest::addColumn<QList<QDateTime>>("made");
    QTest::addColumn<QList<int>>("thinned");
    const QDate today(2026, 3, 15);
    // count backups made on the day daysBack before today, a minute apart, from first down.
    const auto day = [today](int daysBack, int count, QTime first = QTime(11, 59)) {
      QList<QDateTime> made;
      for (int k = 0; k < count; ++k)
        made << QDateTime(today.addDays(-daysBack), first.addSecs(-60 * k));
      return made;
    };
    const auto range = [](int from, int to) {
      QList<int> indexes;
      for (int i = from; i <= to; ++i)
        indexes << i;
      return indexes;
    };
    QList<QDateTime> daily = day(0, 20);
    for (int d = 1; d <= 35; ++d)
      daily << day(d, 1);
    QList<QDateTime> pairs = day(0, 20);
    for (int d = 1; d <= 3; ++d)
      pairs << day(d, 2);

    QTest::newRow("none") << QList<QDateTime>() << QList<int>();
    QTest::newRow("five, months old") << day(100, 5) << QList<int>();
    QTest::newRow("twenty, months old") << day(100, 20) << QList<int>();
    QTest::newRow("twenty-five, months old") << day(100, 25) << range(20, 24);
    QTest::newRow("twenty-five today") << day(0, 25) << range(20, 24);
    QTest::newRow("one a day for 35 days after 20 today") << daily << range(49, 54);
    QTest::newRow("two a day: the older of each goes") << pairs << QList<int>{21, 23, 25};
    QTest::newRow("the only one of day 29 stays, of day 30 goes")
        << day(0, 40) + day(29, 1, QTime(0, 0, 1)) + day(30, 1, QTime(23, 59, 59))
        << range(20, 39) + QList<int>{41};
    QTest::newRow("a day's newest among the first 20 keeps its day")
        << day(0, 10) + day(1, 15) << range(20, 24);
  }
  void thinning() {
    QFETCH(QList<QDateTime>, made);
    QFETCH(QList<int>, thinned);
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
    const std::vector<int> indexes =
        BackupsToThin(std::vector<QDateTime>(made.begin(), made.end()), now);
    QCOMPARE(QList<int>(indexes.begin(), indexes.end()), thinned);
  }

  // Each save keeps the file it replaces as a backup named by the time: a hard link to it (the
  // same inode), no copy; the list is newest first.
  void backupByHardLink() {
    Start(Serialize(BaseLines()));
    static const QRegularExpression name(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3}Z\\.txt$"));
    QList<QByteArray> kept;
    std::vector<ino_t> inodes;
    for (int save = 1; save <= 3; ++save) {
      kept.prepend(ReadBytes(BookFile()));
      const ino_t old = StatOf(BookFile()).st_ino;
      const QDateTime start = QDateTime::currentDateTimeUtc().addMSecs(-1);
      QCOMPARE(s_->AddRecord(Fields({"Carl " + QByteArray::number(save)})).Notice, QString());
      const QDateTime end = QDateTime::currentDateTimeUtc().addMSecs(1);
      const std::vector<TBackup> backups = ListBackups(BookFile());
      QCOMPARE(backups.size(), size_t(save));
      const TBackup &newest = backups.front();
      QCOMPARE(QFileInfo(newest.Path).absolutePath() + QLatin1Char('/'),
               Dir() + QStringLiteral("backups/Test.txt/"));
      QVERIFY2(name.match(QFileInfo(newest.Path).fileName()).hasMatch(), qPrintable(newest.Path));
      QVERIFY(newest.Made >= start && newest.Made <= end);
      QCOMPARE(StatOf(newest.Path).st_ino, old);
      QVERIFY(StatOf(BookFile()).st_ino != old);
      inodes.insert(inodes.begin(), old);
      for (size_t k = 0; k < backups.size(); ++k) {
        QCOMPARE(ReadBytes(backups[k].Path), kept[static_cast<qsizetype>(k)]);
        QCOMPARE(StatOf(backups[k].Path).st_ino, inodes[k]);
        QVERIFY(k == 0 || backups[k - 1].Made > backups[k].Made);
      }
    }
  }

  // A save killed between keeping its backup and its rename leaves that backup linked to the
  // book. The next save neither takes the link for the user's own (writing in place, which
  // would change the backup's bytes and leave a copy of the old ones beside the book) nor keeps
  // the same version twice; with a link of the user's besides, the book is written in place and
  // the backup still holds the old bytes.
  void backupLinkedByCutOffSave() {
    for (const bool userLink : {false, true}) {
      Start(Serialize(BaseLines()));
      const QByteArray before = ReadBytes(BookFile());
      const QString folder = BackupFolder(BookFile());
      QVERIFY(QDir().mkpath(folder));
      const QString cutOff = folder + QStringLiteral("2026-01-02T03-04-05.678Z.txt");
      QVERIFY(MakeHardLink(BookFile(), cutOff));
      const QString mine = Dir() + QStringLiteral("Mine.txt");
      if (userLink)
        QVERIFY(MakeHardLink(BookFile(), mine));
      const ino_t old = StatOf(BookFile()).st_ino;
      const TAnswer added = s_->AddRecord(CarlFields());
      QCOMPARE(added.Error, QString());
      QCOMPARE(added.Notice, QString());
      const QByteArray after = ReadBytes(BookFile());
      QVERIFY(after != before);
      QCOMPARE(StatOf(BookFile()).st_ino == old, userLink);
      const std::vector<TBackup> backups = ListBackups(BookFile());
      QCOMPARE(backups.size(), size_t(1));
      QCOMPARE(backups.front().Path, cutOff);
      QCOMPARE(ReadBytes(cutOff), before);
      if (userLink)
        QCOMPARE(ReadBytes(mine), after);
      QStringList beside = QDir(Dir()).entryList(QDir::Files | QDir::Hidden);
      beside.removeOne(QStringLiteral("Mine.txt"));
      QCOMPARE(beside, QStringList{QStringLiteral("Test.txt")});
      // The step is undone from that backup like any other.
      QCOMPARE(Apply(TChangeWay::cwUndo), TChangeOutcome::coApplied);
      QCOMPARE(ReadBytes(BookFile()), before);
      QFile::remove(mine);
    }
  }

  // The session thins after each save: after 22 saves on one day, the newest 20 are left.
  void savesThinBackups() {
    Start(Serialize(BaseLines()));
    QByteArray last;
    for (int save = 1; save <= 22; ++save) {
      last = ReadBytes(BookFile());
      QCOMPARE(s_->AddRecord(Fields({"Carl " + QByteArray::number(save)})).Error, QString());
    }
    const std::vector<TBackup> backups = ListBackups(BookFile());
    QCOMPARE(backups.size(), size_t(kKeptVersions));
    QCOMPARE(ReadBytes(backups.front().Path), last);
  }

  // Where no hard link can be made (the old file on another file system), the backup is a copy.
  void backupCopiedAcrossFileSystems() {
    QTemporaryDir other(QStringLiteral("/dev/shm/kel-changes-XXXXXX"));
    if (!other.isValid())
      QSKIP("no /dev/shm here");
    Start(Serialize(BaseLines()));
    if (StatOf(other.path()).st_dev == StatOf(dir_->path()).st_dev)
      QSKIP("/dev/shm and the temporary folder are one file system here");
    const QString old = other.filePath(QStringLiteral("Old.txt"));
    const QByteArray bytes = Serialize(BaseLines()) + "old\r\n";
    QVERIFY(WriteBytes(old, bytes));
    TBackupKeeper keeper(BookFile());
    keeper.Keep(TOldFile{old, false});
    QCOMPARE(keeper.Failure, QString());
    QVERIFY(!keeper.Made.isEmpty());
    QCOMPARE(ListBackups(BookFile()).size(), size_t(1));
    QCOMPARE(ListBackups(BookFile()).front().Path, keeper.Made);
    QCOMPARE(ReadBytes(keeper.Made), bytes);
    QCOMPARE(ReadBytes(old), bytes); // the old file itself is left where it is
  }

  // A backup that cannot be made (a file named "backups" where the folder would go) never stops
  // the save, and is said once; the step can still be undone, line by line.
  void backupFailureSaidOnce() {
    Start(Serialize(BaseLines()));
    QVERIFY(WriteBytes(dir_->filePath(QStringLiteral("backups")), "not a folder"));
    const QList<QByteArray> before = FileLines(BookFile());
    const TAnswer first = s_->AddRecord(CarlFields());
    QCOMPARE(first.Error, QString());
    QCOMPARE(first.Notice, QStringLiteral("The book was saved, but no backup of the version it "
                                          "replaced could be kept (Cannot create folder %1).")
                               .arg(Shown(Dir() + QStringLiteral("backups/Test.txt/"))));
    QCOMPARE(FileLines(BookFile()), Expected(QStringLiteral("add"), before));
    const TAnswer second = s_->AddRecord(ZedFields());
    QCOMPARE(second.Error, QString());
    QCOMPARE(second.Notice, QString());
    const QList<QByteArray> saved = FileLines(BookFile());
    QCOMPARE(saved, Changed(Expected(QStringLiteral("add"), before), true, "1z",
                            MakeRecordLine(ZedFields())));
    QCOMPARE(history_.Done.back().BeforeCopy, QString());
    QCOMPARE(Apply(TChangeWay::cwUndo), TChangeOutcome::coApplied);
    QCOMPARE(FileLines(BookFile()), Expected(QStringLiteral("add"), before));
  }

  // "Restore from Backup": the backups newest first with their record counts, the question
  // naming the time and the count, the backup's bytes put back as one undoable step; its undo
  // gives back the book before it byte for byte, and is refused once the book changed since.
  void restoreAndUndo() {
    Start(Serialize(BaseLines()));
    const TAnswer none = s_->RestoreBackup();
    QCOMPARE(none.Notice, QStringLiteral("There is no backup of %1 yet: one is kept each time "
                                         "the book is saved.")
                              .arg(Shown(BookFile())));
    QVERIFY(!none.BackupChoice);
    const QByteArray original = ReadBytes(BookFile());
    QCOMPARE(s_->AddRecord(CarlFields()).Error, QString());
    const QByteArray oneAdded = ReadBytes(BookFile());
    QCOMPARE(s_->AddRecord(ZedFields()).Error, QString());
    const QByteArray beforeRestore = ReadBytes(BookFile());

    const TAnswer listed = s_->RestoreBackup();
    QVERIFY(listed.BackupChoice);
    const QList<TBackupRow> rows = listed.BackupChoice->Backups;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(ReadBytes(rows[0].Path), oneAdded);
    QCOMPARE(ReadBytes(rows[1].Path), original);
    QVERIFY(rows[0].Made > rows[1].Made);
    QCOMPARE(rows[0].Records, qint64(6));
    QCOMPARE(rows[1].Records, qint64(5));

    TYesView view;
    view.Chosen = rows[1].Path;
    FollowAnswer(*s_, listed, view);
    QCOMPARE(view.Errors, QStringList());
    QCOMPARE(view.Asked,
             QStringList(QStringLiteral("Restore from Backup|Put back the book as it was on %1 (5 "
                                        "records)? Undo takes it back.")
                             .arg(ShownTime(rows[1].Made))));
    QCOMPARE(ReadBytes(BookFile()), original);
    QCOMPARE(history_.Done.back().Name, QStringLiteral("Restore ") + ShownTime(rows[1].Made));

    QCOMPARE(Apply(TChangeWay::cwUndo), TChangeOutcome::coApplied);
    QCOMPARE(ReadBytes(BookFile()), beforeRestore);
    QCOMPARE(Apply(TChangeWay::cwRedo), TChangeOutcome::coApplied);
    QCOMPARE(ReadBytes(BookFile()), original);

    // Changed since: the restore's undo has no lines to go by.
    QVERIFY(WriteBytes(BookFile(), original + "3Outside*\r\n"));
    const QMap<QString, QByteArray> files = Snapshot(dir_->path());
    TAnswer said;
    QCOMPARE(Apply(TChangeWay::cwUndo, &said), TChangeOutcome::coRefused);
    QCOMPARE(said.Notice, RefusedNotice(QStringLiteral("undo"), history_.Done.back().Name));
    QCOMPARE(Snapshot(dir_->path()), files);
  }

  // Another copy holds the book's lock: each change answers with "Book in use" and writes
  // nothing, also when asked again; once the lock is free, the question's Yes carries the change
  // out with what was typed.
  void busyBook_data() {
    QTest::addColumn<QString>("command");
    for (const char *command : {"add", "edit", "delete", "import", "undo", "restore"})
      QTest::newRow(command) << QString::fromLatin1(command);
  }
  void busyBook() {
    QFETCH(QString, command);
    Start(Serialize(BaseLines()));
    if (command == QLatin1String("undo"))
      QCOMPARE(RunStep(QStringLiteral("add")).Errors, QStringList());
    if (command == QLatin1String("restore"))
      QCOMPARE(s_->AddRecord(ZedFields()).Error, QString());
    const QByteArray before = ReadBytes(BookFile());
    const QString backup =
        ListBackups(BookFile()).empty() ? QString() : ListBackups(BookFile()).front().Path;
    const size_t changes = history_.Done.size();
    s_->LockWaitMs = 100;

    THeldLock other(BookFile());
    QVERIFY(other.Take());
    const QMap<QString, QByteArray> files = Snapshot(dir_->path());
    TChangeOutcome outcome = TChangeOutcome::coApplied;
    std::function<TAnswer()> undo = [&] {
      return s_->ApplyChange(history_.Done.back(), TChangeWay::cwUndo, outcome, undo);
    };
    TAnswer answer;
    if (command == QLatin1String("add")) {
      answer = s_->AddRecord(CarlFields());
    } else if (command == QLatin1String("edit") || command == QLatin1String("delete")) {
      QVERIFY(Pick(*s_, "Kim Key"));
      const TAnswer asked =
          command == QLatin1String("edit") ? s_->Edit(KeyesFields()) : s_->Delete();
      QVERIFY(asked.Question);
      answer = s_->Proceed(asked.Question->OnYes);
    } else if (command == QLatin1String("import")) {
      answer = ImportVCardStep(*s_, VCardFixture());
    } else if (command == QLatin1String("undo")) {
      answer = undo();
    } else {
      answer = s_->RestoreFrom(backup);
    }
    for (int asked = 1; asked <= 2; ++asked) {
      QCOMPARE(answer.Error, QString());
      QVERIFY(answer.Question);
      QCOMPARE(answer.Question->Caption, QString::fromLatin1(kBookInUse));
      QCOMPARE(answer.Question->Text, QStringLiteral("Another copy of Kelvadore is changing this "
                                                     "book right now. Try again?"));
      QCOMPARE(Snapshot(dir_->path()), files);
      QCOMPARE(history_.Done.size(), changes);
      if (command == QLatin1String("undo"))
        QCOMPARE(outcome, TChangeOutcome::coNotDone);
      if (asked == 1)
        answer = answer.Question->OnYes.Run(QString()); // still held: asked again
    }

    other.Release();
    const TAnswer done = answer.Question->OnYes.Run(QString());
    QCOMPARE(done.Error, QString());
    QVERIFY(!done.Question);
    QCOMPARE(LeftBeside(), QStringList());
    if (command == QLatin1String("undo")) {
      QCOMPARE(outcome, TChangeOutcome::coApplied);
      QCOMPARE(ReadBytes(BookFile()), Serialize(BaseLines()));
    } else if (command == QLatin1String("restore")) {
      QCOMPARE(ReadBytes(BookFile()), ReadBytes(backup));
      QCOMPARE(history_.Done.size(), changes + 1);
    } else {
      QCOMPARE(FileLines(BookFile()), Expected(command, ParseLines(before)));
      QCOMPARE(history_.Done.size(), changes + 1);
    }
  }

  // A lock file left beside the book (by a copy that died, a crash between making and writing
  // it, a backup tool's copy) holds nothing, whatever it says: the change takes it over at
  // once, and it goes when the change is done.
  void leftLockFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    const QByteArray program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    QTest::newRow("a dead copy's") << QByteArray::number(DeadPid()) + '\n' + program + '\n' +
                                          QSysInfo::machineHostName().toUtf8() + "\n\n\n"
                                   << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("another host's") << QByteArray::number(QCoreApplication::applicationPid()) +
                                           '\n' + program + "\nfar-away-host\n\n\n"
                                    << true;
    QTest::newRow("unreadable") << QByteArray("1\n") << false;
  }
  void leftLockFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    Start(Serialize(BaseLines()));
    QVERIFY(WriteBytes(LockFile(), content));
    if (!readable)
      QVERIFY(QFile::setPermissions(LockFile(), QFileDevice::Permissions()));
    const QByteArray before = ReadBytes(BookFile());
    s_->LockWaitMs = 60'000; // a wait would show as a question only after a minute
    const TAnswer answer = s_->AddRecord(CarlFields());
    QCOMPARE(answer.Error, QString());
    QVERIFY(!answer.Question);
    QCOMPARE(FileLines(BookFile()), Expected(QStringLiteral("add"), ParseLines(before)));
    QCOMPARE(LeftBeside(), QStringList());
  }

  // A copy that holds the lock and is killed leaves nothing to wait for: the lock goes with it.
  void lockGoesWithItsCopy() {
    Start(Serialize(BaseLines()));
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
      THeldLock held(BookFile());
      if (!held.Take() || ::write(ready[1], "held\n", 5) != 5)
        std::_Exit(3);
      ::pause();
      std::_Exit(0);
    }
    QVERIFY(child > 0);
    ::close(ready[1]);
    const QByteArray said = ReadLineFrom(ready[0], 10'000);
    ::close(ready[0]);
    if (said != "held") {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      QFAIL("the other copy did not take the lock");
    }
    const QByteArray before = ReadBytes(BookFile());
    s_->LockWaitMs = 100;
    const TAnswer answer = s_->AddRecord(CarlFields());
    QVERIFY(answer.Question);
    QCOMPARE(answer.Question->Caption, QString::fromLatin1(kBookInUse));
    QCOMPARE(ReadBytes(BookFile()), before);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const TAnswer done = answer.Question->OnYes.Run(QString());
    QCOMPARE(done.Error, QString());
    QVERIFY(!done.Question);
    QCOMPARE(FileLines(BookFile()), Expected(QStringLiteral("add"), ParseLines(before)));
  }

  // The lock follows the file, whatever name reaches it: the other copy holds it through one
  // name, this one asks through another, and waits for it.
  void lockFollowsTheFile_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("sessionThroughIt");
    for (const char *way :
         {"the same name", "a symbolic link", "a second hard link", "a linked folder"}) {
      QTest::addRow("other copy through %s", way) << QString::fromLatin1(way) << false;
      QTest::addRow("this copy through %s", way) << QString::fromLatin1(way) << true;
    }
  }
  void lockFollowsTheFile() {
    QFETCH(QString, way);
    QFETCH(bool, sessionThroughIt);
    Start(Serialize(BaseLines()));
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString otherDir = OtherName(way, other);
    QVERIFY(!otherDir.isEmpty());
    if (sessionThroughIt) {
      s_ = std::make_unique<TBookSession>();
      s_->ResetBookPath(otherDir);
      s_->RecordKind = kAddressKind;
    }
    std::optional<TBookLock> held;
    held.emplace(sessionThroughIt ? BookFile() : otherDir + QStringLiteral("Test.txt"));
    QCOMPARE(held->Acquire(0), TLockState::lsHeld);
    const QByteArray before = ReadBytes(BookFile());
    s_->LockWaitMs = 100;
    const TAnswer answer = s_->AddRecord(CarlFields());
    QCOMPARE(answer.Error, QString());
    QVERIFY(answer.Question);
    QCOMPARE(answer.Question->Caption, QString::fromLatin1(kBookInUse));
    QCOMPARE(ReadBytes(BookFile()), before);

    TAnswer done = answer.Question->OnYes.Run(QString());
    QVERIFY(done.Question); // still held
    held.reset();
    done = done.Question->OnYes.Run(QString());
    QCOMPARE(done.Error, QString());
    QVERIFY(!done.Question);
    QCOMPARE(FileLines(BookFile()), Expected(QStringLiteral("add"), ParseLines(before)));
    QCOMPARE(ReadBytes(otherDir + QStringLiteral("Test.txt")), ReadBytes(BookFile()));
  }

  // Two copies of the program, each a process with its own session, make 500 Adds, Edits and
  // Deletes in all on one book at the same time: every record either left is there once, the
  // starting records stay, each record stands in its section, and the markers stand in order.
  // The second copy reaches the book by the same name, through a symbolic link, or through a
  // second hard link.
  void twoCopiesWriteOneBook_data() {
    QTest::addColumn<QString>("way");
    for (const char *way : {"the same name", "a symbolic link", "a second hard link"})
      QTest::newRow(way) << QString::fromLatin1(way);
  }
  void twoCopiesWriteOneBook() {
    QFETCH(QString, way);
    Start(Serialize(BaseLines()));
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString otherDir = OtherName(way, other);
    QVERIFY(!otherDir.isEmpty());
    const int perWriter = 250;
    std::vector<pid_t> writers;
    for (int id = 1; id <= 2; ++id) {
      const QString result = dir_->filePath(QStringLiteral("result%1").arg(id));
      const pid_t child = ::fork();
      if (child == 0) {
        try {
          writer::Run(id == 1 ? Dir() : otherDir, id, perWriter, result);
        } catch (...) {
          writer::Fail("an exception");
        }
        std::_Exit(0);
      }
      QVERIFY(child > 0);
      writers.push_back(child);
    }
    QList<int> exits;
    for (const pid_t child : writers)
      exits << WaitForChild(child, 300'000);
    QCOMPARE(exits, QList<int>({0, 0}));

    QList<QByteArray> expected;
    for (const QByteArray &line : BaseLines()) {
      if (IsRecordLine(line))
        expected << line;
    }
    int busy = 0;
    for (int id = 1; id <= 2; ++id) {
      const QString result = dir_->filePath(QStringLiteral("result%1").arg(id));
      for (const QByteArray &line : FileLines(result)) {
        if (line.startsWith("busy "))
          busy += line.mid(5).toInt();
        else
          expected << line;
      }
      QFile::remove(result);
    }
    qInfo("%d records left; the book was busy %d times", static_cast<int>(expected.size()), busy);

    const QList<QByteArray> lines = FileLines(BookFile());
    QList<QByteArray> markers, records;
    QByteArray section;
    for (const QByteArray &line : lines) {
      if (!IsRecordLine(line)) {
        markers << line;
        section = line;
        continue;
      }
      records << line;
      const QByteArray name = ReadRecordLine(line)[0];
      if (name.contains('w'))
        QCOMPARE(section, SectionKey(kAddressKind, name).Marker);
    }
    QCOMPARE(markers, TemplateLines());
    std::sort(records.begin(), records.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(records, expected);
    // No lock file and no temporary file left.
    QStringList left =
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral("Test.txt"), QStringLiteral("backups")}));
    // Both names still show the one book.
    QCOMPARE(ReadBytes(otherDir + QStringLiteral("Test.txt")), ReadBytes(BookFile()));
  }

  // A second copy on the same book: the status line says once that another copy has it open;
  // the copy that came first says nothing, and once it has ended nobody does.
  void anotherCopySaysOnce() {
    Start(Serialize(BaseLines()));
    QVERIFY(WriteBytes(dir_->filePath(QStringLiteral("Db0.txt")), QByteArray()));
    int toChild[2], fromChild[2];
    QVERIFY(::pipe(toChild) == 0 && ::pipe(fromChild) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      TBookSession first;
      const QByteArray status = first.Start(Dir()).Status.value_or("<none>").toUtf8() + '\n';
      if (::write(fromChild[1], status.constData(), static_cast<size_t>(status.size())) < 0)
        std::_Exit(3);
      char byte = 0;
      while (::read(toChild[0], &byte, 1) > 0) { // until the test closes its end
      }
      std::_Exit(0);
    }
    QVERIFY(child > 0);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    const QByteArray firstStatus = ReadLineFrom(fromChild[0], 20'000);
    ::close(fromChild[0]);

    TBookSession second;
    const QString book = Shown(BookFile());
    const std::optional<QString> started = second.Start(Dir()).Status;
    const std::optional<QString> opened = second.Open(Dir()).Status;
    const std::optional<QString> scratch =
        second.OpenBook(Dir() + QStringLiteral("Db0.txt")).Status;
    const std::optional<QString> back = second.OpenBook(BookFile()).Status;
    ::close(toChild[1]);
    QCOMPARE(WaitForChild(child, 20'000), 0);

    QCOMPARE(QString::fromUtf8(firstStatus), book);
    QCOMPARE(started.value_or("<none>"), book + QLatin1String(kSharedWord));
    QCOMPARE(opened.value_or("<none>"), book);
    QCOMPARE(scratch.value_or("<none>"), Shown(Dir() + QStringLiteral("Db0.txt")));
    QCOMPARE(back.value_or("<none>"), book);
    TBookSession third; // in this process, as the second copy is: it does not count
    QCOMPARE(third.Start(Dir()).Status.value_or("<none>"), book);
  }

  // A book file with a second hard link stays one file under both names through Add, Edit,
  // Delete and an undo.
  void hardLinkedBookStaysOneFile() {
    Start(Serialize(BaseLines()));
    const QString linked = dir_->filePath(QStringLiteral("Linked.txt"));
    QVERIFY(::link(QFile::encodeName(BookFile()).constData(),
                   QFile::encodeName(linked).constData()) == 0);
    QList<QByteArray> expected = BaseLines();
    QByteArray beforeLast;
    for (const QString step : {"add", "edit", "delete", "undo"}) {
      if (step == QLatin1String("undo")) {
        QCOMPARE(Apply(TChangeWay::cwUndo), TChangeOutcome::coApplied);
        expected = ParseLines(beforeLast);
      } else {
        beforeLast = ReadBytes(BookFile());
        const QByteArray name = step == QLatin1String("delete") ? "Adam Ross" : "Kim Key";
        QCOMPARE(RunStep(step, name).Errors, QStringList());
        expected = step == QLatin1String("delete") ? Changed(expected, false, Adam(), {})
                                                   : Expected(step, expected);
      }
      const QByteArray context = step.toUtf8();
      QCOMPARE(FileLines(BookFile()), expected);
      QVERIFY2(StatOf(BookFile()).st_ino == StatOf(linked).st_ino,
               "after " + context + ": the names are two files");
      QCOMPARE(StatOf(BookFile()).st_nlink, nlink_t(2));
      QCOMPARE(ReadBytes(linked), ReadBytes(BookFile()));
    }
  }
};

QTEST_GUILESS_MAIN(TstBookChanges)
#include "tst_book_changes.moc"
