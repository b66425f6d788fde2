// Reading vCard 2.1, 3.0 and 4.0: the file's lines unfolded, the cards found, and each card's
// properties put into the record fields by the field table.

#include "core/text.h"
#include "exchange/contact_fields.h"
#include "exchange/vcard.h"
#include "exchange/vcard_property.h"
#include "exchange/vcard_table.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace kel {
namespace {

using namespace vcard;

// The reason a card is skipped when the file ends inside it, shown in the import notice.
const char *const kCutOff = "cut off before END:VCARD";
// The reason a card is skipped when nothing in it gives a name.
const char *const kNoName = "no name (no FN, N, ORG or e-mail)";

// A full name from N (family; given; additional; prefixes; suffixes): prefixes, given names,
// additional names, family names, suffixes, joined by single spaces, empty parts left out.
QString NameFromN(const TProperty &property, bool version21) {
  const QString value = DecodeValue(property);
  const QList<QStringView> components = SplitEscaped(value, u';');
  QStringList words;
  for (const int index : {3, 1, 2, 0, 4}) {
    if (index >= components.size())
      continue;
    for (const QStringView item : SplitEscaped(components[index], u',')) {
      const QString word = Unescape(item, version21).trimmed();
      if (!word.isEmpty())
        words.append(word);
    }
  }
  return words.join(u' ');
}

// Line breaks as LF.
void WithLineFeeds(QByteArray &bytes) {
  if (bytes.contains('\r')) {
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
  }
}

// The component of a structured value (UTF-8, escapes still in it): the bytes between the
// separators that no backslash escapes.
QByteArray Component(const QByteArray &value, int component) {
  qsizetype start = 0;
  int at = 0;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == ';') {
      if (at == component)
        return value.sliced(start, i - start);
      ++at;
      start = i + 1;
    }
  }
  return at == component ? value.sliced(start) : QByteArray();
}

// The values of a row other than the name's from a property in plain text (no transfer
// encoding, no CHARSET), read on its bytes: the same texts as DecodeValue and Unescape give,
// without making a text of a value that may be long. The property's value is used up.
std::array<QByteArray, 2> PlainValues(const TPropertyRow &row, TProperty &property,
                                      bool version21) {
  QByteArray bytes = AsUtf8(property.Value);
  property.Value = QByteArray(); // bytes alone hold the value now: edited in place
  std::array<QByteArray, 2> texts;
  if (row.Parts[0].Component < 0) {
    UnescapeInPlace(bytes, version21);
    WithLineFeeds(bytes);
    if (property.UriValue && bytes.size() >= 4 && bytes.first(4).toLower() == "tel:")
      bytes.remove(0, 4);
    texts[0] = std::move(bytes);
    return texts;
  }
  for (std::size_t k = 0; k < row.Parts.size(); ++k) {
    if (row.Parts[k].Field < 0)
      continue;
    texts[k] = Component(bytes, row.Parts[k].Component);
    UnescapeInPlace(texts[k], version21);
    WithLineFeeds(texts[k]);
  }
  return texts;
}

// Puts the property's values into the fields of the row; false, leaving the fields alone,
// when every value it has for them is empty. A value put in a field may be used up.
bool FillRow(const TPropertyRow &row, TProperty &property, bool version21, TRecordFields &fields) {
  if (row.Parts[0].Field != 0 && property.Encoding.isEmpty() && property.Charset.isEmpty()) {
    std::array<QByteArray, 2> texts = PlainValues(row, property, version21);
    if (texts[0].isEmpty() && texts[1].isEmpty())
      return false;
    for (std::size_t k = 0; k < row.Parts.size(); ++k) {
      if (row.Parts[k].Field >= 0)
        fields[static_cast<std::size_t>(row.Parts[k].Field)] = std::move(texts[k]);
    }
    return true;
  }
  const QString value = DecodeValue(property);
  std::array<QString, 2> texts;
  bool any = false;
  for (std::size_t k = 0; k < row.Parts.size(); ++k) {
    const TPart &part = row.Parts[k];
    if (part.Field < 0)
      continue;
    if (part.Component < 0) {
      texts[k] = Unescape(value, version21);
      if (part.Field == 0)
        texts[k] = texts[k].trimmed();
      if (property.UriValue && texts[k].startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
        texts[k].remove(0, 4);
    } else {
      const QList<QStringView> components = SplitEscaped(value, u';');
      if (part.Component < components.size())
        texts[k] = Unescape(components[part.Component], version21);
    }
    any = any || !texts[k].isEmpty();
  }
  if (!any)
    return false;
  for (std::size_t k = 0; k < row.Parts.size(); ++k) {
    if (row.Parts[k].Field >= 0)
      fields[static_cast<std::size_t>(row.Parts[k].Field)] = EncodeText(texts[k]);
  }
  return true;
}

// Whether the property holds anything but blanks and separators: a value that would fill a
// field.
bool HasValue(const TProperty &property) {
  for (const char c : property.Value) {
    if (c != ' ' && c != '\t' && c != ';' && c != ',')
      return true;
  }
  return false;
}

// The organization name: the first component of ORG.
QString NameFromOrg(const TProperty &property, bool version21) {
  const QString value = DecodeValue(property);
  const QList<QStringView> components = SplitEscaped(value, u';');
  return Unescape(components.front(), version21).trimmed();
}

// "more than one e-mail; the first was kept", once per card.
void NoteDropped(QStringList &notes, const QString &what) {
  if (!notes.contains(what))
    notes.append(what);
}

QString MoreThanOne(const TPropertyRow &row) {
  return QStringLiteral("more than one %1; the first was kept").arg(QLatin1String(row.Noun));
}

// The fields of one card from its properties (mapped ones only, in file order); what could not
// be kept is noted in dropped.
TRecordFields CardFields(QList<TProperty> &properties, bool version21, QStringList &dropped) {
  TRecordFields fields;
  std::array<bool, kRowCount> filled{};
  QList<TProperty *> others;
  const TProperty *n = nullptr;
  const TProperty *org = nullptr;
  for (TProperty &property : properties) {
    if (property.Name == "N" || property.Name == "ORG") {
      const TProperty *&first = property.Name == "N" ? n : org;
      if (!first)
        first = &property;
      continue;
    }
    const int r = RowByType(property);
    if (r < 0) {
      others.append(&property);
      continue;
    }
    const auto row = static_cast<std::size_t>(r);
    if (!filled[row])
      filled[row] = FillRow(kRows[row], property, version21, fields);
    else if (HasValue(property) && row != kNameRow)
      NoteDropped(dropped, MoreThanOne(kRows[row]));
  }
  for (TProperty *property : others) {
    bool placed = false;
    for (std::size_t row = 0; row < kRowCount && !placed; ++row) {
      if (kRows[row].TakesOthers && !filled[row] && property->Name == kRows[row].Name) {
        filled[row] = FillRow(kRows[row], *property, version21, fields);
        placed = true;
      }
    }
    if (!placed && HasValue(*property)) {
      NoteDropped(dropped, property->Name == "TEL"
                               ? QStringLiteral("more phone numbers than the three phone fields "
                                                "and fax; the first ones were kept")
                               : QStringLiteral("more than one address; the first was kept"));
    }
  }
  if (!filled[kNameRow] && n)
    fields[0] = EncodeText(NameFromN(*n, version21));
  if (fields[0].isEmpty() && org)
    fields[0] = EncodeText(NameFromOrg(*org, version21));
  if (fields[0].isEmpty())
    fields[0] = fields[7].trimmed();
  return fields;
}

// Whether the value is the word, in any letter case, blanks around it aside.
bool IsWord(const QByteArray &value, const char *word) {
  return value.trimmed().compare(word, Qt::CaseInsensitive) == 0;
}

// Whether an AGENT value opens a nested card on the line itself.
bool IsBeginVCard(const QByteArray &value) {
  return value.trimmed().compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0;
}

// Reads content lines one at a time and keeps the card they belong to.
class TCardReader {
public:
  TCardReader(TVCardRead &result, const std::function<void(TRecordFields &card)> &take)
      : result_(result), take_(take) {}

  bool Version21() const { return version21_; }

  void Take(QByteArray &&line) {
    std::optional<TProperty> property = ParseProperty(std::move(line));
    if (!property)
      return;
    const bool begin = property->Name == "BEGIN" && IsWord(property->Value, "VCARD");
    const bool end = property->Name == "END" && IsWord(property->Value, "VCARD");
    sawBegin_ = sawBegin_ || begin;
    if (inCard_ && nested_ > 0) { // a 2.1 AGENT's card, passed over
      nested_ += begin ? 1 : end ? -1 : 0;
      return;
    }
    if (inCard_ && property->Name == "AGENT" && IsBeginVCard(property->Value)) {
      nested_ = 1; // AGENT:BEGIN:VCARD, the nested card's lines follow
      return;
    }
    if (begin) {
      if (inCard_ && lastName_ == "AGENT") {
        nested_ = 1;
        return;
      }
      if (inCard_)
        result_.Skipped.append(QString::fromLatin1(kCutOff));
      inCard_ = true;
      version21_ = false;
      group_ = false;
      lastName_.clear();
      properties_.clear();
      return;
    }
    if (!inCard_)
      return;
    if (end) {
      if (group_)
        ++result_.ListsSkipped;
      else
        TakeCard();
      inCard_ = false;
      properties_.clear();
      return;
    }
    lastName_ = property->Name;
    if (property->Name == "VERSION")
      version21_ = property->Value.trimmed() == "2.1";
    else if (property->Name == "KIND" || property->Name == "X-ADDRESSBOOKSERVER-KIND")
      group_ = group_ || IsWord(property->Value, "group");
    else if (property->Name == "N" || property->Name == "ORG" || HasRow(property->Name))
      properties_.append(std::move(*property));
  }

  void Finish() {
    if (inCard_)
      result_.Skipped.append(QString::fromLatin1(kCutOff));
    result_.NotVCard = !sawBegin_;
  }

private:
  // The card's fields handed on, or the reason it has no name.
  void TakeCard() {
    QStringList dropped;
    TRecordFields fields = CardFields(properties_, version21_, dropped);
    if (fields[0].isEmpty()) {
      result_.Skipped.append(QString::fromLatin1(kNoName));
    } else {
      result_.Dropped.append(dropped);
      take_(fields);
    }
  }

  TVCardRead &result_;
  const std::function<void(TRecordFields &card)> &take_;
  bool sawBegin_ = false;
  bool inCard_ = false;
  bool version21_ = false;
  bool group_ = false; // a contact group (KIND:group), not a person
  int nested_ = 0;
  QByteArray lastName_;
  QList<TProperty> properties_;
};

// The bytes without a byte-order mark; UTF-16 (with its mark) becomes UTF-8, kept in converted.
QByteArrayView WithoutByteOrderMark(const QByteArray &bytes, QByteArray &converted) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return QByteArrayView(bytes).sliced(3);
  const bool little = bytes.startsWith("\xFF\xFE");
  if (little || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    converted = QString(decoder.decode(QByteArrayView(bytes).sliced(2))).toUtf8();
    return converted;
  }
  return bytes;
}

// The physical lines one at a time: each ends at CR LF, LF or CR; text after the last line end
// is one more.
class TPhysicalLines {
public:
  explicit TPhysicalLines(QByteArrayView bytes) : bytes_(bytes) { Advance(); }

  bool AtEnd() const { return atEnd_; }
  QByteArrayView Current() const { return current_; }
  void Advance() {
    atEnd_ = next_ >= bytes_.size();
    if (atEnd_)
      return;
    const char *data = bytes_.data();
    qsizetype i = next_;
    while (i < bytes_.size() && data[i] != '\r' && data[i] != '\n')
      ++i;
    current_ = bytes_.sliced(next_, i - next_);
    if (i < bytes_.size() && data[i] == '\r' && i + 1 < bytes_.size() && data[i + 1] == '\n')
      ++i;
    next_ = i + 1;
  }

private:
  QByteArrayView bytes_;
  QByteArrayView current_;
  qsizetype next_ = 0;
  bool atEnd_ = false;
};

bool StartsWithBlank(QByteArrayView line) {
  return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

} // namespace

TVCardRead ReadVCards(const QByteArray &input) {
  QList<TRecordFields> cards;
  cards.reserve(input.count("BEGIN:") + input.count("begin:")); // about one per card
  TVCardRead result =
      ReadVCards(input, [&cards](TRecordFields &card) { cards.append(std::move(card)); });
  result.Cards = std::move(cards);
  return result;
}

TVCardRead ReadVCards(const QByteArray &input,
                      const std::function<void(TRecordFields &card)> &take) {
  TVCardRead result;
  QByteArray converted;
  const QByteArrayView bytes = WithoutByteOrderMark(input, converted);
  if (IsBlankText(bytes)) {
    result.Empty = true;
    return result;
  }
  TCardReader reader(result, take);
  QByteArray line;
  for (TPhysicalLines lines(bytes); !lines.AtEnd();) {
    if (lines.Current().isEmpty()) {
      lines.Advance();
      continue;
    }
    line = lines.Current().toByteArray();
    lines.Advance();
    // Unfold: a quoted-printable soft line break ("=" at the end) joins the next line as it
    // stands; a line beginning with a blank continues the one before, less that blank from
    // 3.0 on (2.1 folds in front of a blank that belongs to the text).
    std::optional<bool> quotedPrintable; // looked up once: joining lines keeps the header
    const auto isQuotedPrintable = [&] {
      if (!quotedPrintable)
        quotedPrintable = IsQuotedPrintable(line);
      return *quotedPrintable;
    };
    for (;;) {
      if (!lines.AtEnd() && line.endsWith('=') && isQuotedPrintable()) {
        line.chop(1);
        line += lines.Current();
        lines.Advance();
      } else if (!lines.AtEnd() && StartsWithBlank(lines.Current())) {
        line += reader.Version21() ? lines.Current() : lines.Current().sliced(1);
        lines.Advance();
      } else {
        break;
      }
    }
    reader.Take(std::move(line));
  }
  reader.Finish();
  return result;
}

} // namespace kel
