// The pairs' records found in three passes: by the agreed line, then by title, then by fields
// in common, each pass taking only the records no earlier one claimed.

#include "sync/record_match.h"

namespace kel {
namespace {

// Fields equal without the blanks around them, the title left out.
int FieldsInCommon(const TRecordFields &a, const TRecordFields &b) {
  // The title at index 0 is skipped, and a field blank in both records does not count, or two
  // sparse records would seem alike.
  int common = 0;
  for (std::size_t k = 1; k < a.size(); ++k) {
    const QByteArray x = a[k].trimmed();
    if (!x.isEmpty() && x == b[k].trimmed())
      ++common;
  }
  return common;
}

// Walking back and prepending leaves each line's records in book order, and each is taken once: if
// records 3 and 7 hold the same line, the first pair with it gets 3 and the second 7. Edited stays
// false, as the line is unchanged.
void MatchByLine(const std::vector<QByteArray> &lines, TBookRecords &records,
                 std::vector<TRecordMatch> &matches) {
  QHash<QByteArray, QList<int>> byLine;
  for (int i = records.Size() - 1; i >= 0; --i)
    byLine[records.Entry(i).Line].prepend(i);
  for (std::size_t p = 0; p < lines.size(); ++p) {
    const auto found = byLine.find(lines[p]);
    if (found != byLine.end() && !found->isEmpty()) {
      matches[p].Entry = found->takeFirst();
      records.Claim(matches[p].Entry);
    }
  }
}

void MatchByTitle(const TItemKind &kind, const std::vector<QByteArray> &lines,
                  TBookRecords &records, std::vector<TRecordMatch> &matches) {
  QHash<QByteArray, QList<int>> byTitle = records.OpenByTitle();
  for (std::size_t p = 0; p < lines.size(); ++p) {
    if (matches[p].Entry >= 0 || lines[p].isEmpty())
      continue;
    // The agreed line goes through the same Filed step as the records, so that both titles are
    // compared in one form.
    const auto found = byTitle.find(kind.Filed(ReadRecordLine(lines[p]))[0]);
    if (found == byTitle.end())
      continue;
    while (!found->isEmpty() && records.Claimed(found->first()))
      found->removeFirst();
    if (!found->isEmpty()) {
      matches[p] = {found->takeFirst(), true};
      records.Claim(matches[p].Entry);
    }
  }
}

void MatchByFields(const TItemKind &kind, const std::vector<QByteArray> &lines,
                   TBookRecords &records, std::vector<TRecordMatch> &matches) {
  // Bounds the work of comparing each open pair with each open record: 2000 by 2000 still runs,
  // 2001 by 2000 does not. When the pass is skipped, its pairs keep Entry at -1, as if their
  // records were gone.
  constexpr qsizetype kMostComparisons = 4'000'000;
  std::vector<int> open;
  for (int i = 0; i < records.Size(); ++i) {
    if (!records.Claimed(i))
      open.push_back(i);
  }
  qsizetype unmatched = 0;
  for (const TRecordMatch &match : matches)
    unmatched += match.Entry < 0 ? 1 : 0;
  if (open.empty() || unmatched * static_cast<qsizetype>(open.size()) > kMostComparisons)
    return;
  for (std::size_t p = 0; p < lines.size(); ++p) {
    if (matches[p].Entry >= 0 || lines[p].isEmpty())
      continue;
    const TRecordFields agreed = kind.Filed(ReadRecordLine(lines[p]));
    // Starting at 1 with a strict comparison demands at least two fields in common and lets the
    // earlier record win a tie: counts of 1, 2, 3, 3 choose the third record.
    int best = -1, bestCommon = 1;
    for (int i : open) {
      // The open list was made before this pass and does not shrink, so records claimed for
      // earlier pairs are passed over here.
      if (records.Claimed(i))
        continue;
      const int common = FieldsInCommon(agreed, records.Filed(i));
      if (common > bestCommon)
        best = i, bestCommon = common;
    }
    if (best >= 0) {
      matches[p] = {best, true};
      records.Claim(best);
    }
  }
}

} // namespace

// Only a reference to entries is kept, so the caller's vector must outlive this object and not
// change; filed_ and claimed_ share its indexes.
TBookRecords::TBookRecords(const TItemKind &kind, const std::vector<TSyncEntry> &entries)
    : entries_(entries), claimed_(entries.size(), false) {
  filed_.reserve(entries.size());
  for (const TSyncEntry &entry : entries)
    filed_.push_back(kind.Filed(entry.Fields));
}

QHash<QByteArray, QList<int>> TBookRecords::OpenByTitle() const {
  QHash<QByteArray, QList<int>> byTitle;
  for (int i = Size() - 1; i >= 0; --i) {
    if (!Claimed(i))
      byTitle[Filed(i)[0]].prepend(i);
  }
  return byTitle;
}

// The order of the passes matters: exact lines claim first, so an edited pair cannot take by title
// a record that still stands unchanged for another. The result has the indexes of agreedLines, and
// the claims stay in records for the caller.
std::vector<TRecordMatch> MatchRecords(const TItemKind &kind,
                                       const std::vector<QByteArray> &agreedLines,
                                       TBookRecords &records) {
  std::vector<TRecordMatch> matches(agreedLines.size());
  MatchByLine(agreedLines, records, matches);
  MatchByTitle(kind, agreedLines, records, matches);
  MatchByFields(kind, agreedLines, records, matches);
  return matches;
}

} // namespace kel
