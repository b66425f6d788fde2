// Arbitrary bytes as an LDIF file: read into entries, the entries written as LDIF and read back,
// and filed into a book as the import files them. Checked: the written file reads back to the
// same entries; filing adds exactly the entries counted, each one whole record line in the
// section of its name, and every line the book held stays, in its order.

#include "book/record_book.h"
#include "book/record_line.h"
#include "core/text.h"
#include "exchange/contact_fields.h"
#include "exchange/ldif.h"
#include "exchange/vcard_exchange.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

using namespace kel;
using namespace kel::fuzz;

namespace {

// A book with records in front of the first marker, in a section and under the letter i,
// which has no marker.
const QList<QByteArray> &StartLines() {
  static const QList<QByteArray> lines = [] {
    TRecordBook book;
    book.AppendTemplate();
    book.InsertRecord(SectionKey(kAddressKind, "Ann Lee"), "3*Ann Lee*555 0101********#");
    book.InsertRecord(SectionKey(kAddressKind, "ivy"), "3*ivy*********#");
    book.InsertRecord(SectionKey(kAddressKind, "7 Up"), "3*7 Up*********#");
    return book.Lines();
  }();
  return lines;
}

// What a field comes back as once written and read: UTF-8, line breaks as LF.
QByteArray AsWritten(const QByteArray &field) {
  QByteArray text = EncodeText(DecodeBytes(field));
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::SetDefaultFlags(argc, argv, 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  SetStep(0, "read");
  const TLdifRead read = ReadLdif(bytes);
  FUZZ_CHECK(!(read.Empty && read.NotLdif));
  if (read.Empty || read.NotLdif)
    FUZZ_CHECK(read.Entries.isEmpty() && read.Skipped.isEmpty() && read.Dropped.isEmpty());
  for (const TRecordFields &entry : read.Entries) {
    FUZZ_CHECK(!entry[0].isEmpty() && entry[0] == entry[0].trimmed());
    for (const QByteArray &field : entry)
      FUZZ_CHECK(!field.contains('\r'));
  }

  SetStep(1, "write and read back");
  const QByteArray written = WriteLdif(read.Entries);
  const TLdifRead back = ReadLdif(written);
  FUZZ_CHECK(back.Skipped.isEmpty() && back.Dropped.isEmpty());
  FUZZ_CHECK(back.Entries.size() == read.Entries.size());
  for (qsizetype e = 0; e < read.Entries.size(); ++e) {
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      QByteArray expected = AsWritten(read.Entries[e][f]);
      if (f == 0)
        expected = expected.trimmed();
      FUZZ_CHECK(back.Entries[e][f] == expected);
    }
  }
  for (const QByteArray &line : written.split('\n'))
    FUZZ_CHECK(line.size() <= 76);

  SetStep(2, "file");
  TRecordBook book;
  book.SetLines(StartLines());
  const TImportResult result = ImportLdif(book, bytes);
  FUZZ_CHECK(!ImportNotice(result).isEmpty());
  FUZZ_CHECK(result.Imported <= read.Entries.size());
  FUZZ_CHECK(result.Imported + result.Skipped.size() == read.Entries.size() + read.Skipped.size());
  const QList<QByteArray> &before = StartLines();
  FUZZ_CHECK(book.Count() == before.size() + result.Imported);
  qsizetype kept = 0;
  int marker = -1; // the marker in front of the line, -1 before the first
  for (int i = 0; i < book.Count(); ++i) {
    const QByteArray &line = book.Line(i);
    if (IsMarkerLine(line))
      marker = i;
    if (kept < before.size() && line == before[kept]) {
      ++kept;
      continue;
    }
    // A filed entry: one whole record line, in the section its name files under.
    FUZZ_CHECK(line.startsWith("3*") && line.endsWith("*#") && line.count('*') == 10 &&
               line.count('#') == 1 && !line.contains('\r') && !line.contains('\n') &&
               !line.contains('\0'));
    const TSectionKey key = SectionKey(kAddressKind, ReadRecordLine(line)[0]);
    FUZZ_CHECK(!key.Refused());
    FUZZ_CHECK(marker == book.SectionStart(key) - 1);
  }
  FUZZ_CHECK(kept == before.size());
  return 0;
}
