// Benchmark of the record workflow as the main window runs it, against the plain file I/O it
// stands on.
//
// For books of 1 000, 10 000 and 100 000 records it times, side by side in one run:
//   baseline  QFile::readAll of the book file, then a QSaveFile write of the same bytes;
//   search    the "Search" button: load, find the marker, walk the whole section (a few hundred
//             to a few thousand records), fill the twelve panel rows with the automatic pick of
//             the typed name, write the book back;
//   next      the "Next  >" button: the same walk from the line after the first shown record;
//             then a click on row 1 picks the first record of the section;
//   edit      the "Edit" button on a picked record: load, test the pick, remove the line, file
//             the edited record, write the book (one change cycle).
// Each is repeated, the runs interleaved, and the median is printed with its ratio to the
// baseline. Target: every ratio at most 1.5 at 100 000 records.

#include "app/main_window.h"
#include "book/field_editor.h"
#include "book/record_book.h"
#include "search/result_panel.h"
#include "ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using kel::TRecordBook;
using kel::TRecordFields;

namespace {

// Runs of each operation per book size; the fsync of every atomic write makes single runs
// noisy, so small books (cheap runs) get more of them.
int RepeatsFor(int records) { return records >= 100000 ? 15 : records >= 10000 ? 21 : 41; }

const char *const kFirst[] = {"Ann",   "Adam",  "Bella", "Boris", "Carla", "Chen", "Dora",  "Emil",
                              "Fiona", "Greta", "Hugo",  "Jana",  "Karin", "Lars", "Maria", "Nils"};
const char *const kLast[] = {"Lee",    "Ross",   "Novak",  "Schmidt",  "Garcia", "Okafor",
                             "Larsen", "Moreau", "Tanaka", "Kowalski", "Silva",  "Jensen"};
const char *const kWords[] = {"call",   "about", "the",  "order", "meeting", "room",  "bring",
                              "papers", "lunch", "with", "team",  "review",  "draft", "budget"};

class TBookMaker {
public:
  explicit TBookMaker(unsigned seed) : random_(seed) {}

  // The template with records spread over its address and note sections, two address entries
  // for every note; records of the letter i stand in front of the first marker.
  QList<QByteArray> Book(int records) {
    const QList<QByteArray> markers = TRecordBook::TemplateLines();
    std::vector<QList<QByteArray>> sections(static_cast<size_t>(markers.size()));
    QList<QByteArray> front;
    for (int r = 0; r < records; ++r) {
      const char letter = static_cast<char>('A' + Below(26));
      const bool note = r % 3 == 2;
      const QByteArray line = note ? Note(letter) : Address(letter);
      const auto key =
          TRecordBook::SectionKey(note ? kel::kNoteKind : kel::kAddressKind, QByteArray(1, letter));
      const qsizetype marker = key ? markers.indexOf(*key) : -1;
      (marker < 0 ? front : sections[static_cast<size_t>(marker)]).append(line);
    }
    QList<QByteArray> lines = front;
    for (qsizetype m = 0; m < markers.size(); ++m) {
      lines.append(markers[m]);
      lines.append(sections[static_cast<size_t>(m)]);
    }
    return lines;
  }

private:
  QByteArray Address(char letter) {
    const QByteArray name = letter + QByteArray(kFirst[Below(16)]).mid(1) + " " + kLast[Below(12)];
    const QByteArray mail = name.toLower().replace(' ', '.') + "@mail.example.org";
    return TRecordBook::MakeRecordLine(TRecordFields{
        name, Phone(), Phone(), Below(2) ? Phone() : QByteArray(),
        QByteArray::number(Below(200) + 1) + " Main Street", "Springfield",
        Below(4) ? QByteArray() : Phone(), mail,
        Below(3) ? QByteArray() : "www." + name.toLower().replace(' ', '-') + ".example.com"});
  }
  QByteArray Note(char letter) {
    TRecordFields f;
    f[0] = letter + QByteArray(" ") + kWords[Below(14)];
    f[1] = QByteArray::number(Below(28) + 1) + "." + QByteArray::number(Below(12) + 1) + ".2006";
    f[2] = QByteArray::number(Below(24)).rightJustified(2, '0') + ":30";
    for (int k = 0, lines = 1 + Below(6); k < lines; ++k) {
      for (int w = 0, words = 3 + Below(7); w < words; ++w)
        f[static_cast<size_t>(3 + k)] += (w ? " " : "") + QByteArray(kWords[Below(14)]);
    }
    return TRecordBook::MakeRecordLine(f);
  }
  QByteArray Phone() { return "555 " + QByteArray::number(Below(10000)).rightJustified(4, '0'); }
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::mt19937 random_;
};

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "bench_search: %s\n", what);
  std::exit(1);
}

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Fail("cannot read the book");
  return file.readAll();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class F> double Time(F &&run) {
  QElapsedTimer timer;
  timer.start();
  run();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double BaselineCycle(const QString &path) {
  return Time([&] {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
      Fail("cannot read the book");
    const QByteArray bytes = in.readAll();
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      Fail("cannot write the book");
  });
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  kel::MessageSeam::Enable();
  kel::TForm3::SetDataDirOverride(dir.path());
  kel::TForm3::EndProgram = [] {};
  kel::TForm3 form;
  kel::TOrganizer &o = form.Organizer();
  kel::TFieldEditor editor(o);
  const QString path = o.BookPath;

  std::printf("Record workflow through the main window, median of 15 to 41 interleaved runs each"
              " (ms); ratio = run / baseline\n");
  std::printf("baseline = QFile::readAll + QSaveFile write of the same bytes\n\n");
  std::printf("%8s %9s %8s | %9s | %9s %6s | %9s %6s | %9s %6s\n", "records", "file KB", "section",
              "baseline", "search", "ratio", "next", "ratio", "edit", "ratio");

  for (const int records : {1000, 10000, 100000}) {
    TRecordBook book;
    book.SetLines(TBookMaker(2006u + static_cast<unsigned>(records)).Book(records));
    book.SaveBook(path);
    // The "1m" section; the typed name is the fifth record's, so the search picks row 5.
    const int marker = book.FindLine("1m");
    int sectionSize = 0;
    while (TRecordBook::IsRecordLine(book.Line(marker + 1 + sectionSize)))
      ++sectionSize;
    if (sectionSize < 13)
      Fail("the walked section holds fewer than 13 records");
    const QByteArray name = TRecordBook::ReadRecordLine(book.Line(marker + 5))[0];

    // Not timed: a run does its job and writes the book back unchanged.
    const QByteArray before = ReadAll(path);
    editor.WriteField(0, name);
    o.Button7->click();
    if (ReadAll(path) != before || o.SelectedLine != marker + 5 ||
        o.NameLabels[11]->text().isEmpty() || !kel::MessageSeam::Errors().isEmpty())
      Fail("the search did not show the section");

    std::vector<double> baseline, search, next, edit;
    // The four take turns in a rotating order, so that none always runs right after the same
    // other one (the disk may still be busy with the file written last).
    for (int run = 0; run < RepeatsFor(records); ++run) {
      for (int turn = 0; turn < 4; ++turn) {
        switch ((run + turn) % 4) {
        case 0:
          baseline.push_back(BaselineCycle(path));
          break;
        case 1:
          editor.WriteField(0, name);
          search.push_back(Time([&] { o.Button7->click(); }));
          break;
        case 2:
          next.push_back(Time([&] { o.Button10->click(); }));
          break;
        default:
          // Search again (not timed) and pick row 1, the first record of the section; filed
          // unchanged, it stays the first, so the book does not change.
          editor.WriteField(0, name);
          o.Button7->click();
          kel::TResultPanel(o).Image4Click();
          edit.push_back(Time([&] { o.Button13->click(); }));
          if (o.RecordSelected || !kel::MessageSeam::Errors().isEmpty() ||
              !kel::MessageSeam::Notices().isEmpty())
            Fail("the edit did not go through");
          break;
        }
      }
    }
    if (ReadAll(path) != before)
      Fail("an unchanged edit changed the book");
    const double b = Median(baseline);
    const double s = Median(search), n = Median(next), e = Median(edit);
    std::printf("%8d %9.0f %8d | %9.2f | %9.2f %6.2f | %9.2f %6.2f | %9.2f %6.2f\n", records,
                static_cast<double>(before.size()) / 1024.0, sectionSize, b, s, s / b, n, n / b, e,
                e / b);
    std::fflush(stdout);
  }
  std::printf("\nTarget: ratio <= 1.50 at 100000 records\n");
  return 0;
}
