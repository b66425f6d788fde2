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

} // namespace

QList<TRecordFields> AddressEntries(const TRecordBook &book) {
  QList<TRecordFields> entries;
  VisitAddressEntries(book, [&entries](const TRecordFields &entry) {
    TRecordFields copy; // the visited fields stand in the book's bytes
    for (std::size_t k = 0; k < copy.size(); ++k)
      copy[k] = QByteArray(entry[k].constData(), entry[k].size());
    entries.append(copy);
  });
  return entries;
}

namespace {

// A probe that finds every line worth a look, so that a scan visits every record line.
class TEveryLine : public TLineProbe {
public:
  const char *Next(const char *p, const char *) const override { return p; }
  bool Worth(const char *, const char *, const char *) const override { return true; }
};

} // namespace

void VisitAddressEntries(const TRecordBook &book,
                         const std::function<void(const TRecordFields &entry)> &visit) {
  VisitAddressEntryLines(
      book, [&visit](const TScannedLine &, const TRecordFields &entry) { visit(entry); });
}

void VisitAddressEntryLines(
    const TRecordBook &book,
    const std::function<void(const TScannedLine &line, const TRecordFields &entry)> &visit) {
  VisitRecordLines(book, kAddressKind, visit);
}

void VisitRecordLines(
    const TRecordBook &book, const QByteArray &kind,
    const std::function<void(const TScannedLine &line, const TRecordFields &entry)> &visit) {
  // The lines of the sections whose markers FindLine finds, as [start, end) ranges.
  std::vector<std::pair<int, int>> sections;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const int marker = book.FindLine(SectionKey(kind, QByteArray(1, letter)).Marker);
    if (marker >= 0)
      sections.emplace_back(marker + 1, book.SectionEnd(marker + 1));
  }
  std::sort(sections.begin(), sections.end());
  std::size_t next = 0; // the first section that does not end before the line
  book.ScanLines(TEveryLine(), [&](const TScannedLine &line) {
    while (next < sections.size() && sections[next].second <= line.Index)
      ++next;
    const bool front = line.Marker.isEmpty(); // in front of the first marker
    if (front || (next < sections.size() && sections[next].first <= line.Index)) {
      // The fields stand in the book's bytes while visit runs: no copy of them is made.
      const std::array<QByteArrayView, kFieldCount> views = RecordFieldViews(line.Text);
      TRecordFields fields;
      for (std::size_t k = 0; k < fields.size(); ++k)
        fields[k] = QByteArray::fromRawData(views[k].data(), views[k].size());
      visit(line, fields);
    }
    return true;
  });
}

int FileAddressEntries(TRecordBook &book, QList<TRecordFields> entries, QStringList &skipped) {
  TAddressFiler filer(book, skipped);
  for (TRecordFields &fields : entries)
    filer.Add(fields);
  return filer.Finish();
}

void TAddressFiler::Add(TRecordFields &fields) {
  if (fields[0].isEmpty()) {
    skipped_.append(QString::fromLatin1(kNoName));
    return;
  }
  for (QByteArray &field : fields)
    ReplaceRefused(field);
  const TSectionKey key = SectionKey(kAddressKind, fields[0]);
  if (key.Refused()) {
    skipped_.append(QString::fromLatin1(kBlankName));
    return;
  }
  int marker = -1; // in front of the book, also for a letter whose marker is missing
  if (key.Place == TFilingPlace::fpSection) {
    auto found = markers_.constFind(key.Marker);
    if (found == markers_.constEnd())
      found = markers_.insert(key.Marker, book_.FindLine(key.Marker));
    marker = *found;
  }
  filed_.push_back({marker, static_cast<qsizetype>(filed_.size()), MakeRecordLine(fields)});
  fields = {};
}

int TAddressFiler::Finish() {
  // The book becomes what Add would make of it filing the entries one by one from the last to
  // the first, so that each section lists them in their order. A record goes right after its
  // marker whatever else was filed before it, so only the order within a section matters:
  // filing the sections from the last marker to the first gives the same book, and every
  // marker still stands where it stood before the import when its section is filed (all that
  // was filed so far stands after it), so the record goes in at the index found at the start,
  // with no search.
  std::sort(filed_.begin(), filed_.end(), [](const TFiling &a, const TFiling &b) {
    return a.Marker != b.Marker ? a.Marker > b.Marker : a.Order > b.Order;
  });
  for (TFiling &filing : filed_) {
    book_.InsertLine(filing.Marker + 1, filing.Line);
    filing.Line = QByteArray();
  }
  const int count = static_cast<int>(filed_.size());
  filed_.clear();
  return count;
}

QByteArray AppendEntries(const QList<TRecordFields> &entries, const TAppendEntry &append,
                         QByteArray head) {
  for (const TRecordFields &entry : entries)
    append(head, entry);
  return head;
}

bool IsBlankText(QByteArrayView bytes) {
  for (const char c : bytes) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      return false;
  }
  return true;
}

QList<std::pair<QString, int>> CountedTexts(const QStringList &texts) {
  QList<std::pair<QString, int>> counted;
  QHash<QString, qsizetype> at;
  for (const QString &text : texts) {
    const auto found = at.constFind(text);
    if (found == at.constEnd()) {
      at.insert(text, counted.size());
      counted.append({text, 1});
    } else {
      ++counted[*found].second;
    }
  }
  return counted;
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
