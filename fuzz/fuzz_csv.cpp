// Arbitrary bytes as a CSV file to import: read, mapped by the layout its header names (or by
// the guess the column dialog opens with, first row as header or not), filed into a book made
// from the template and holding a few entries of its own. Checked: nothing crashes, every line
// the book held is still there in its order, every line added is a well-formed record line
// filed in its section, and the entries filed read back the same through a Google export.

#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "exchange/csv.h"
#include "exchange/csv_table.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

using namespace kel;
using namespace kel::fuzz;

namespace {

QList<QByteArray> StartLines() {
  QList<QByteArray> lines = TemplateLines();
  lines.insert(lines.indexOf("1b") + 1, "3*Bea Old*1********#");
  lines.insert(0, "3*#front*********#");
  return lines;
}

// The entries as read, cells trimmed, for comparing with what an export reads back.
QByteArray Trimmed(const QByteArray &field) { return QString::fromUtf8(field).trimmed().toUtf8(); }

void FileAndCheck(const QList<TRecordFields> &entries) {
  const QList<QByteArray> before = StartLines();
  TRecordBook book;
  book.SetLines(before);
  QStringList skipped;
  const int filed = FileAddressEntries(book, entries, skipped);
  FUZZ_CHECK(filed + skipped.size() == entries.size());
  FUZZ_CHECK(book.Count() == before.size() + filed);

  // The old lines in their order, the new ones all record lines that read back the same.
  QList<TRecordFields> added;
  qsizetype old = 0;
  for (int i = 0; i < book.Count(); ++i) {
    const QByteArray &line = book.Line(i);
    if (old < before.size() && line == before[old]) {
      ++old;
      continue;
    }
    FUZZ_CHECK(IsRecordLine(line));
    FUZZ_CHECK(line.endsWith("*#"));
    const TRecordFields fields = ReadRecordLine(line);
    FUZZ_CHECK(MakeRecordLine(fields) == line);
    for (const QByteArray &field : fields)
      FUZZ_CHECK(!field.contains('\r') && !field.contains('\n') && !field.contains('#') &&
                 !field.contains('*') && !field.contains('\0'));
    added.append(fields);
  }
  FUZZ_CHECK(old == before.size());
  FUZZ_CHECK(added.size() == filed);

  // A Google export of the filed entries reads back to them (cells are read trimmed, and
  // " ::: " would part one value in two).
  QList<TRecordFields> expected;
  for (const TRecordFields &fields : added) {
    TRecordFields trimmed;
    bool joined = false;
    for (int k = 0; k < kFieldCount; ++k) {
      trimmed[size_t(k)] = Trimmed(fields[size_t(k)]);
      joined = joined || fields[size_t(k)].contains(":::");
    }
    if (joined)
      return;
    if (!trimmed[0].isEmpty())
      expected.append(trimmed);
  }
  const TCsvRows exported = ReadCsv(WriteCsv(GoogleCsvRows(added)));
  FUZZ_CHECK(CsvLayoutOf(exported.Rows.value(0)) == TCsvLayout::clGoogle);
  QList<TRecordFields> back = CsvEntries(TCsvLayout::clGoogle, exported.Rows).Entries;
  back.removeIf([](const TRecordFields &fields) { return fields[0].isEmpty(); });
  FUZZ_CHECK(back == expected);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  SetDefaultFlags(argc, argv, 2048);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  SetStep(-1, "read");
  const TCsvRows read = ReadCsv(bytes);
  FUZZ_CHECK(read.Binary ? read.Rows.isEmpty() : read.Empty == read.Rows.isEmpty());
  if (read.Rows.isEmpty())
    return 0;
  for (const QStringList &row : read.Rows)
    FUZZ_CHECK(!row.isEmpty());

  const TCsvLayout layout = CsvLayoutOf(read.Rows.front());
  if (layout != TCsvLayout::clUnknown) {
    SetStep(0, "known layout");
    const TCsvEntries entries = CsvEntries(layout, read.Rows);
    FUZZ_CHECK(entries.Entries.size() == read.Rows.size() - 1);
    FileAndCheck(entries.Entries);
  }
  const QList<int> guess = GuessCsvColumns(read.Rows);
  for (const int field : guess)
    FUZZ_CHECK(field >= -1 && field < kFieldCount);
  for (const bool header : {false, true}) {
    SetStep(header ? 2 : 1, header ? "mapped, header" : "mapped");
    const QList<QStringList> rows = header ? read.Rows.mid(1) : read.Rows;
    const TCsvEntries entries = MappedCsvEntries(rows, guess);
    FUZZ_CHECK(entries.Entries.size() == rows.size());
    FileAndCheck(entries.Entries);
  }
  return 0;
}
