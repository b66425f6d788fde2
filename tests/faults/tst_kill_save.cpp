// A writer killed at random moments: a child process (forked from the test) adds, deletes,
// edits records, undoes its last change and puts backups back of a book of a few MB in a loop
// through the book session, saying before each save which content the book is to have and after it
// that the save is done; the test kills it with SIGKILL, mostly in the middle of a save, and checks
// that the book is then exactly the content before or after the command in flight, never a mix, and
// that no temporary file is left beside it.

#include "book/backups.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "tests/support/book_maker.h"
#include "tests/support/files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

using namespace kel;
using namespace kel::test;

namespace {

QByteArray Hash(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// A line to the test, written at once: a pipe takes a short write whole, so the test reads
// whole lines also after a kill.
void Say(int fd, const QByteArray &line) {
  const QByteArray out = line + '\n';
  if (::write(fd, out.constData(), static_cast<size_t>(out.size())) != out.size())
    std::_Exit(4);
}

// Where each line of a book as SaveBook writes it (every line ends in CR LF) begins; the
// book's size closes the list.
std::vector<qsizetype> LineStarts(const QByteArray &bytes) {
  std::vector<qsizetype> starts{0};
  for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1))
    starts.push_back(at + 1);
  if (starts.back() != bytes.size())
    starts.push_back(bytes.size());
  return starts;
}

// The index of the first line that is key, A-Z and a-z alike; -1 when there is none.
int MarkerIndex(const QByteArray &bytes, const std::vector<qsizetype> &starts,
                const QByteArray &key) {
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const QByteArrayView line(bytes.constData() + starts[i], starts[i + 1] - starts[i] - 2);
    if (line.compare(key, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// The book with line filed as the first record after the marker key (in front of all lines
// when there is no such marker), worked out on the bytes.
QByteArray Filed(QByteArray bytes, const QByteArray &key, const QByteArray &line) {
  const std::vector<qsizetype> starts = LineStarts(bytes);
  const int marker = MarkerIndex(bytes, starts, key);
  return bytes.insert(starts[static_cast<size_t>(marker + 1)], line + "\r\n");
}
QByteArray Removed(QByteArray bytes, int index) {
  const std::vector<qsizetype> starts = LineStarts(bytes);
  const size_t i = static_cast<size_t>(index);
  return bytes.remove(starts[i], starts[i + 1] - starts[i]);
}

// The writer: commands on the book in a loop until it is killed. Before each save it says
// "B <n> <hash of the content the save is to write>", after it "E <n> <microseconds the
// command's save took>"; "X <n>" when the command said something or the file's size is not
// the one worked out (and it stops).
// The writer's undo history: the last change, and the book before it.
struct TLastChange : TChangeLog {
  void Record(TBookChange change) override { Last = std::move(change), Undoable = true; }
  void Reset() override { Undoable = false; }
  TBookChange Last;
  bool Undoable = false;
};

[[noreturn]] void RunWriter(const QString &dir, quint32 seed, int fd) {
  TBookSession session;
  TLastChange history;
  session.History = &history;
  session.ResetBookPath(dir + QLatin1Char('/'));
  test::TRecordMaker maker(seed);
  QRandomGenerator random(seed);
  QByteArray beforeLast; // the book before the last change
  Say(fd, "R");
  for (int n = 0;; ++n) {
    const QByteArray before = ReadBytes(session.BookPath);
    const char letter = static_cast<char>('a' + random.bounded(26));
    const bool note = random.bounded(3) == 0;
    const QByteArray kind = note ? kNoteKind : kAddressKind;
    const QByteArray line = note ? maker.Note(letter) : maker.Address(letter);
    const TRecordFields fields = ReadRecordLine(line);
    const QByteArray key = SectionKey(kind, fields[0]).Marker;
    session.RecordKind = kind;
    // 0, 1 Add; 2 Delete; 3 Edit; 4 undo of the last change; 5 restore of a backup
    int command = static_cast<int>(random.bounded(6));
    std::optional<TQuestion> asked;
    if (command == 2 || command == 3) {
      // Pick a record of the letter's section as the user would: search, then click a row;
      // Delete or Edit then asks its question, whose Yes the save below carries out.
      session.Search(QByteArray(1, letter));
      int filled = 0;
      while (filled < kPanelRows && session.PanelRows[static_cast<size_t>(filled)].Filled)
        ++filled;
      if (filled > 0 && session.PickRow(1 + static_cast<int>(random.bounded(filled))).Record)
        asked = (command == 2 ? session.Delete() : session.Edit(fields)).Question;
      if (!asked)
        command = 0;
    }
    const std::vector<TBackup> backups = ListBackups(session.BookPath);
    if ((command == 4 && !history.Undoable) || (command == 5 && backups.size() < 2))
      command = 0;
    // The content the command is to leave, worked out on the file's bytes.
    QByteArray after = before;
    if (command == 2 || command == 3)
      after = Removed(before, session.SelectedLine);
    if (command <= 1 || command == 3)
      after = Filed(after, key, line);
    if (command == 4)
      after = beforeLast;
    if (command == 5)
      after = ReadBytes(backups[1].Path);
    Say(fd, "B " + QByteArray::number(n) + ' ' + Hash(after));
    QElapsedTimer timer;
    timer.start();
    TAnswer answer;
    TChangeOutcome outcome = TChangeOutcome::coApplied;
    if (command == 4)
      answer = session.ApplyChange(history.Last, TChangeWay::cwUndo, outcome, {});
    else if (command == 5)
      answer = session.RestoreFrom(backups[1].Path);
    else
      answer = asked ? session.Proceed(asked->OnYes) : session.AddRecord(fields);
    const qint64 took = timer.nsecsElapsed() / 1000;
    if (!answer.Notice.isEmpty() || !answer.Error.isEmpty() ||
        outcome != TChangeOutcome::coApplied ||
        QFileInfo(session.BookPath).size() != after.size()) {
      Say(fd, "X " + QByteArray::number(n));
      std::_Exit(3);
    }
    // An undone change is not undone twice; the undo itself is no step.
    history.Undoable = command != 4;
    beforeLast = before;
    Say(fd, "E " + QByteArray::number(n) + ' ' + QByteArray::number(took));
  }
}

// What the writer said before it was killed.
struct TWriterLog {
  int Begun = 0, Ended = 0;
  QByteArray DoneHash;    // the content of the last save that ended
  QByteArray PendingHash; // the content of the save in flight when it was killed, if any
  QList<qint64> SaveMicros;
  QByteArray Failure; // an "X" line or anything the test does not understand
};

TWriterLog ReadLog(const QByteArray &output) {
  TWriterLog log;
  for (const QByteArray &line : output.split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (line.isEmpty() || line == "R")
      continue;
    if (words.size() == 3 && words[0] == "B") {
      ++log.Begun;
      log.PendingHash = words[2];
    } else if (words.size() == 3 && words[0] == "E") {
      ++log.Ended;
      log.DoneHash = log.PendingHash;
      log.PendingHash.clear();
      log.SaveMicros.append(words[2].toLongLong());
    } else {
      log.Failure = line;
    }
  }
  return log;
}

// The name the checked writer gives its temporary file once it is written, before renaming it
// over the book: the book's name, a dot and six letters or digits.
bool IsSaveFileTemporary(const QString &name, const QString &book) {
  static const QRegularExpression pattern(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
  const QRegularExpressionMatch match = pattern.match(name);
  return match.hasMatch() && match.captured(1) == book;
}

// The test's end of the pipe the writer talks through.
struct TWriterPipe {
  TWriterPipe() = default;
  TWriterPipe(const TWriterPipe &) = delete;
  TWriterPipe &operator=(const TWriterPipe &) = delete;
  ~TWriterPipe() {
    if (Fd >= 0)
      ::close(Fd);
  }
  // Waits up to ms for what the writer says next; false at the pipe's end or after ms.
  bool Read(int ms) {
    pollfd wait{Fd, POLLIN, 0};
    if (::poll(&wait, 1, ms) <= 0)
      return false;
    char buffer[4096];
    const ssize_t n = ::read(Fd, buffer, sizeof buffer);
    if (n <= 0)
      return false;
    Output.append(buffer, n);
    return true;
  }
  int Fd = -1;
  QByteArray Output;
};

// A forked writer, killed and waited for when it goes out of scope at the latest.
class TWriterProcess {
public:
  TWriterProcess(const QString &dir, quint32 seed) {
    int ends[2];
    if (::pipe(ends) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      try {
        RunWriter(dir, seed, ends[1]);
      } catch (const std::exception &error) {
        Say(ends[1], QByteArray("X ") + error.what());
      }
      std::_Exit(3);
    }
    ::close(ends[1]);
    pipe_.Fd = ends[0];
  }
  ~TWriterProcess() { Kill(); }
  bool Started() const { return pid_ > 0 && pipe_.Fd >= 0; }
  void Kill() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  TWriterPipe &Pipe() { return pipe_; }

private:
  pid_t pid_ = -1;
  TWriterPipe pipe_;
};

} // namespace

class TestKillSave : public QObject {
  Q_OBJECT

private slots:
  void killedWriterLeavesOldOrNewBook() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("Test.txt"));
    {
      QFile file(book);
      QVERIFY(file.open(QIODevice::WriteOnly));
      const QByteArray bytes = Serialize(test::MakeBook(20000, 11));
      QVERIFY(bytes.size() > 2'000'000);
      QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray current = Hash(ReadBytes(book));

    QRandomGenerator random(20240611);
    QElapsedTimer clock;
    clock.start();
    qint64 saveMicros = 0; // how long a save takes, as the writers say
    int kills = 0, midSave = 0, saved = 0, renameWindow = 0;
    while (kills < 100) {
      // The writer, forked: it starts at once, with nothing to load but the book.
      TWriterProcess writer(dir.path(), random.generate());
      QVERIFY(writer.Started());
      TWriterPipe &pipe = writer.Pipe();
      // Wait for the start of the writer's first save, then let it run for up to twice as long
      // as a save takes: the kill comes in the middle of the save, or after it. The first
      // writer runs two whole saves first, to tell how long a save takes here.
      const auto due = [&pipe, first = kills == 0] {
        const TWriterLog log = ReadLog(pipe.Output);
        return !log.Failure.isEmpty() || (first ? log.Ended >= 2 : log.Begun > 0);
      };
      while (!due())
        QVERIFY2(pipe.Read(20'000), "the writer said nothing");
      if (kills == 0)
        saveMicros = ReadLog(pipe.Output).SaveMicros.constLast();
      QThread::usleep(static_cast<unsigned long>(random.bounded(saveMicros * 2 + 1)));
      writer.Kill();
      while (pipe.Read(20'000)) {
      }
      const QByteArray output = pipe.Output;
      ++kills;

      const TWriterLog log = ReadLog(output);
      QVERIFY2(log.Failure.isEmpty(), "writer: " + log.Failure);
      const QByteArray done = log.Ended > 0 ? log.DoneHash : current;
      const QByteArray now = Hash(ReadBytes(book));
      const bool isDone = now == done;
      const bool isPending = !log.PendingHash.isEmpty() && now == log.PendingHash;
      QVERIFY2(isDone || isPending,
               qPrintable(QStringLiteral("kill %1: the book is torn (neither the content before "
                                         "nor after the save in flight)")
                              .arg(kills)));
      midSave += !log.PendingHash.isEmpty() && isDone ? 1 : 0;
      saved += log.Ended > 0 || isPending ? 1 : 0;
      for (qint64 micros : log.SaveMicros)
        saveMicros = (saveMicros * 7 + micros) / 8;

      // Nothing beside the book, unless the kill came between the writer naming its finished
      // temporary file and renaming it over the book: that file is then the whole new book.
      QStringList others =
          QDir(dir.path())
              .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
      others.removeOne(QStringLiteral("Test.txt"));
      // The backups, and the lock of the killed writer, which the next one takes over.
      others.removeOne(QStringLiteral("backups"));
      // A killed writer's lock, and the locks of a stale lock's removal that a kill cut short:
      // the next writer takes them over.
      static const QRegularExpression lockName(QStringLiteral("^Test\\.txt\\.lock(\\.rmlock)*$"));
      others.removeIf([](const QString &name) { return lockName.match(name).hasMatch(); });
      for (const QString &name : others) {
        const QString path = dir.filePath(name);
        QVERIFY2(IsSaveFileTemporary(name, QStringLiteral("Test.txt")) && isDone &&
                     !log.PendingHash.isEmpty() && Hash(ReadBytes(path)) == log.PendingHash,
                 qPrintable(QStringLiteral("kill %1 left %2 behind").arg(kills).arg(name)));
        ++renameWindow;
        QVERIFY(QFile::remove(path));
      }
      current = now;
    }
    qInfo("%d kills in %lld ms: %d in the middle of a save, %d after a save went through, %d "
          "between naming the temporary file and the rename; a save takes about %lld ms",
          kills, clock.elapsed(), midSave, saved, renameWindow, saveMicros / 1000);
    // The kills must have met saves both unfinished and finished, or nothing was tried.
    QVERIFY2(midSave > 0, "no kill came in the middle of a save");
    QVERIFY2(saved > 0, "no save went through before a kill");
  }
};

QTEST_GUILESS_MAIN(TestKillSave)

#include "tst_kill_save.moc"
