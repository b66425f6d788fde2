#include "book/book_find.h"

#include "book/line_scan.h"
#include "book/record_line.h"
#include "core/text_fold.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace kel {
namespace {

bool IsAscii(QByteArrayView bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII text holds the lowercase ASCII query in either case.
bool HoldsAscii(QByteArrayView text, QByteArrayView query) {
  if (query.size() > text.size())
    return false;
  for (qsizetype start = 0; start + query.size() <= text.size(); ++start) {
    qsizetype k = 0;
    while (k < query.size() && LowerAscii(text[start + k]) == query[k])
      ++k;
    if (k == query.size())
      return true;
  }
  return false;
}

// How common a byte is in address books (names, streets, phones, e-mails, notes): the scan
// looks for the query's two least common bytes. Letters by their frequency in Latin-script
// names and words; digits, blanks and the field separator are everywhere.
int Commonness(char c) {
  static const std::array<unsigned char, 128> table = [] {
    std::array<unsigned char, 128> t{};
    t.fill(20);                                             // signs
    const char *byFrequency = "qxzjkvwyfbgpmhcudlstrnoiae"; // rarest first
    for (int k = 0; byFrequency[k]; ++k)
      t[static_cast<unsigned char>(byFrequency[k])] = static_cast<unsigned char>(10 + 3 * k);
    for (char d = '0'; d <= '9'; ++d)
      t[static_cast<unsigned char>(d)] = 90;
    for (char c : {' ', '*', '.', '@', '-'})
      t[static_cast<unsigned char>(c)] = 95;
    return t;
  }();
  return table[static_cast<unsigned char>(c) & 0x7f];
}

// The character that starts at `at` as the window shows it: a UTF-8 sequence when at starts a
// valid one, else the byte as Latin-1. Sets *inside when at continues a valid sequence that
// starts in front of it (its character was looked at already).
char32_t CharacterAt(const char *at, const char *begin, const char *end, bool *inside) {
  *inside = false;
  const auto byte = [](const char *p) { return static_cast<unsigned char>(*p); };
  const unsigned char c = byte(at);
  if ((c & 0xc0) == 0x80) {
    // A continuation byte: part of a valid sequence when a lead byte stands close in front.
    for (const char *lead = at - 1; lead >= begin && at - lead < 4; --lead) {
      const unsigned char b = byte(lead);
      if ((b & 0xc0) == 0x80)
        continue;
      const int length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 1;
      *inside = length > at - lead && end - lead >= length;
      break;
    }
    return c;
  }
  const int length = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 1;
  if (length == 1 || end - at < length)
    return c;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(QByteArrayView(at, length));
  if (decoder.hasError() || text.isEmpty())
    return c;
  return text.size() == 2 ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode();
}

QString FoldCharacter(char32_t c) {
  const char32_t units[] = {c};
  return FoldText(QString::fromUcs4(units, 1));
}

// Whether a character beyond ASCII folds to text that holds an ASCII character: only such a
// character can be part of a match of an ASCII query. Kept for the characters met, per thread.
bool FoldsToAscii(char32_t c) {
  if (c >= 0x10000) {
    const QString folded = FoldCharacter(c);
    return std::any_of(folded.begin(), folded.end(), [](QChar u) { return u.unicode() < 0x80; });
  }
  thread_local std::array<unsigned char, 0x10000> known{}; // 0 not yet, 1 no, 2 yes
  unsigned char &entry = known[c];
  if (entry == 0) {
    const QString folded = FoldCharacter(c);
    entry = std::any_of(folded.begin(), folded.end(), [](QChar u) { return u.unicode() < 0x80; })
                ? 2
                : 1;
  }
  return entry == 2;
}

} // namespace

// Where the scan looks closer (see the header).
class TFindQuery::TProbe : public TLineProbe {
public:
  explicit TProbe(const TFindQuery &query) : query_(query) {
    const QByteArray &ascii = query.ascii_;
    if (!query.digits_.isEmpty()) {
      // A number: every place where its first digit stands (phones are written in many ways).
      pair_.A1 = pair_.B1 = pair_.A2 = pair_.B2 = query.digits_[0];
      mode_ = TMode::mDigits;
    } else if (!ascii.isEmpty()) {
      qsizetype first = 0;
      for (qsizetype k = 1; k < ascii.size(); ++k) {
        if (Commonness(ascii[k]) < Commonness(ascii[first]))
          first = k;
      }
      qsizetype second = first;
      for (qsizetype k = 0; k < ascii.size(); ++k) {
        if (k != first && (second == first || Commonness(ascii[k]) < Commonness(ascii[second])))
          second = k;
      }
      if (second < first)
        std::swap(first, second);
      offset_ = first;
      pair_.A1 = ascii[first];
      pair_.B1 = UpperAscii(ascii[first]);
      pair_.A2 = ascii[second];
      pair_.B2 = UpperAscii(ascii[second]);
      pair_.Gap = second - first;
      mode_ = TMode::mAscii;
    } else {
      // Beyond ASCII: only characters beyond ASCII can hold it. The pair asks for a byte no
      // ASCII text has, so only those are found.
      pair_.A1 = pair_.B1 = pair_.A2 = pair_.B2 = static_cast<char>(0x80);
      unit_ = query.folded_[0];
      for (QChar u : query.folded_) {
        if (u.unicode() >= 0x80) {
          unit_ = u;
          break;
        }
      }
      mode_ = TMode::mBeyondAscii;
    }
  }

  const char *Next(const char *p, const char *end) const override {
    return scan::FindPair(p, end, pair_);
  }

  bool Worth(const char *at, const char *begin, const char *end) const override {
    if (static_cast<unsigned char>(*at) < 0x80) {
      if (mode_ == TMode::mDigits)
        return DigitsFrom(at, end);
      if (mode_ != TMode::mAscii)
        return true;
      const QByteArray &ascii = query_.ascii_;
      const char *start = at - offset_;
      if (start < begin || end - start < ascii.size())
        return false;
      for (qsizetype k = 0; k < ascii.size(); ++k) {
        if (LowerAscii(start[k]) != ascii[k])
          return false;
      }
      return true;
    }
    bool inside = false;
    const char32_t c = CharacterAt(at, begin, end, &inside);
    if (inside)
      return false;
    switch (mode_) {
    case TMode::mAscii:
    case TMode::mDigits:
      return FoldsToAscii(c);
    case TMode::mBeyondAscii:
      return FoldCharacter(c).contains(unit_);
    }
    return true;
  }

private:
  // Whether the number's digits follow from `at` (its first digit) in order, anything but a
  // digit between them, within one field: where a phone field's digits hold the number, and
  // where the number stands as text, they do.
  bool DigitsFrom(const char *at, const char *end) const {
    const QByteArray &digits = query_.digits_;
    qsizetype matched = 0;
    for (const char *p = at; p < end && matched < digits.size(); ++p) {
      const char c = *p;
      if (c >= '0' && c <= '9') {
        if (c != digits[matched])
          return false;
        ++matched;
      } else if (c == '*' || c == '\r' || c == '\n') {
        return false;
      }
    }
    return matched == digits.size();
  }

  enum class TMode { mAscii, mBeyondAscii, mDigits };
  const TFindQuery &query_;
  scan::TPairProbe pair_;
  qsizetype offset_ = 0; // where the pair's first byte stands in the query
  QChar unit_;           // a character beyond ASCII every match holds
  TMode mode_ = TMode::mAscii;
};

TFindQuery::TFindQuery(const QString &typed) : folded_(FoldText(typed.trimmed())) {
  if (folded_.isEmpty())
    return;
  const QByteArray utf8 = folded_.toUtf8();
  if (IsAscii(utf8))
    ascii_ = utf8;
  // A number: digits with blanks, dashes, dots and brackets between, and a leading +.
  const QString text = typed.trimmed();
  QByteArray digits;
  bool number = true;
  for (qsizetype k = 0; k < text.size() && number; ++k) {
    const QChar c = text[k];
    if (c >= u'0' && c <= u'9')
      digits += static_cast<char>(c.unicode());
    else if (!(c == u' ' || c == u'-' || c == u'.' || c == u'(' || c == u')' ||
               (c == u'+' && k == 0)))
      number = false;
  }
  if (number && digits.size() >= 3)
    digits_ = digits;
  probe_ = std::make_unique<TProbe>(*this);
}

TFindQuery::~TFindQuery() = default;

const TLineProbe &TFindQuery::Probe() const { return *probe_; }

bool TFindQuery::Matches(QByteArrayView line, const QByteArray &kind) const {
  if (Empty())
    return false;
  const std::array<QByteArrayView, kFieldCount> fields = RecordFieldViews(line);
  for (QByteArrayView field : fields) {
    if (field.isEmpty())
      continue;
    if (IsAscii(field)) {
      if (!ascii_.isEmpty() && HoldsAscii(field, ascii_))
        return true;
    } else if (FoldBytes(field.toByteArray()).contains(folded_)) {
      return true;
    }
  }
  if (digits_.isEmpty() || kind != kAddressKind)
    return false;
  // Home, personal and business phone, and fax.
  for (int k : {1, 2, 3, 6}) {
    QByteArray digits;
    for (char c : fields[static_cast<std::size_t>(k)]) {
      if (c >= '0' && c <= '9')
        digits += c;
    }
    if (digits.contains(digits_))
      return true;
  }
  return false;
}

QByteArray KindOfRecord(QByteArrayView marker, QByteArrayView line) {
  switch (SectionRole(marker)) {
  case TSectionRole::srAddresses:
    return kAddressKind;
  case TSectionRole::srNotes:
    return kNoteKind;
  case TSectionRole::srMixed:
    break;
  }
  const std::array<QByteArrayView, kFieldCount> fields = RecordFieldViews(line);
  return LooksLikeNote(fields[1], fields[2]) ? kNoteKind : kAddressKind;
}

} // namespace kel
