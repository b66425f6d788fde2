// Benchmark of the dated notes on a book of 1 000 000 records of which 100 000 are dated notes.
//
// 1. Load: the record book's LoadBook, which reads the file and then finds the dated notes in
//    one pass over the bytes read (on a thread of its own for a large book, so the load returns
//    after the read), side by side with the load as it stood before the notes were found (the
//    same read of the file into the same reused memory, nothing looked at; "+ count" adds the
//    count of the lines that the old book made on first use and the new pass makes on the way).
//    "notes ready" is the load and the wait for the notes, as the window's first paint of the
//    marks asks for them. Medians of interleaved runs and their ratios.
// 2. Peak resident memory of each load in a fresh process, and their ratio.
// 3. The calendar's marks for a month (the counts of its days, the session's check that the
//    book file is unchanged included), the coming notes' first page and a page of a day's
//    notes through the session, and a month step of the main window's calendar with and
//    without notes (offscreen, the repaint included).
//
// Targets: load and peak within 1.05 x the old load; marks for a month <= 2 ms; the coming
// notes <= 20 ms; a month step costs no more than without notes.
//
// bench_notes [--runs N]

#include "bench/bench_support.h"
#include "book/book_session.h"
#include "book/file_bytes.h"
#include "book/line_scan.h"
#include "organizer/ccalendar.h"
#include "organizer/main_window.h"
#include "tests/support/children.h"
#include "ui/messages.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>

using namespace kel::bench;
using namespace kel::test;

namespace {

constexpr int kRecords = 1000000;
constexpr int kDatedNotes = 100000;

// A dated note titled by letter: a day in 2025 to 2028, at a time, or a day note (one in eight).
QByteArray DatedNote(TRecordMaker &maker, char letter) {
  const QDate day = QDate(2025, 1, 1).addDays(maker.Below(4 * 365));
  kel::TRecordFields f;
  f[0] = QByteArray(1, static_cast<char>(letter - 'a' + 'A')) + " note " +
         QByteArray::number(maker.Below(1000));
  f[1] = day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
  f[2] = maker.Below(8) == 0 ? QByteArray("00:00")
                             : QByteArray::number(maker.Below(24)).rightJustified(2, '0') + ":" +
                                   QByteArray::number(maker.Below(60)).rightJustified(2, '0');
  f[3] = "call about the order before noon";
  f[4] = "bring the papers";
  return kel::MakeRecordLine(f);
}

// The book: address entries and dated notes spread over the template's sections as Add files
// them (the letter i in front of the first section).
void WriteBook(const QString &path) {
  TRecordMaker maker(31);
  const QList<QByteArray> markers = kel::TemplateLines();
  std::vector<QList<QByteArray>> sections(static_cast<std::size_t>(markers.size()));
  QList<QByteArray> front;
  for (int r = 0; r < kRecords; ++r) {
    const char letter = static_cast<char>('a' + maker.Below(26));
    const bool note = r % (kRecords / kDatedNotes) == 0;
    const QByteArray line = note ? DatedNote(maker, letter) : maker.Address(letter);
    const kel::TSectionKey key =
        kel::SectionKey(note ? kel::kNoteKind : kel::kAddressKind, QByteArray(1, letter));
    const qsizetype marker =
        key.Place == kel::TFilingPlace::fpSection ? markers.indexOf(key.Marker) : -1;
    (marker < 0 ? front : sections[static_cast<std::size_t>(marker)]).append(line);
  }
  QList<QByteArray> lines = front;
  for (qsizetype m = 0; m < markers.size(); ++m) {
    lines.append(markers[m]);
    lines.append(sections[static_cast<std::size_t>(m)]);
  }
  kel::TRecordBook book;
  book.SetLines(lines);
  book.SaveBook(path);
}

// The load as it stood before: the file read into the book's reused memory, nothing more.
void OldLoad(kel::TFileBytes &bytes, const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    Fail("cannot open the book");
  bool ok = bytes.Prepare(std::max<qsizetype>(file.size(), 0) + 1);
  while (ok) {
    if (bytes.Room() == 0 && !bytes.Grow())
      Fail("no memory");
    const qint64 n = file.read(bytes.Tail(), bytes.Room());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.Added(n);
  }
  if (!ok)
    Fail("cannot read the book");
}

qsizetype OldCount(const kel::TFileBytes &bytes) {
  return kel::scan::CountLines(bytes.Data(), bytes.Data() + bytes.Size());
}

// --peak old|new FILE: one load in this fresh process; prints VmHWM in KiB.
int Peak(const char *which, const QString &path) {
  if (std::strcmp(which, "old") == 0) {
    kel::TFileBytes bytes;
    OldLoad(bytes, path);
    if (OldCount(bytes) <= kRecords)
      Fail("the old load read too few lines");
  } else {
    kel::TRecordBook book;
    book.LoadBook(path);
    if (book.DatedNotes().Count() != kDatedNotes)
      Fail("the load found the wrong number of dated notes");
  }
  PrintPeakKiB();
  return 0;
}

double PeakMiB(const char *which, const QString &path) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--peak"), QString::fromLatin1(which), path});
  if (!child.waitForFinished(600000) || child.exitCode() != 0)
    Fail("the peak memory run failed");
  return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

// The calendar's marks for each month of 2026 through the session (the check that the book file
// is unchanged included), each the median of runs; the notes of a day and the coming notes.
void SessionFigures(const QString &path, int runs) {
  kel::TBookSession session;
  session.BookPath = path;
  session.RefreshDatedNotes(); // loads the book, as the window's start does
  std::vector<double> marks, coming, comingNext, day;
  int marked = 0;
  for (int run = 0; run < runs; ++run) {
    for (int month = 1; month <= 12; ++month) {
      marks.push_back(Time([&] {
        session.RefreshDatedNotes();
        const QDate first(2026, month, 1);
        for (int d = 0; d < first.daysInMonth(); ++d)
          marked += session.DatedNotes().CountOn(first.addDays(d)) > 0 ? 1 : 0;
      }));
    }
    kel::TAnswer answer;
    coming.push_back(Time([&] { answer = session.ListComingNotes(QDate(2026, 6, 1)); }));
    if (!answer.Rows || answer.Rows->size() != kel::kPanelRows)
      Fail("the coming notes did not fill the panel");
    comingNext.push_back(Time([&] { answer = session.NextNotes(); }));
    day.push_back(Time([&] { answer = session.ListDayNotes(QDate(2027, 3, 14)); }));
    if (!answer.Rows || answer.Rows->isEmpty())
      Fail("the day list is empty");
  }
  if (marked < runs * 300)
    Fail("too few marked days");
  std::printf("\nThrough the session, the book loaded (median ms)\n");
  std::printf("%-34s %8.3f   target <= 2\n", "marks for a month", Median(marks));
  std::printf("%-34s %8.3f   target <= 20\n", "coming notes, first twelve", Median(coming));
  std::printf("%-34s %8.3f\n", "coming notes, F3 the next twelve", Median(comingNext));
  std::printf("%-34s %8.3f\n", "a day's notes", Median(day));
}

// A month step of the main window's calendar (offscreen, the month drawn again at once), with
// the marks and with the counter taken away as the calendar was before.
void MonthStep(const QString &dir, int runs) {
  kel::MessageSeam::Enable();
  kel::TForm3 form(dir);
  form.show();
  auto *calendar = Child<kel::TCCalendar>(form, "CCalendar1");
  auto *monthOn = Child<QPushButton>(form, "Button2");
  auto *monthBack = Child<QPushButton>(form, "Button3");
  const auto steps = [&] {
    return Time([&] {
             for (int k = 0; k < 12; ++k) {
               (k < 6 ? monthOn : monthBack)->click();
               if (calendar->grab().isNull()) // the month drawn, as the screen draws it
                 Fail("the calendar drew nothing");
             }
           }) /
           12.0;
  };
  std::vector<double> marked, plain;
  const kel::TCCalendar::TNoteCounter counter = [&form](const QDate &day) {
    return form.Session().DatedNotes().CountOn(day);
  };
  for (int run = 0; run < runs; ++run) {
    calendar->SetNoteCounter(counter);
    marked.push_back(steps());
    calendar->SetNoteCounter({});
    plain.push_back(steps());
  }
  if (!kel::MessageSeam::Errors().isEmpty())
    Fail("the window showed an error");
  std::printf("\nA month step of the calendar, drawn (median ms)\n");
  std::printf("%-34s %8.3f\n%-34s %8.3f   ratio %.2f\n", "without marks", Median(plain),
              "with the marks", Median(marked), Median(marked) / Median(plain));
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_notes";
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
    return Peak(argv[2], QString::fromLocal8Bit(argv[3]));
  QApplication app(argc, argv);
  int runs = 21;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[i + 1]));
  }
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  const QString path = dir.filePath(QStringLiteral("Test.txt"));
  WriteBook(path);
  const double fileMiB = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);

  kel::TFileBytes oldBytes;
  kel::TRecordBook book; // lives through the runs, as the window's book does
  std::vector<double> oldLoad, oldCounted, newLoad, newReady;
  qsizetype lines = 0;
  RunInterleaved(runs, {[&] { oldLoad.push_back(Time([&] { OldLoad(oldBytes, path); })); },
                        [&] {
                          oldCounted.push_back(Time([&] {
                            OldLoad(oldBytes, path);
                            lines = OldCount(oldBytes);
                          }));
                        },
                        [&] {
                          newLoad.push_back(Time([&] { book.LoadBook(path); }));
                          book.DatedNotes(); // the pass ends before the next run
                        },
                        [&] {
                          newReady.push_back(Time([&] {
                            book.LoadBook(path);
                            book.DatedNotes();
                          }));
                        }});
  if (book.DatedNotes().Count() != kDatedNotes || book.Count() != lines)
    Fail("the load found the wrong dated notes or lines");
  oldBytes.Release();
  book.Clear();

  std::printf("%d records, %d dated notes, %.1f MiB; median of %d interleaved runs (ms)\n\n",
              kRecords, kDatedNotes, fileMiB, runs);
  std::printf("%-34s %8.2f\n", "old load (read only)", Median(oldLoad));
  std::printf("%-34s %8.2f\n", "old load + count of the lines", Median(oldCounted));
  std::printf("%-34s %8.2f   ratio %.3f (to + count %.3f)\n", "load with the dated notes",
              Median(newLoad), Median(newLoad) / Median(oldLoad),
              Median(newLoad) / Median(oldCounted));
  std::printf("%-34s %8.2f   ratio %.3f (to + count %.3f)\n", "load, dated notes ready",
              Median(newReady), Median(newReady) / Median(oldLoad),
              Median(newReady) / Median(oldCounted));
  const double oldPeak = PeakMiB("old", path);
  const double newPeak = PeakMiB("new", path);
  std::printf("\nPeak resident memory of one load in a fresh process (MiB)\n");
  std::printf("%-34s %8.1f\n%-34s %8.1f   ratio %.3f\n", "old load", oldPeak,
              "load with the dated notes", newPeak, newPeak / oldPeak);
  SessionFigures(path, runs);
  MonthStep(dir.path(), runs);
  std::printf("\nTargets: load and peak <= 1.05 x the old load; marks for a month <= 2 ms; the "
              "coming notes <= 20 ms; a month step no dearer with the marks\n");
  return 0;
}
