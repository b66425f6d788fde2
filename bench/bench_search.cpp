// Benchmark of the record workflow as the main window runs it, against the plain file I/O it
// stands on.
//
// For books of 10 000, 100 000 and 1 000 000 records it times, side by side in one run:
//   read      QFile::readAll of the book file;
//   baseline  the same read, then a QSaveFile write of the same bytes;
//   search    the "Search" button: load, find the marker, walk the whole section (a few hundred
//             to a few thousand records), fill the twelve panel rows with the automatic pick of
//             the typed name; nothing is written;
//   next      the "Next  >" button: the same walk from the line after the first shown record;
//             then a click on row 1 picks the first record of the section;
//   edit      the "Edit" button on a picked record: test the pick, ask, load, test it again,
//             remove the line, file the edited record, write the book (one change cycle).
// Each is repeated, the runs interleaved, and the median is printed with its ratio: search and
// next to the read, edit to the baseline.

#include "bench/bench_support.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "organizer/main_window.h"
#include "tests/support/children.h"
#include "ui/messages.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using kel::TRecordBook;
using kel::test::Child;
using namespace kel::bench;
using namespace kel::test;

namespace {

// Runs of each operation per book size; the fsync of every atomic write makes single runs
// noisy, so small books (cheap runs) get more of them.
int RepeatsFor(int records) { return records >= 1000000 ? 7 : records >= 100000 ? 15 : 21; }

// A left click on a control, pressed and released at its middle.
void ClickAt(QWidget *control) {
  const QPointF at = QRectF(control->rect()).center();
  const QPointF global = control->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, {}, {});
  QApplication::sendEvent(control, &press);
  QApplication::sendEvent(control, &release);
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_search";
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  kel::MessageSeam::Enable();
  kel::TForm3 form(dir.path());
  QTableWidget *grid = Child<QTableWidget>(form, "StringGrid1");
  QPushButton *searchButton = Child<QPushButton>(form, "Button7");
  QPushButton *nextButton = Child<QPushButton>(form, "Button10");
  QPushButton *editButton = Child<QPushButton>(form, "Button13");
  QWidget *firstRow = Child<QWidget>(form, "Image4");
  QLabel *lastRowName = Child<QLabel>(form, "Label15");
  // The name typed into row 0 of the editor.
  const auto typeName = [grid](const QByteArray &name) {
    grid->item(0, 1)->setText(QString::fromLatin1(name));
  };
  const kel::TBookSession &session = form.Session();
  const QString path = session.BookPath;

  std::printf("Record workflow through the main window, median of 7 to 21 interleaved runs each"
              " (ms)\n");
  std::printf("read = QFile::readAll; baseline = read + QSaveFile write of the same bytes\n");
  std::printf("search and next: ratio to read; edit: ratio to baseline\n\n");
  std::printf("%8s %9s %8s | %8s %9s | %9s %6s | %9s %6s | %9s %6s\n", "records", "file KB",
              "section", "read", "baseline", "search", "ratio", "next", "ratio", "edit", "ratio");

  for (const int records : {10000, 100000, 1000000}) {
    TRecordBook book;
    book.SetLines(MakeBook(records, 2006u + static_cast<unsigned>(records)));
    book.SaveBook(path);
    // The "1m" section; the typed name is the fifth record's, so the search picks row 5.
    const int marker = book.FindLine("1m");
    int sectionSize = 0;
    while (kel::IsRecordLine(book.Line(marker + 1 + sectionSize)))
      ++sectionSize;
    if (sectionSize < 13)
      Fail("the walked section holds fewer than 13 records");
    const QByteArray name = kel::ReadRecordLine(book.Line(marker + 5))[0];

    // Not timed: a run does its job and leaves the book as it was.
    const QByteArray before = ReadAll(path);
    typeName(name);
    searchButton->click();
    if (ReadAll(path) != before || session.SelectedLine != marker + 5 ||
        lastRowName->text().isEmpty() || !kel::MessageSeam::Errors().isEmpty())
      Fail("the search did not show the section");

    std::vector<double> read, baseline, search, next, edit;
    // Search again (not timed) and pick row 1, the first record of the section; filed
    // unchanged, it stays the first, so the book does not change.
    const auto editTurn = [&] {
      typeName(name);
      searchButton->click();
      ClickAt(firstRow);
      if (!session.RecordSelected)
        Fail("row 1 was not picked");
      edit.push_back(Time([&] { editButton->click(); }));
      if (session.RecordSelected || !kel::MessageSeam::Errors().isEmpty() ||
          !kel::MessageSeam::Notices().isEmpty())
        Fail("the edit did not go through");
    };
    RunInterleaved(RepeatsFor(records),
                   {[&] { read.push_back(Time([&] { ReadAll(path); })); },
                    [&] { baseline.push_back(BaselineCycle(path)); },
                    [&] {
                      typeName(name);
                      search.push_back(Time([&] { searchButton->click(); }));
                    },
                    [&] { next.push_back(Time([&] { nextButton->click(); })); }, editTurn});
    if (ReadAll(path) != before)
      Fail("an unchanged edit changed the book");
    const double r = Median(read), b = Median(baseline);
    const double s = Median(search), n = Median(next), e = Median(edit);
    std::printf("%8d %9.0f %8d | %8.2f %9.2f | %9.2f %6.2f | %9.2f %6.2f | %9.2f %6.2f\n", records,
                static_cast<double>(before.size()) / 1024.0, sectionSize, r, b, s, s / r, n, n / r,
                e, e / b);
    std::fflush(stdout);
  }
  std::printf("\nTargets: search and next <= 1.15 x read at 1000000 records; edit <= 1.15 x "
              "baseline\n");
  return 0;
}
