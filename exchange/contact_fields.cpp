#include "exchange/contact_fields.h"

#include "core/text.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <vector>

namespace kel {
namespace {

// Reasons an entry is skipped, shown in the import notice.
const char *const kNoName = "no name (neither FN nor N)";
const char *const kBlankName = "the name holds only blanks";

void ReplaceRefused(QByteArray &field) {
  for (char &c : field) {
    if (c == '*' || c == '#' || c == '\r' || c == '\n' || c == '\0')
      c = ' ';
  }
}

// An entry to be filed: the index of its section's marker before the import (-1: the front of
// the book), its place among the entries, its section key and its record line.
struct TFiling {
  int Marker;
  qsizetype Order;
  TSectionKey Key;
  QByteArray Line;
};

} // namespace

QList<TRecordFields> AddressEntries(const TRecordBook &book) {
  std::vector<bool> opensSection(static_cast<std::size_t>(book.Count()), false);
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const int marker = book.FindLine(SectionKey(kAddressKind, QByteArray(1, letter)).Marker);
    if (marker >= 0)
      opensSection[static_cast<std::size_t>(marker)] = true;
  }
  QList<TRecordFields> entries;
  entries.reserve(book.Count());
  bool inSection = true; // the records in front of the first marker
  for (int i = 0; i < book.Count(); ++i) {
    const QByteArray &line = book.Line(i);
    if (IsMarkerLine(line))
      inSection = opensSection[static_cast<std::size_t>(i)];
    else if (inSection && IsRecordLine(line))
      entries.append(ReadRecordLine(line));
  }
  return entries;
}

int FileAddressEntries(TRecordBook &book, QList<TRecordFields> entries, QStringList &skipped) {
  std::vector<TFiling> filed;
  QHash<QByteArray, int> markers; // section key -> FindLine, looked up once per key
  for (TRecordFields &fields : entries) {
    if (fields[0].isEmpty()) {
      skipped.append(QString::fromLatin1(kNoName));
      continue;
    }
    for (QByteArray &field : fields)
      ReplaceRefused(field);
    const TSectionKey key = SectionKey(kAddressKind, fields[0]);
    if (key.Refused()) {
      skipped.append(QString::fromLatin1(kBlankName));
      continue;
    }
    int marker = -1; // in front of the book
    if (key.Place == TFilingPlace::fpSection) {
      auto found = markers.constFind(key.Marker);
      if (found == markers.constEnd())
        found = markers.insert(key.Marker, book.FindLine(key.Marker));
      marker = *found;
    }
    filed.push_back({marker, static_cast<qsizetype>(filed.size()), key, MakeRecordLine(fields)});
  }
  // The book becomes what Add would make of it filing the entries one by one from the last to
  // the first, so that each section lists them in their order. A record goes right after its
  // marker whatever else was filed before it, so only the order within a section matters:
  // filing the sections from the last marker to the first gives the same book, and FindLine
  // then passes only markers and sections not yet filled, not every record filed so far.
  std::sort(filed.begin(), filed.end(), [](const TFiling &a, const TFiling &b) {
    return a.Marker != b.Marker ? a.Marker > b.Marker : a.Order > b.Order;
  });
  for (const TFiling &filing : filed)
    book.InsertRecord(filing.Key, filing.Line);
  return static_cast<int>(filed.size());
}

namespace {

// Whether the bytes end inside a character: a lead byte among the last three whose character
// needs more bytes than follow it.
bool EndsInsideCharacter(const QByteArray &bytes) {
  for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80)
      continue; // a continuation byte: look further back
    const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back;
  }
  return false;
}

} // namespace

QByteArray AsUtf8(const QByteArray &field) {
  // Checked a piece at a time, so that no text of the whole field is made; the decoder keeps
  // its state across pieces, so a character cut by a piece's end is read whole.
  constexpr qsizetype kPiece = 64 * 1024;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  const QByteArrayView bytes(field);
  for (qsizetype at = 0; at < bytes.size() && !decoder.hasError(); at += kPiece)
    (void)QString(decoder.decode(bytes.sliced(at, qMin(kPiece, bytes.size() - at))));
  if (!decoder.hasError() && !EndsInsideCharacter(field) && !field.startsWith("\xEF\xBB\xBF"))
    return field;
  return EncodeText(DecodeBytes(field));
}

} // namespace kel
