// Benchmark of Find against the plain pass over the book's bytes it is built to approach.
//
// 1. On a book of 1 000 000 records, side by side in one run: one memchr pass over the book
//    file's bytes (for a byte the file does not hold), and the session's Find for queries that
//    match nothing, the book loaded once as the session keeps it; medians and their ratios.
//    Then the peak resident memory of a load and a find in a fresh process, against the file.
// 2. On a book of 100 000 records, the main window offscreen with the find bar open: queries
//    typed key by key into it; the time from each key press until the panel shows the result
//    (the find runs inside the key's handling), median and worst.

#include "bench/bench_support.h"
#include "book/book_session.h"
#include "organizer/main_window.h"
#include "tests/support/children.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

using namespace kel::bench;
using namespace kel::test;

namespace {

constexpr char kMissing = '\x01'; // a byte no generated book holds

// Queries that match no record of a generated book: rare letters, common letters, a script
// the book does not hold, and a number (its first digit stands in every phone).
const char *const kNoMatch[] = {"Wojciechowski", "Tessa Reed", "Иван", "8005550147"};

QString Query(const char *utf8) { return QString::fromUtf8(utf8); }

void WriteBook(const QString &path, int records) {
  kel::TRecordBook book;
  book.SetLines(MakeBook(records, 1200u + static_cast<unsigned>(records)));
  book.SaveBook(path);
}

// --peak FILE QUERY: a load and a find in this fresh process; prints VmHWM in KiB ("-" for no
// find: the process alone).
int Peak(const QString &path, const char *query) {
  if (std::strcmp(query, "-") != 0) {
    kel::TBookSession session;
    session.BookPath = path;
    session.RecordKind = kel::kAddressKind;
    const kel::TAnswer answer = session.Find(Query(query));
    if (!answer.Error.isEmpty() || !answer.Rows || !answer.Rows->isEmpty())
      Fail("the find in the peak run went wrong");
  }
  PrintPeakKiB();
  return 0;
}

double PeakMiB(const QString &program, const QString &path, const char *query) {
  QProcess child;
  child.start(program, {QStringLiteral("--peak"), path, QString::fromUtf8(query)});
  if (!child.waitForFinished(600000) || child.exitCode() != 0)
    Fail("the peak memory run failed");
  return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

void ScanAgainstMemchr(const QString &program, const QString &dir) {
  const QString path = dir + QStringLiteral("/million.txt");
  WriteBook(path, 1000000);
  const QByteArray bytes = ReadAll(path);
  if (std::memchr(bytes.constData(), kMissing, static_cast<std::size_t>(bytes.size())))
    Fail("the book holds the byte memchr looks for");
  kel::TBookSession session;
  session.BookPath = path;
  session.RecordKind = kel::kAddressKind;
  session.Find(QStringLiteral("load")); // loads the book; later finds find it unchanged

  std::printf("1 000 000 records, %.1f MiB: find that matches nothing against one memchr pass "
              "(median of 15, ms)\n",
              static_cast<double>(bytes.size()) / (1024.0 * 1024.0));
  std::printf("%-16s %9s %9s %7s\n", "query", "memchr", "find", "ratio");
  for (const char *query : kNoMatch) {
    std::vector<double> pass, find;
    volatile const void *sink = nullptr;
    RunInterleaved(15, {[&] {
                          pass.push_back(Time([&] {
                            sink = std::memchr(bytes.constData(), kMissing,
                                               static_cast<std::size_t>(bytes.size()));
                          }));
                        },
                        [&] {
                          find.push_back(Time([&] {
                            const kel::TAnswer answer = session.Find(Query(query));
                            if (!answer.Rows || !answer.Rows->isEmpty())
                              Fail("a query meant to match nothing matched");
                          }));
                        }});
    (void)sink;
    std::printf("%-16s %9.2f %9.2f %7.2f\n", query, Median(pass), Median(find),
                Median(find) / Median(pass));
    std::fflush(stdout);
  }
  const double file = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  const double idle = PeakMiB(program, path, "-");
  std::printf("\nPeak resident memory in a fresh process (MiB): file %.1f, process alone %.1f\n",
              file, idle);
  for (const char *query : {kNoMatch[0], kNoMatch[2]}) {
    const double peak = PeakMiB(program, path, query);
    std::printf("  load + find %-14s %7.1f  ratio to file %.2f\n", query, peak, peak / file);
  }
  std::printf("Targets: find <= 1.5 x memchr (rare-letter and other-script queries); peak <= "
              "1.5 x file\n\n");
}

void Keypresses(const QString &dir) {
  kel::MessageSeam::Enable();
  WriteBook(dir + QStringLiteral("/Test.txt"), 100000);
  kel::TForm3 form(dir);
  form.show();
  QAction *find = Child<QAction>(form, "Find1");
  QLineEdit *edit = Child<QLineEdit>(form, "FindEdit1");
  QWidget *firstRow = Child<QWidget>(form, "Image4");
  find->trigger();
  std::printf("100 000 records: a key typed into the find bar until the panel shows the result "
              "(ms)\n");
  std::printf("%-16s %6s %9s %9s %s\n", "typed", "keys", "median", "worst", "rows shown after");
  std::vector<double> all;
  for (const char *typed :
       {"schmidt", "kingsport", "wojciechowski", "anna.novak@", "555 01", "Иван", "dvořák"}) {
    edit->clear();
    std::vector<double> times;
    for (const QChar c : Query(typed)) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      times.push_back(Time([&] { QApplication::sendEvent(edit, &press); }));
      QApplication::sendEvent(edit, &release);
    }
    if (edit->text() != Query(typed) || !kel::MessageSeam::Errors().isEmpty())
      Fail("the typing did not reach the find bar");
    all.insert(all.end(), times.begin(), times.end());
    std::printf("%-16s %6zu %9.2f %9.2f %s\n", typed, times.size(), Median(times),
                *std::max_element(times.begin(), times.end()),
                firstRow->isVisible() ? "yes" : "none");
  }
  std::printf("all keys: median %.2f ms, worst %.2f ms; target: median <= 16 ms\n", Median(all),
              *std::max_element(all.begin(), all.end()));
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_find";
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
    return Peak(QString::fromLocal8Bit(argv[2]), argv[3]);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  ScanAgainstMemchr(QCoreApplication::applicationFilePath(), dir.path());
  Keypresses(dir.path());
  return 0;
}
