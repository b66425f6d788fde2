// A card's content lines: physical lines joined as the reader joins them, then the first card
// found as the reader finds it (a BEGIN:VCARD, its lines, its END:VCARD).

#include "sync/card_lines.h"

#include <QByteArrayView>

#include <utility>

namespace kel::card {
namespace {

using namespace vcard;

bool StartsWithBlank(QByteArrayView line) {
  return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

bool IsVCardWord(const QByteArray &value) {
  return value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
}

// The card text's physical lines, each with its line end.
QList<QByteArrayView> PhysicalLines(QByteArrayView bytes) {
  // The lines are views into bytes, so the text has to outlive the list.
  QList<QByteArrayView> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype i = start;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
      ++i;
    // CR LF is one line end of two bytes, a lone CR or LF one of a single byte. Text without a
    // final line end still gives its last line: "a\r\nb" becomes "a\r\n" and "b".
    if (i < bytes.size())
      i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    lines.append(bytes.sliced(start, i - start));
    start = i;
  }
  return lines;
}

QByteArrayView WithoutLineEnd(QByteArrayView line) {
  while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
    line.chop(1);
  return line;
}

// The content line that begins at physical line p, with the lines that continue it (a fold;
// in a quoted-printable value, a soft line break); p moves past them.
TContentLine NextContentLine(const QList<QByteArrayView> &physical, qsizetype &p, bool version21) {
  TContentLine line;
  line.Raw = physical[p].toByteArray();
  line.Text = WithoutLineEnd(physical[p]).toByteArray();
  ++p;
  // A blank line takes no continuation: a following line that starts with a blank becomes a
  // content line of its own.
  if (line.Text.isEmpty())
    return line;
  std::optional<bool> quotedPrintable;
  while (p < physical.size()) {
    // The soft break is tested before the fold, so a quoted-printable continuation keeps its
    // leading blank: "a=" and " b" join to "a b". The encoding is looked up when the text first
    // ends in "=" and the result holds for the rest of the line.
    if (line.Text.endsWith('=')) {
      if (!quotedPrintable)
        quotedPrintable = IsQuotedPrintable(line.Text);
      if (*quotedPrintable) {
        line.Text.chop(1);
        line.Text += WithoutLineEnd(physical[p]);
        line.Raw += physical[p];
        ++p;
        continue;
      }
    }
    if (!StartsWithBlank(physical[p]))
      break;
    const QByteArrayView more = WithoutLineEnd(physical[p]);
    // In 2.1 the blank of a fold belongs to the value: "ab" and " cd" give "ab cd" there and
    // "abcd" in other versions.
    line.Text += version21 ? more : more.sliced(1);
    line.Raw += physical[p];
    ++p;
  }
  line.Property = ParseProperty(QByteArrayView(line.Text));
  return line;
}

// Follows the content lines in order and marks those of the first card as the reader finds it.
class TFirstCard {
public:
  bool Version21() const { return version21_; }

  // Marks line, which comes after the lines before it.
  void Mark(QList<TContentLine> &before, TContentLine &line) {
    // Lines without a property change no state and stay unmarked, so a line with InCard set has a
    // Property that can be read without a check.
    if (!line.Property)
      return;
    const TProperty &property = *line.Property;
    const bool begin = property.Name == "BEGIN" && IsVCardWord(property.Value);
    const bool end = property.Name == "END" && IsVCardWord(property.Value);
    if (state_ == sBefore) {
      if (begin)
        Begin(before, line);
      return;
    }
    if (state_ == sAfter)
      return;
    // Nesting is looked at before END, or the END:VCARD of an AGENT's card would close the outer
    // one. The nested card starts either on the AGENT line itself or with a BEGIN:VCARD right
    // after an AGENT line; its lines stay unmarked until the depth is back at 0.
    if (nested_ > 0) {
      nested_ += begin ? 1 : end ? -1 : 0;
    } else if (property.Name == "AGENT" &&
               property.Value.trimmed().compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0) {
      nested_ = 1;
    } else if (begin && lastName_ == "AGENT") {
      nested_ = 1;
    } else if (end) {
      state_ = sAfter;
      line.CardEnd = true;
    } else if (begin) {
      // The card so far is cut off: the reader skips it and starts again here.
      for (qsizetype j = cardBegin_; j < before.size(); ++j) {
        before[j].InCard = false;
        before[j].CardBegin = false;
      }
      Begin(before, line);
    } else {
      line.InCard = true;
      lastName_ = property.Name;
      if (property.Name == "VERSION")
        version21_ = property.Value.trimmed() == "2.1";
    }
  }

private:
  void Begin(const QList<TContentLine> &before, TContentLine &line) {
    state_ = sIn;
    // The line is appended only after Mark returns, so the size of before is the index it will
    // get.
    cardBegin_ = before.size();
    line.CardBegin = true;
    version21_ = false;
    lastName_.clear();
  }

  enum { sBefore, sIn, sAfter } state_ = sBefore;
  bool version21_ = false;
  int nested_ = 0; // depth in a nested card
  QByteArray lastName_;
  qsizetype cardBegin_ = 0;
};

} // namespace

QList<TContentLine> ContentLines(const QByteArray &text) {
  const QList<QByteArrayView> physical = PhysicalLines(text);
  QList<TContentLine> lines;
  TFirstCard card;
  for (qsizetype p = 0; p < physical.size();) {
    // The version is the one known before this line is joined, so a VERSION line affects the
    // unfolding of the lines after it, not its own.
    TContentLine line = NextContentLine(physical, p, card.Version21());
    card.Mark(lines, line);
    // Set after Mark, so that the VERSION line already carries its own version and the END line
    // the card's final one, which the merge takes for the lines it adds.
    line.Version21 = card.Version21();
    lines.append(std::move(line));
  }
  return lines;
}

// One non-empty part is enough. Parts with a negative Field are passed over, so a property that
// fills only those gives no value.
bool GivesValue(const TPropertyRow &row, const TProperty &property, bool version21) {
  const QString value = DecodeValue(property);
  for (const TPart &part : row.Parts) {
    if (part.Field < 0)
      continue;
    QString text;
    if (part.Component < 0) {
      text = Unescape(value, version21);
      // Field 0 is trimmed, so blanks alone count as no value for it; in other fields they do
      // count.
      if (part.Field == 0)
        text = text.trimmed();
      if (property.UriValue && text.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
        text.remove(0, 4);
    } else {
      const QList<QStringView> components = SplitEscaped(value, u';');
      // A value with fewer components than the row asks for leaves the text empty: "a;b" has
      // nothing for component 2.
      if (part.Component < components.size())
        text = Unescape(components[part.Component], version21);
    }
    if (!text.isEmpty())
      return true;
  }
  return false;
}

// Works in two passes: properties that RowByType places come first, in card order, and the others
// then fill rows still free. A single pass would let an early property without a fitting type take
// a row from a later one that has it.
TSources FindSources(const QList<TContentLine> &lines) {
  TSources sources;
  sources.Rows.fill(-1);
  QList<int> others;
  for (int i = 0; i < lines.size(); ++i) {
    const TContentLine &line = lines[i];
    // The END line is not marked InCard, so it has to be caught before that check.
    if (line.CardEnd)
      sources.End = i;
    if (!line.InCard)
      continue;
    const TProperty &property = *line.Property;
    if (property.Name == "N") {
      // The first N is taken even when its value is empty, unlike the rows below, which wait for a
      // property that gives a value.
      if (sources.N < 0)
        sources.N = i;
      continue;
    }
    const int r = RowByType(property);
    if (r < 0) {
      if (HasRow(property.Name))
        others.append(i);
      continue;
    }
    const auto row = static_cast<std::size_t>(r);
    if (sources.Rows[row] < 0 && GivesValue(kRows[row], property, line.Version21))
      sources.Rows[row] = i;
  }
  for (const int i : others) {
    const TContentLine &line = lines[i];
    for (std::size_t row = 0; row < kRowCount; ++row) {
      // Each leftover property is tried only on the first free row of its name that takes others.
      // If it gives no value there it is dropped, and the row stays free for the next one.
      if (kRows[row].TakesOthers && sources.Rows[row] < 0 &&
          line.Property->Name == kRows[row].Name) {
        if (GivesValue(kRows[row], *line.Property, line.Version21))
          sources.Rows[row] = i;
        break;
      }
    }
  }
  return sources;
}

QByteArray LineEndOf(const QByteArray &text) {
  const qsizetype at = text.indexOf('\n');
  const qsizetype cr = text.indexOf('\r');
  // Whichever of CR and LF comes first decides, so later lines with another ending have no effect.
  if (cr >= 0 && (at < 0 || cr < at))
    return cr + 1 < text.size() && text[cr + 1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
  return at >= 0 ? QByteArray("\n") : QByteArray("\r\n");
}

QByteArray WithServerLineEnds(const QByteArray &card) {
  // The check for CR also keeps the replacement below from turning an existing CR LF into CR CR
  // LF.
  if (card.contains('\r') || !card.contains('\n'))
    return card;
  QByteArray out = card;
  out.replace("\n", "\r\n");
  return out;
}

} // namespace kel::card
