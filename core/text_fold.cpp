#include "core/text_fold.h"

#include "core/text.h"

namespace kel {
namespace {

// Letters without a decomposition, folded to their usual Latin spelling; both cases.
const char *SpecialSpelling(char16_t c) {
  switch (c) {
  case u'ø':
  case u'Ø':
    return "o";
  case u'æ':
  case u'Æ':
    return "ae";
  case u'œ':
  case u'Œ':
    return "oe";
  case u'ß':
  case u'ẞ':
    return "ss";
  case u'ł':
  case u'Ł':
    return "l";
  case u'đ':
  case u'Đ':
  case u'ð':
  case u'Ð':
    return "d";
  case u'þ':
  case u'Þ':
    return "th";
  case u'ı':
    return "i";
  default:
    return nullptr;
  }
}

bool AllAscii(QStringView text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x80)
      return false;
  }
  return true;
}

} // namespace

QString FoldText(QStringView text) {
  if (AllAscii(text))
    return text.toString().toLower();
  // Compatibility decomposition: accents come apart from their letters, and ligatures and
  // width forms fall to their plain letters ("ﬁ" fi, "Ａ" A).
  const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
  QString folded;
  folded.reserve(decomposed.size());
  for (qsizetype k = 0; k < decomposed.size(); ++k) {
    char32_t c = decomposed[k].unicode();
    if (QChar::isHighSurrogate(c) && k + 1 < decomposed.size() &&
        decomposed[k + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(decomposed[k], decomposed[k + 1]);
      ++k;
    }
    if (QChar::isMark(c))
      continue;
    if (const char *spelling = SpecialSpelling(static_cast<char16_t>(c)); c < 0x10000 && spelling) {
      folded += QLatin1StringView(spelling);
      continue;
    }
    // Full case folding where it differs from the simple one that QChar knows.
    if (c == U'ẞ') {
      folded += QLatin1StringView("ss");
      continue;
    }
    const char32_t lower = QChar::toCaseFolded(c);
    if (const char *spelling = SpecialSpelling(static_cast<char16_t>(lower));
        lower < 0x10000 && spelling)
      folded += QLatin1StringView(spelling);
    else
      folded += QStringView(QChar::fromUcs4(lower));
  }
  return folded;
}

QString FoldBytes(const QByteArray &bytes) { return FoldText(DecodeBytes(bytes)); }

char FilingLetter(QStringView name) {
  qsizetype start = 0;
  while (start < name.size() && name[start].isSpace())
    ++start;
  if (start == name.size())
    return 0;
  // The first character with what follows it as one (a base letter and its marks, a surrogate
  // pair): fold it and take the first letter of the result.
  qsizetype end = start + 1;
  if (name[start].isHighSurrogate() && end < name.size())
    ++end;
  while (end < name.size() && name[end].isMark())
    ++end;
  const QString folded = FoldText(name.mid(start, end - start));
  if (folded.isEmpty())
    return 0;
  const char16_t letter = folded[0].unicode();
  return (letter >= u'a' && letter <= u'z') ? static_cast<char>(letter) : 0;
}

} // namespace kel
