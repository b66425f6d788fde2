// Arbitrary bytes as a calendar object from the server: read as a note, and, for every object
// that gives one, merged with the note's own fields (the object back byte for byte) and with a
// set of changes (title, date, time, day, no date, text lines), each merged object reading back
// to the note's fields as the book files them.

#include "book/record_line.h"
#include "fuzz_support.h"
#include "sync/ical_merge.h"
#include "sync/ical_note.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

using namespace kel;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::SetDefaultFlags(argc, argv, 4096);
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  return 0;
}

namespace {

void CheckMerge(const QByteArray &object, const TRecordFields &fields) {
  const QByteArray merged = MergeIntoNoteObject(object, fields);
  const std::optional<TNoteObject> read = ReadNoteObject(merged);
  FUZZ_CHECK(read.has_value());
  FUZZ_CHECK(read->Fields == FiledNote(fields));
}

struct TChange {
  int Field;
  const char *Value;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray object(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  fuzz::SetStep(-1, "read");
  const std::optional<TNoteObject> read = ReadNoteObject(object);
  UidOfNoteObject(object);
  if (!read)
    return 0;
  fuzz::SetStep(-1, "unchanged");
  FUZZ_CHECK(MergeIntoNoteObject(object, read->Fields) == object);
  static const TChange changes[] = {{0, "New; title, \\ \xC3\xA9"},
                                    {1, "02.03.2026"},
                                    {2, "07:45"},
                                    {2, ""},
                                    {1, ""},
                                    {1, "someday"},
                                    {3, "first"},
                                    {8, "last line "},
                                    {3, ""},
                                    {1, "29.02.2028"}};
  int step = 0;
  for (const TChange &change : changes) {
    fuzz::SetStep(step++, "one change");
    TRecordFields changed = read->Fields;
    changed[static_cast<std::size_t>(change.Field)] = change.Value;
    CheckMerge(object, changed);
  }
  return 0;
}
