#pragma once
// The vCard field mapping: which property (and which component of it) each record field is
// written to and read from. The writer and the reader share this one table.

#include <array>
#include <cstddef>
#include <iterator>

namespace kel::vcard {

// Where a field stands in a property: its whole value (component -1) or one component of a
// structured value such as ADR.
struct TPart {
  int Field;
  int Component;
};

struct TPropertyRow {
  const char *Name;      // the property, as written
  const char *Params;    // the parameters written after the name
  const char *ReadTypes; // TYPE values (lower case, comma-separated) that send a property of
                         // this name here when reading; empty: every property of the name
  int Rank;              // when one property matches several rows, the lowest rank wins
  bool TakesOthers;      // also takes, if still free, a property of its name that matched no row
  std::array<TPart, 2> Parts; // Field -1: no second part
  const char *Noun;           // what the import notice calls a value of this row
};

inline constexpr int kAdrComponents =
    7; // PO box; extended; street; locality; region; postcode; country
inline constexpr int kStreet = 2;
inline constexpr int kLocality = 3;
inline constexpr TPart kNoPart{-1, -1};

// In the order written. The first row, FN, is written even when the name is empty (vCard 4.0
// requires FN) and brings N with it.
inline constexpr TPropertyRow kRows[] = {
    {"FN", "", "", 0, false, {TPart{0, -1}, kNoPart}, "name"},
    {"TEL", ";TYPE=home,voice", "home", 3, true, {TPart{1, -1}, kNoPart}, "home phone"},
    {"TEL", ";TYPE=cell", "cell,mobile", 1, true, {TPart{2, -1}, kNoPart}, "mobile phone"},
    {"TEL", ";TYPE=work,voice", "work", 2, true, {TPart{3, -1}, kNoPart}, "work phone"},
    {"ADR", ";TYPE=home", "home", 0, true, {TPart{4, kStreet}, TPart{5, kLocality}}, "address"},
    {"TEL", ";TYPE=fax", "fax", 0, false, {TPart{6, -1}, kNoPart}, "fax"},
    {"EMAIL", "", "", 0, false, {TPart{7, -1}, kNoPart}, "e-mail"},
    {"URL", "", "", 0, false, {TPart{8, -1}, kNoPart}, "web page"},
};
inline constexpr std::size_t kRowCount = std::size(kRows);
inline constexpr std::size_t kNameRow = 0;

} // namespace kel::vcard
