// Arbitrary bytes as a book file: read into lines, every section walked, markers, section keys
// and record lines looked up and read, the lines written back. Checked against the model in
// book_model.h: the lines read, the bytes written, a second round that changes nothing, a book
// already in the written form that comes back byte for byte, every lookup and every section.

#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "book_model.h"
#include "core/raised_error.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

using namespace kel;
using namespace kel::fuzz;

namespace {

// FindLine scans from line 0, so looking up every marker of a book of hundreds of marker lines
// would cost a hundred thousand line comparisons per input; lookups stop after about this many.
constexpr qsizetype kLookupWork = 2048;

TNulRule nulRule = TNulRule::EndsText;

// A-Z and a-z swapped: the same name to a lookup.
QByteArray CaseFlipped(const QByteArray &text) {
  QByteArray flipped = text;
  for (char &c : flipped) {
    if (c >= 'a' && c <= 'z')
      c = char(c - ('a' - 'A'));
    else if (c >= 'A' && c <= 'Z')
      c = char(c + ('a' - 'A'));
  }
  return flipped;
}

// A section read the way a search walks it: Line() on and on until a marker; past the last line
// Line() raises, which ends an unclosed section.
TModelSection BookWalk(const TRecordBook &book, int from) {
  TModelSection section;
  int at = from;
  try {
    for (;; ++at) {
      const QByteArray &line = book.Line(at);
      if (IsMarkerLine(line)) {
        section.Closed = true;
        break;
      }
      if (IsRecordLine(line))
        section.Records.append(at);
    }
  } catch (const TRaisedError &) {
    FUZZ_CHECK(at == book.Count());
  }
  return section;
}

bool SameSection(const TModelSection &a, const TModelSection &b) {
  return a.Closed == b.Closed && a.Records == b.Records;
}

// Lookups of names in the book, as written and with the case of A-Z swapped, against the
// model, within the budget.
class TLookups {
public:
  TLookups(const TRecordBook &book, const TLines &lines) : book_(book), lines_(lines) {}

  bool Left() const { return work_ < kLookupWork; }

  // The index of the first line of that name, or -1.
  int Find(const QByteArray &name) {
    work_ += 3 * (lines_.size() + 1); // the book twice, the model once
    const int at = book_.FindLine(name);
    FUZZ_CHECK(at == ModelFind(lines_, name));
    FUZZ_CHECK(book_.FindLine(CaseFlipped(name)) == at);
    return at;
  }

private:
  const TRecordBook &book_;
  const TLines &lines_;
  qsizetype work_ = 0;
};

// A record line read into fields, the fields made into a line again, and its keys.
void CheckRecordLine(const QByteArray &line, TLookups &lookups) {
  const TRecordFields fields = ReadRecordLine(line);
  const std::array<QByteArrayView, 9> expected = ModelReadFields(line);
  for (size_t k = 0; k < expected.size(); ++k)
    FUZZ_CHECK(fields[k] == expected[k]);

  const QByteArray made = MakeRecordLine(fields);
  FUZZ_CHECK(made == ModelRecordLine(expected));
  // A line as the program writes them ("3*", ten stars, "#" last) is made again byte for byte;
  // any other reads back as the fields it gave.
  if (line.startsWith("3*") && line.endsWith("*#") && line.count('*') == 10)
    FUZZ_CHECK(made == line);
  else
    FUZZ_CHECK(ReadRecordLine(made) == fields);

  FUZZ_CHECK(TrimName(fields[0]) == ModelTrim(fields[0]));
  for (const QByteArray &kind : {kAddressKind, kNoteKind}) {
    const auto same = [](const TSectionKey &key, const TModelPlace &model) {
      return key.Refused() == model.Refused &&
             (key.Place == TFilingPlace::fpFront) == model.Front && key.Marker == model.Marker;
    };
    const TSectionKey key = SectionKey(kind, fields[0]);
    FUZZ_CHECK(same(key, ModelKey(kind, fields[0])));
    FUZZ_CHECK(same(SearchKey(kind, fields[0]), ModelSearchKey(kind, fields[0])));
    if (key.Place == TFilingPlace::fpSection && lookups.Left())
      lookups.Find(key.Marker);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  SetDefaultFlags(argc, argv, 512);
  nulRule = BookNulRule();
  FUZZ_CHECK(TemplateLines() == ModelTemplate());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A copy, not QByteArray::fromRawData: the book's reader may rely on the NUL that every
  // QByteArray of its own keeps behind the last byte.
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

  SetStep(-1, "read and write");
  const TLines lines = ParseLines(bytes);
  const QList<QByteArrayView> expected = ModelSplit(bytes, nulRule);
  FUZZ_CHECK(lines.size() == expected.size());
  for (qsizetype i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(lines[i] == expected[i]);
  const QByteArray written = Serialize(lines);
  FUZZ_CHECK(written == ModelSerialize(lines));
  FUZZ_CHECK(ParseLines(written) == lines);
  if (IsCanonical(bytes, nulRule))
    FUZZ_CHECK(written == bytes);

  SetStep(-1, "lines");
  TRecordBook book;
  book.SetLines(lines);
  FUZZ_CHECK(book.Count() == lines.size());
  for (int i = 0; i < book.Count(); ++i)
    FUZZ_CHECK(book.Line(i) == lines[i]);
  FUZZ_CHECK(book.Lines() == lines);

  SetStep(-1, "sections");
  TLookups lookups(book, lines);
  // The section of every letter without a marker: the lines in front of the first marker.
  FUZZ_CHECK(SameSection(BookWalk(book, 0), ModelWalk(lines, 0)));
  if (!lines.isEmpty())
    lookups.Find(lines.first()); // any text as a name, marker or not
  for (int i = 0; i < book.Count() && lookups.Left(); ++i) {
    if (!IsMarkerLine(lines[i]))
      continue;
    const int at = lookups.Find(lines[i]);
    FUZZ_CHECK(at >= 0 && at <= i);
    if (at == i) // the marker a search finds: walk its section
      FUZZ_CHECK(SameSection(BookWalk(book, at + 1), ModelWalk(lines, at + 1)));
  }

  SetStep(-1, "records");
  for (const QByteArray &line : lines) {
    if (IsRecordLine(line))
      CheckRecordLine(line, lookups);
  }
  return 0;
}
