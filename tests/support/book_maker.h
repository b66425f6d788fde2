#pragma once
// A generator of realistic books for tests and benchmarks: address entries and notes spread
// over the template's sections, the same seed giving the same book.

#include "book/record_book.h"
#include "book/record_line.h"

#include <cstddef>
#include <optional>
#include <random>
#include <vector>

namespace kel::test {

inline const char *const kFirstNames[] = {"Ann",   "Adam",   "Bella", "Boris", "Carla", "Chen",
                                          "Dora",  "Dmitri", "Elena", "Emil",  "Fiona", "Frank",
                                          "Greta", "Hugo",   "Jana",  "Jonas", "Karin", "Lars",
                                          "Maria", "Nils",   "Olga",  "Paul",  "Rosa",  "Sven"};
inline const char *const kSurnames[] = {"Lee",    "Ross",   "Novak",  "Schmidt", "Garcia",
                                        "Okafor", "Larsen", "Moreau", "Tanaka",  "Kowalski",
                                        "Silva",  "Jensen", "Weber",  "Costa"};
inline const char *const kStreets[] = {"Main Street", "Elm Road",      "Harbour Lane",
                                       "Mill Way",    "Station Road",  "Church Street",
                                       "Park Avenue", "Bridge Street", "Kings Road"};
inline const char *const kCities[] = {"Springfield", "Riverton",   "Lakeside",   "Oakham",
                                      "Westbury",    "Northfield", "Brookhaven", "Kingsport"};
inline const char *const kNoteWords[] = {
    "call",   "about", "the",    "order",  "meeting", "room",    "bring", "papers",
    "lunch",  "with",  "team",   "review", "draft",   "budget",  "send",  "copy",
    "ticket", "train", "before", "noon",   "garden",  "invoice", "paid"};
inline const char *const kNoteTopics[] = {"agenda",  "birthday", "call back", "dentist",
                                          "errands", "flight",   "groceries", "holiday",
                                          "invoice", "journal",  "kickoff",   "lecture"};

// Seeded maker of record lines: the same seed gives the same records.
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
    return MakeRecordLine(f);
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
      f[static_cast<std::size_t>(3 + k)] = text;
    }
    return MakeRecordLine(f);
  }

  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

private:
  template <std::size_t N> const char *Pick(const char *const (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  QByteArray Phone() { return "555 " + QByteArray::number(Below(10000)).rightJustified(4, '0'); }

  std::mt19937 random_;
};

// A book made from the template with records spread over its address and note sections
// (two address entries for every note); the records of the letter i, which has no section,
// stand in front of the first marker.
inline QList<QByteArray> MakeBook(int records, unsigned seed) {
  TRecordMaker maker(seed);
  const QList<QByteArray> markers = TemplateLines();
  std::vector<QList<QByteArray>> sections(static_cast<std::size_t>(markers.size()));
  QList<QByteArray> front;
  for (int r = 0; r < records; ++r) {
    const char letter = static_cast<char>('a' + maker.Below(26));
    const bool note = r % 3 == 2;
    const QByteArray line = note ? maker.Note(letter) : maker.Address(letter);
    const TSectionKey key = SectionKey(note ? kNoteKind : kAddressKind, QByteArray(1, letter));
    const qsizetype marker =
        key.Place == TFilingPlace::fpSection ? markers.indexOf(key.Marker) : -1;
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

} // namespace kel::test
