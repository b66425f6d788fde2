// Benchmark of the record book's whole-file cycles against the plain file I/O they stand on.
//
// For books of 1 000, 10 000 and 100 000 records it times, side by side in one run:
//   baseline  QFile::readAll of the book file, then a QSaveFile write of the same bytes;
//   add       LoadBook, InsertRecord, SaveBook (the cycle of the Add command);
//   walk      LoadBook, the walk of one section reading every record line, SaveBook (a search).
// Each is repeated, the runs interleaved, and the median is printed with its ratio to the
// baseline. Target: add and walk at most 1.5 times the baseline at 100 000 records.

#include "book/record_book.h"

#include <QElapsedTimer>
#include <QFile>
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

// Runs of each cycle per book size; the file's fsync makes single runs noisy, more so on a
// busy machine, so small books (cheap runs) get more of them.
int RepeatsFor(int records) { return records >= 100000 ? 25 : records >= 10000 ? 31 : 41; }

const char *const kFirstNames[] = {"Ann",   "Adam",   "Bella", "Boris", "Carla", "Chen",
                                   "Dora",  "Dmitri", "Elena", "Emil",  "Fiona", "Frank",
                                   "Greta", "Hugo",   "Jana",  "Jonas", "Karin", "Lars",
                                   "Maria", "Nils",   "Olga",  "Paul",  "Rosa",  "Sven"};
const char *const kSurnames[] = {"Lee",    "Ross",   "Novak",  "Schmidt", "Garcia",
                                 "Okafor", "Larsen", "Moreau", "Tanaka",  "Kowalski",
                                 "Silva",  "Jensen", "Weber",  "Costa"};
const char *const kStreets[] = {"Main Street", "Elm Road",      "Harbour Lane",
                                "Mill Way",    "Station Road",  "Church Street",
                                "Park Avenue", "Bridge Street", "Kings Road"};
const char *const kCities[] = {"Springfield", "Riverton",   "Lakeside",   "Oakham",
                               "Westbury",    "Northfield", "Brookhaven", "Kingsport"};
const char *const kNoteWords[] = {"call",   "about",  "the",    "order",   "meeting", "room",
                                  "bring",  "papers", "lunch",  "with",    "team",    "review",
                                  "draft",  "budget", "send",   "copy",    "ticket",  "train",
                                  "before", "noon",   "garden", "invoice", "paid"};
const char *const kNoteTopics[] = {"agenda",  "birthday", "call back", "dentist",
                                   "errands", "flight",   "groceries", "holiday",
                                   "invoice", "journal",  "kickoff",   "lecture"};

class TRecordMaker {
public:
  explicit TRecordMaker(unsigned seed) : random_(seed) {}

  // An address entry whose full name begins with letter (a to z).
  QByteArray Address(char letter) {
    const QByteArray first = Pick(kFirstNames);
    const QByteArray name =
        QByteArray(1, static_cast<char>(letter - 'a' + 'A')) + first.mid(1) + " " + Pick(kSurnames);
    const QByteArray mail = name.toLower().replace(' ', '.') + "@mail.example.org";
    TRecordFields f{name,
                    Phone(),
                    Phone(),
                    Chance(2) ? Phone() : QByteArray(),
                    QByteArray::number(Below(200) + 1) + " " + Pick(kStreets),
                    Pick(kCities),
                    Chance(4) ? Phone() : QByteArray(),
                    mail,
                    Chance(3) ? "www." + name.toLower().replace(' ', '-') + ".example.com"
                              : QByteArray()};
    return TRecordBook::MakeRecordLine(f);
  }

  // A note whose title begins with letter, with a date, a time and a few lines of text.
  QByteArray Note(char letter) {
    TRecordFields f;
    f[0] = QByteArray(1, static_cast<char>(letter - 'a' + 'A')) + " " + Pick(kNoteTopics);
    f[1] = QByteArray::number(Below(28) + 1) + "." + QByteArray::number(Below(12) + 1) + "." +
           QByteArray::number(2000 + Below(10));
    f[2] = QByteArray::number(Below(24)).rightJustified(2, '0') + ":" +
           QByteArray::number(Below(60)).rightJustified(2, '0');
    const int textLines = 1 + Below(6);
    for (int k = 0; k < textLines; ++k) {
      QByteArray text;
      const int words = 3 + Below(7);
      for (int w = 0; w < words; ++w)
        text += (w ? " " : "") + QByteArray(Pick(kNoteWords));
      f[3 + k] = text;
    }
    return TRecordBook::MakeRecordLine(f);
  }

  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

private:
  template <std::size_t N> const char *Pick(const char *const (&items)[N]) {
    return items[Below(N)];
  }
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  QByteArray Phone() { return "555 " + QByteArray::number(Below(10000)).rightJustified(4, '0'); }

  std::mt19937 random_;
};

// A book made from the template with records spread over its address and note sections
// (two address entries for every note), plus a few records of the letter i at the front.
QList<QByteArray> MakeBook(int records, unsigned seed) {
  TRecordMaker maker(seed);
  const QList<QByteArray> markers = TRecordBook::TemplateLines();
  std::vector<QList<QByteArray>> sections(static_cast<std::size_t>(markers.size()));
  QList<QByteArray> front;
  for (int r = 0; r < records; ++r) {
    const char letter = static_cast<char>('a' + maker.Below(26));
    const bool note = r % 3 == 2;
    const QByteArray line = note ? maker.Note(letter) : maker.Address(letter);
    const std::optional<QByteArray> key =
        TRecordBook::SectionKey(note ? kel::kNoteKind : kel::kAddressKind, line.mid(2, 1));
    const qsizetype marker = key ? markers.indexOf(*key) : -1;
    if (marker < 0)
      front.append(line);
    else
      sections[static_cast<std::size_t>(marker)].append(line);
  }
  QList<QByteArray> lines = front;
  for (qsizetype m = 0; m < markers.size(); ++m) {
    lines.append(markers[m]);
    lines.append(sections[static_cast<std::size_t>(m)]);
  }
  return lines;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "bench_book: %s\n", what);
  std::exit(1);
}

double BaselineCycle(const QString &path) {
  QElapsedTimer timer;
  timer.start();
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    Fail("cannot read the book");
  const QByteArray bytes = in.readAll();
  in.close();
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    Fail("cannot write the book");
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double AddCycle(const QString &path, const QByteArray &line) {
  QElapsedTimer timer;
  timer.start();
  TRecordBook book;
  book.LoadBook(path);
  book.InsertRecord("1s", line);
  book.SaveBook(path);
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Walks the section of key as a search does, reading every record line; returns the time and
// stores how many records it read.
double WalkCycle(const QString &path, const QByteArray &key, int *recordsRead,
                 qsizetype *bytesRead) {
  QElapsedTimer timer;
  timer.start();
  TRecordBook book;
  book.LoadBook(path);
  int records = 0;
  qsizetype bytes = 0;
  for (int position = book.FindLine(key) + 1; position < book.Count(); ++position) {
    const QByteArray &line = book.Line(position);
    if (TRecordBook::IsMarkerLine(line))
      break;
    if (!TRecordBook::IsRecordLine(line))
      continue;
    const TRecordFields fields = TRecordBook::ReadRecordLine(line);
    ++records;
    bytes += fields[0].size() + fields[1].size() + fields[2].size();
  }
  book.SaveBook(path);
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  *recordsRead = records;
  *bytesRead = bytes;
  return ms;
}

QByteArray ReadAll(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Fail("cannot read the book");
  return file.readAll();
}

} // namespace

int main() {
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("cannot make a temporary folder");
  std::printf("Record book cycles, median of 25 to 41 interleaved runs each (ms); ratio = cycle / "
              "baseline\n");
  std::printf("baseline = QFile::readAll + QSaveFile write of the same bytes\n\n");
  std::printf("%8s %8s %9s | %9s | %9s %6s | %9s %6s  (walk: %s)\n", "records", "lines", "file KB",
              "baseline", "add", "ratio", "walk", "ratio", "section records");

  TRecordMaker extra(7);
  for (const int records : {1000, 10000, 100000}) {
    const QString path = dir.filePath(QStringLiteral("Book%1.txt").arg(records));
    TRecordBook book;
    book.SetLines(MakeBook(records, 2006u + static_cast<unsigned>(records)));
    book.SaveBook(path);
    const QByteArray walkKey = "1m1"; // a note section, about records / 75 lines

    // Not timed: the cycles do their job (the walk writes the book back unchanged, the add
    // cycle puts its record after its marker).
    int walked = 0;
    qsizetype walkedBytes = 0;
    const QByteArray beforeWalk = ReadAll(path);
    WalkCycle(path, walkKey, &walked, &walkedBytes);
    if (ReadAll(path) != beforeWalk)
      Fail("the walk changed the book");
    if (walked < 12)
      Fail("the walked section holds fewer than 12 records");
    const QByteArray probe = extra.Address('s');
    AddCycle(path, probe);
    TRecordBook check;
    check.LoadBook(path);
    if (check.Line(check.FindLine("1s") + 1) != probe)
      Fail("the add cycle did not file its record");

    std::vector<double> baseline, add, walk;
    // The three cycles take turns in a rotating order, so that none always runs right after
    // the same other one (the disk is still busy with the last file written).
    for (int run = 0; run < RepeatsFor(records); ++run) {
      for (int turn = 0; turn < 3; ++turn) {
        switch ((run + turn) % 3) {
        case 0:
          baseline.push_back(BaselineCycle(path));
          break;
        case 1:
          add.push_back(AddCycle(path, extra.Address('s')));
          break;
        default:
          walk.push_back(WalkCycle(path, walkKey, &walked, &walkedBytes));
          break;
        }
      }
    }
    const double b = Median(baseline);
    const double a = Median(add);
    const double w = Median(walk);
    std::printf("%8d %8lld %9.0f | %9.2f | %9.2f %6.2f | %9.2f %6.2f  (%d)\n", records,
                static_cast<long long>(check.Count()),
                static_cast<double>(ReadAll(path).size()) / 1024.0, b, a, a / b, w, w / b, walked);
  }
  std::printf("\nTarget: ratio <= 1.50 at 100000 records\n");
  return 0;
}
