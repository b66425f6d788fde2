// Arbitrary bytes as the card both sides last agreed on, with the entry's changes merged into
// it. Checked for every card the import reads: merging its own fields gives the card back byte
// for byte, and after each of a set of changes (every field emptied, rewritten with text that
// needs escaping and folding, all at once) the merged card reads back to the entry's fields as
// the book files them.

#include "book/record_line.h"
#include "fuzz_support.h"
#include "sync/card_merge.h"

#include <cstddef>
#include <cstdint>

using namespace kel;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::SetDefaultFlags(argc, argv, 2048);
  return 0;
}

namespace {

void CheckMerge(const QByteArray &card, const TRecordFields &fields) {
  const QByteArray merged = MergeIntoCard(card, fields);
  const std::optional<TRecordFields> read = FieldsOfCard(merged);
  FUZZ_CHECK(read.has_value());
  FUZZ_CHECK(*read == FiledFields(fields));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray card(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  fuzz::SetStep(-1, "read");
  const std::optional<TRecordFields> fields = FieldsOfCard(card);
  if (!fields)
    return 0;
  fuzz::SetStep(-1, "unchanged");
  FUZZ_CHECK(MergeIntoCard(card, *fields) == card);
  const QByteArray texts[] = {"", "x;y,z\\ \xC3\xA9 tel:1", QByteArray(90, 'w') + "\xE2\x82\xAC"};
  for (int k = 0; k < kFieldCount; ++k) {
    for (int t = k == 0 ? 1 : 0; t < 3; ++t) {
      fuzz::SetStep(k * 3 + t, "one field");
      TRecordFields changed = *fields;
      changed[static_cast<std::size_t>(k)] = texts[t];
      CheckMerge(card, changed);
    }
  }
  fuzz::SetStep(100, "every field");
  TRecordFields all;
  for (int k = 0; k < kFieldCount; ++k)
    all[static_cast<std::size_t>(k)] = "n" + QByteArray::number(k) + (k % 2 ? "" : ";,");
  CheckMerge(card, all);
  return 0;
}
