#include "book/vcard.h"

#include "core/raised_error.h"
#include "core/text.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace kel {
namespace {

// ---------------------------------------------------------------------------------------------
// The field mapping, used by the writer and the reader alike.

// Where a field stands in a property: its whole value (component -1) or one component of a
// structured value such as ADR.
struct TPart {
  int Field;
  int Component;
};

struct TPropertyRow {
  const char *Name;      // the property, as written
  const char *Params;    // the parameters written after the name
  const char *ReadTypes; // TYPE values (lower case, comma-separated) that send a property of
                         // this name here when reading; empty: every property of the name
  int Rank;              // when one property matches several rows, the lowest rank wins
  bool TakesOthers;      // also takes, if still free, a property of its name that matched no row
  std::array<TPart, 2> Parts; // Field -1: no second part
};

constexpr int kAdrComponents = 7; // PO box; extended; street; locality; region; postcode; country
constexpr int kStreet = 2;
constexpr int kLocality = 3;
constexpr TPart kNoPart{-1, -1};

// In the order written. The first row, FN, is written even when the name is empty (vCard 4.0
// requires FN) and brings N with it.
constexpr TPropertyRow kRows[] = {
    {"FN", "", "", 0, false, {TPart{0, -1}, kNoPart}},
    {"TEL", ";TYPE=home,voice", "home", 3, true, {TPart{1, -1}, kNoPart}},
    {"TEL", ";TYPE=cell", "cell,mobile", 1, true, {TPart{2, -1}, kNoPart}},
    {"TEL", ";TYPE=work,voice", "work", 2, true, {TPart{3, -1}, kNoPart}},
    {"ADR", ";TYPE=home", "home", 0, true, {TPart{4, kStreet}, TPart{5, kLocality}}},
    {"TEL", ";TYPE=fax", "fax", 0, false, {TPart{6, -1}, kNoPart}},
    {"EMAIL", "", "", 0, false, {TPart{7, -1}, kNoPart}},
    {"URL", "", "", 0, false, {TPart{8, -1}, kNoPart}},
};
constexpr std::size_t kRowCount = std::size(kRows);
constexpr std::size_t kNameRow = 0;

// Reasons a card is skipped, shown in the import notice.
const char *const kCutOff = "cut off before END:VCARD";
const char *const kNoName = "no name (neither FN nor N)";
const char *const kNoLetter = "the name does not begin with a letter A to Z";

// ---------------------------------------------------------------------------------------------
// Writing.

constexpr qsizetype kFoldOctets = 75;

// Text value escaping of vCard 3.0 and 4.0.
QString Escape(const QString &text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\' || c == u',' || c == u';') {
      out += u'\\';
      out += c;
    } else if (c == u'\r' || c == u'\n') {
      out += QStringLiteral("\\n");
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Appends one content line, folded so that no physical line holds more than 75 octets before
// its CR LF; a fold never falls inside a UTF-8 character. Continuation lines begin with a blank.
void AppendFolded(QByteArray &out, const QByteArray &line) {
  const char *data = line.constData();
  const qsizetype size = line.size();
  qsizetype start = 0;          // of the part not yet appended
  qsizetype room = kFoldOctets; // octets this physical line may hold
  while (size - start > room) {
    qsizetype fold = start + room; // back to the first byte of the character there
    while (fold > start && (static_cast<unsigned char>(data[fold]) & 0xC0) == 0x80)
      --fold;
    if (fold == start) // not UTF-8 (never so for text from EncodeText): fold where it is full
      fold = start + room;
    out.append(data + start, fold - start);
    out += "\r\n ";
    start = fold;
    room = kFoldOctets - 1;
  }
  out.append(data + start, size - start);
  out += "\r\n";
}

// The N value of a full name: split into given and family name only when that is safe (two
// words parted by one space, no comma, the first not ending in a period as titles do), else the
// whole name as family name.
QString NameValue(const QString &name) {
  const QStringList words = name.split(u' ');
  if (words.size() == 2 && !words[0].isEmpty() && !words[1].isEmpty() && !name.contains(u',') &&
      !words[0].endsWith(u'.'))
    return Escape(words[1]) + u';' + Escape(words[0]) + QStringLiteral(";;;");
  return Escape(name) + QStringLiteral(";;;;");
}

// ---------------------------------------------------------------------------------------------
// Reading.

// One content line, taken apart.
struct TProperty {
  QByteArray Name;      // upper case, group left out
  QByteArrayList Types; // TYPE values and 2.1 bare parameters, lower case
  QByteArray Encoding;  // upper case: QUOTED-PRINTABLE, B, BASE64 or empty
  QByteArray Charset;
  bool UriValue = false;
  QByteArray Value; // as it stands in the file, unfolded
};

QByteArray Unquoted(QByteArray text) {
  text = text.trimmed();
  if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
    return text.mid(1, text.size() - 2);
  return text;
}

// The pieces of text between the separators that stand outside double quotes.
QList<QByteArrayView> SplitOutsideQuotes(QByteArrayView text, char separator) {
  QList<QByteArrayView> pieces;
  bool quoted = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else if (text[i] == separator && !quoted) {
      pieces.append(text.sliced(start, i - start));
      start = i + 1;
    }
  }
  pieces.append(text.sliced(start));
  return pieces;
}

void AddParameter(TProperty &property, QByteArrayView parameter) {
  const qsizetype equals = parameter.indexOf('=');
  if (equals < 0) { // vCard 2.1: a bare type or encoding
    const QByteArray word = parameter.toByteArray().trimmed().toUpper();
    if (word == "QUOTED-PRINTABLE" || word == "BASE64")
      property.Encoding = word;
    else if (!word.isEmpty() && word != "7BIT" && word != "8BIT")
      property.Types.append(word.toLower());
    return;
  }
  const QByteArray name = parameter.first(equals).toByteArray().trimmed().toUpper();
  const QByteArray value = parameter.sliced(equals + 1).toByteArray();
  if (name == "TYPE") { // TYPE=home,voice or TYPE="home,voice" or TYPE="home","voice"
    for (const QByteArray &type : Unquoted(value).split(',')) {
      const QByteArray bare = Unquoted(type).toLower();
      if (!bare.isEmpty())
        property.Types.append(bare);
    }
  } else if (name == "ENCODING") {
    property.Encoding = Unquoted(value).toUpper();
  } else if (name == "CHARSET") {
    property.Charset = Unquoted(value);
  } else if (name == "VALUE") {
    property.UriValue = Unquoted(value).toLower() == "uri";
  }
}

// Takes a content line apart: [group.]name *(;parameter) : value. None when it has no colon.
std::optional<TProperty> ParseProperty(QByteArrayView line) {
  qsizetype colon = -1;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size() && colon < 0; ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ':' && !quoted)
      colon = i;
  }
  if (colon < 0) // an unbalanced quote: take the first colon
    colon = line.indexOf(':');
  if (colon < 0)
    return std::nullopt;
  const QList<QByteArrayView> header = SplitOutsideQuotes(line.first(colon), ';');
  TProperty property;
  QByteArrayView name = header[0].trimmed();
  const qsizetype dot = name.lastIndexOf('.');
  if (dot >= 0)
    name = name.sliced(dot + 1);
  property.Name = name.toByteArray().toUpper();
  for (qsizetype k = 1; k < header.size(); ++k)
    AddParameter(property, header[k]);
  property.Value = line.sliced(colon + 1).toByteArray();
  return property;
}

bool IsQuotedPrintable(QByteArrayView line) {
  const std::optional<TProperty> property = ParseProperty(line);
  return property && property->Encoding == "QUOTED-PRINTABLE";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

QByteArray DecodeQuotedPrintable(const QByteArray &text) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '=' && i + 2 < size && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (c == '=' && i + 1 == size) {
      // a soft line break at the very end
    } else {
      out += c;
    }
  }
  return out;
}

// The value as text: transfer encoding undone, characters decoded by CHARSET when Qt knows it
// and the bytes fit it, else as the window shows bytes; line breaks become LF.
QString DecodeValue(const TProperty &property) {
  QByteArray bytes = property.Value;
  if (property.Encoding == "QUOTED-PRINTABLE")
    bytes = DecodeQuotedPrintable(bytes);
  else if (property.Encoding == "B" || property.Encoding == "BASE64")
    bytes = QByteArray::fromBase64(bytes);
  QString text;
  bool decoded = false;
  if (!property.Charset.isEmpty()) {
    QStringDecoder decoder(property.Charset.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
      text = decoder.decode(bytes);
      decoded = !decoder.hasError();
    }
  }
  if (!decoded)
    text = DecodeBytes(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

// Undoes the escaping of text values. vCard 2.1 escapes only a few characters and knows no \n;
// 3.0 and 4.0 writers escape more than the standards ask (Apple writes \:), so there a
// backslash simply stands for the character after it.
QString Unescape(QStringView text, bool version21) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\' && i + 1 < text.size()) {
      const QChar next = text[i + 1];
      if (!version21 && (next == u'n' || next == u'N')) {
        out += u'\n';
        ++i;
        continue;
      }
      if (!version21 || next == u'\\' || next == u';' || next == u',' || next == u':') {
        out += next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The pieces between separators that no backslash escapes; the pieces keep their escapes.
QList<QStringView> SplitEscaped(QStringView text, QChar separator) {
  QList<QStringView> pieces;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\')
      ++i;
    else if (text[i] == separator) {
      pieces.append(text.sliced(start, i - start));
      start = i + 1;
    }
  }
  pieces.append(text.sliced(start));
  return pieces;
}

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

bool HasType(const TProperty &property, QByteArrayView readTypes) {
  for (const QByteArray &type : property.Types) {
    for (QByteArrayView rest = readTypes; !rest.isEmpty();) {
      const qsizetype comma = rest.indexOf(',');
      if (rest.first(comma < 0 ? rest.size() : comma) == type)
        return true;
      rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
    }
  }
  return false;
}

// The row a property goes to by its types: the matching row of lowest rank; -1 when no row of
// its name matches.
int RowByType(const TProperty &property) {
  int best = -1;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const TPropertyRow &row = kRows[r];
    if (property.Name != row.Name)
      continue;
    if (*row.ReadTypes != '\0' && !HasType(property, row.ReadTypes))
      continue;
    if (best < 0 || row.Rank < kRows[static_cast<std::size_t>(best)].Rank)
      best = static_cast<int>(r);
  }
  return best;
}

bool HasRow(const QByteArray &name) {
  for (const TPropertyRow &row : kRows) {
    if (name == row.Name)
      return true;
  }
  return false;
}

// Puts the property's values into the fields of the row; false, leaving the fields alone,
// when every value it has for them is empty.
bool FillRow(const TPropertyRow &row, const TProperty &property, bool version21,
             TRecordFields &fields) {
  const QString value = DecodeValue(property);
  std::array<QString, 2> texts;
  bool any = false;
  for (std::size_t k = 0; k < row.Parts.size(); ++k) {
    const TPart &part = row.Parts[k];
    if (part.Field < 0)
      continue;
    if (part.Component < 0) {
      texts[k] = Unescape(value, version21);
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

// The fields of one card from its properties (mapped ones only, in file order).
TRecordFields CardFields(const QList<TProperty> &properties, bool version21) {
  TRecordFields fields;
  std::array<bool, kRowCount> filled{};
  QList<const TProperty *> others;
  const TProperty *n = nullptr;
  for (const TProperty &property : properties) {
    if (property.Name == "N") {
      if (!n)
        n = &property;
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
  }
  for (const TProperty *property : others) {
    for (std::size_t row = 0; row < kRowCount; ++row) {
      if (kRows[row].TakesOthers && !filled[row] && property->Name == kRows[row].Name) {
        filled[row] = FillRow(kRows[row], *property, version21, fields);
        break;
      }
    }
  }
  if (!filled[kNameRow] && n)
    fields[0] = EncodeText(NameFromN(*n, version21));
  return fields;
}

bool IsVCardWord(const QByteArray &value) {
  return value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
}

// Reads content lines one at a time and keeps the card they belong to.
class TCardReader {
public:
  explicit TCardReader(TVCardRead &result) : result_(result) {}

  bool Version21() const { return version21_; }

  void Take(QByteArrayView line) {
    std::optional<TProperty> property = ParseProperty(line);
    if (!property)
      return;
    const bool begin = property->Name == "BEGIN" && IsVCardWord(property->Value);
    const bool end = property->Name == "END" && IsVCardWord(property->Value);
    sawBegin_ = sawBegin_ || begin;
    if (inCard_ && nested_ > 0) { // a 2.1 AGENT's card, passed over
      nested_ += begin ? 1 : end ? -1 : 0;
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
      lastName_.clear();
      properties_.clear();
      return;
    }
    if (!inCard_)
      return;
    if (end) {
      result_.Cards.append(CardFields(properties_, version21_));
      inCard_ = false;
      properties_.clear();
      return;
    }
    lastName_ = property->Name;
    if (property->Name == "VERSION")
      version21_ = property->Value.trimmed() == "2.1";
    else if (property->Name == "N" || HasRow(property->Name))
      properties_.append(std::move(*property));
  }

  void Finish() {
    if (inCard_)
      result_.Skipped.append(QString::fromLatin1(kCutOff));
    result_.NotVCard = !sawBegin_;
  }

private:
  TVCardRead &result_;
  bool sawBegin_ = false;
  bool inCard_ = false;
  bool version21_ = false;
  int nested_ = 0;
  QByteArray lastName_;
  QList<TProperty> properties_;
};

// The bytes without a byte-order mark; UTF-16 (with its mark) becomes UTF-8.
QByteArray WithoutByteOrderMark(const QByteArray &bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return bytes.mid(3);
  const bool little = bytes.startsWith("\xFF\xFE");
  if (little || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decoder.decode(bytes.mid(2))).toUtf8();
  }
  return bytes;
}

bool IsBlank(const QByteArray &bytes) {
  for (const char c : bytes) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
      return false;
  }
  return true;
}

// The physical lines: each ends at CR LF, LF or CR; text after the last line end is one more.
QList<QByteArrayView> PhysicalLines(const QByteArray &bytes) {
  QList<QByteArrayView> lines;
  const char *data = bytes.constData();
  const qsizetype size = bytes.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < size; ++i) {
    if (data[i] != '\r' && data[i] != '\n')
      continue;
    lines.append(QByteArrayView(data + start, i - start));
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < size)
    lines.append(QByteArrayView(data + start, size - start));
  return lines;
}

bool StartsWithBlank(QByteArrayView line) {
  return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

void ReplaceRefused(QByteArray &field) {
  for (char &c : field) {
    if (c == '*' || c == '#' || c == '\r' || c == '\n' || c == '\0')
      c = ' ';
  }
}

QString ShownPath(const QString &path) { return QDir::toNativeSeparators(path); }

// A card to be filed: the index of its section's marker before the import (-1: the front of
// the book), its place in the file, its section key and its record line.
struct TFiling {
  int Marker;
  qsizetype Order;
  QByteArray Key;
  QByteArray Line;
};

} // namespace

QByteArray WriteVCards(const QList<TRecordFields> &entries) {
  QByteArray out;
  for (const TRecordFields &entry : entries) {
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (std::size_t r = 0; r < kRowCount; ++r) {
      const TPropertyRow &row = kRows[r];
      std::array<QString, 2> texts;
      bool any = false;
      for (std::size_t k = 0; k < row.Parts.size(); ++k) {
        if (row.Parts[k].Field >= 0)
          texts[k] = DecodeBytes(entry[static_cast<std::size_t>(row.Parts[k].Field)]);
        any = any || !texts[k].isEmpty();
      }
      if (!any && r != kNameRow)
        continue;
      QString value;
      if (row.Parts[0].Component < 0) {
        value = Escape(texts[0]);
      } else {
        QStringList components(kAdrComponents);
        for (std::size_t k = 0; k < row.Parts.size(); ++k) {
          if (row.Parts[k].Field >= 0)
            components[row.Parts[k].Component] = Escape(texts[k]);
        }
        value = components.join(u';');
      }
      AppendFolded(out, QByteArray(row.Name) + row.Params + ':' + EncodeText(value));
      if (r == kNameRow)
        AppendFolded(out, "N:" + EncodeText(NameValue(texts[0])));
    }
    out += "END:VCARD\r\n";
  }
  return out;
}

TVCardRead ReadVCards(const QByteArray &input) {
  TVCardRead result;
  const QByteArray bytes = WithoutByteOrderMark(input);
  if (IsBlank(bytes)) {
    result.Empty = true;
    return result;
  }
  const QList<QByteArrayView> lines = PhysicalLines(bytes);
  result.Cards.reserve(bytes.count("BEGIN:") + bytes.count("begin:")); // about one per card
  TCardReader reader(result);
  for (qsizetype i = 0; i < lines.size();) {
    if (lines[i].isEmpty()) {
      ++i;
      continue;
    }
    QByteArray line = lines[i++].toByteArray();
    // Unfold: a quoted-printable soft line break ("=" at the end) joins the next line as it
    // stands; a line beginning with a blank continues the one before, less that blank from
    // 3.0 on (2.1 folds in front of a blank that belongs to the text).
    for (;;) {
      if (i < lines.size() && line.endsWith('=') && IsQuotedPrintable(line)) {
        line.chop(1);
        line += lines[i++];
      } else if (i < lines.size() && StartsWithBlank(lines[i])) {
        line += reader.Version21() ? lines[i] : lines[i].sliced(1);
        ++i;
      } else {
        break;
      }
    }
    reader.Take(line);
  }
  reader.Finish();
  return result;
}

QList<TRecordFields> AddressEntries(const TRecordBook &book) {
  std::vector<bool> opensSection(static_cast<std::size_t>(book.Count()), false);
  bool letterWithoutMarker = false;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const int marker = book.FindLine(*TRecordBook::SectionKey(kAddressKind, QByteArray(1, letter)));
    if (marker < 0)
      letterWithoutMarker = true;
    else
      opensSection[static_cast<std::size_t>(marker)] = true;
  }
  QList<TRecordFields> entries;
  entries.reserve(book.Count());
  bool inSection = letterWithoutMarker; // the records in front of the first marker
  for (int i = 0; i < book.Count(); ++i) {
    const QByteArray &line = book.Line(i);
    if (TRecordBook::IsMarkerLine(line))
      inSection = opensSection[static_cast<std::size_t>(i)];
    else if (inSection && TRecordBook::IsRecordLine(line))
      entries.append(TRecordBook::ReadRecordLine(line));
  }
  return entries;
}

TImportResult ImportVCards(TRecordBook &book, const QByteArray &vcf) {
  TVCardRead read = ReadVCards(vcf);
  TImportResult result;
  result.Empty = read.Empty;
  result.NotVCard = read.NotVCard;
  result.Skipped = read.Skipped;
  std::vector<TFiling> filed;
  QHash<QByteArray, int> markers; // section key -> FindLine, looked up once per key
  for (TRecordFields &fields : read.Cards) {
    if (fields[0].isEmpty()) {
      result.Skipped.append(QString::fromLatin1(kNoName));
      continue;
    }
    for (QByteArray &field : fields)
      ReplaceRefused(field);
    const std::optional<QByteArray> key = TRecordBook::SectionKey(kAddressKind, fields[0]);
    if (!key) {
      result.Skipped.append(QString::fromLatin1(kNoLetter));
      continue;
    }
    auto marker = markers.constFind(*key);
    if (marker == markers.constEnd())
      marker = markers.insert(*key, book.FindLine(*key));
    filed.push_back(
        {*marker, static_cast<qsizetype>(filed.size()), *key, TRecordBook::MakeRecordLine(fields)});
  }
  // The book becomes what Add would make of it filing the cards one by one from the last to
  // the first, so that each section lists them in file order. A record goes right after its
  // marker whatever else was filed before it, so only the order within a section matters:
  // filing the sections from the last marker to the first gives the same book, and FindLine
  // then passes only markers and sections not yet filled, not every record filed so far.
  std::sort(filed.begin(), filed.end(), [](const TFiling &a, const TFiling &b) {
    return a.Marker != b.Marker ? a.Marker > b.Marker : a.Order > b.Order;
  });
  for (const TFiling &filing : filed)
    book.InsertRecord(filing.Key, filing.Line);
  result.Imported = static_cast<int>(filed.size());
  return result;
}

QString ImportNotice(const TImportResult &result) {
  if (result.Empty)
    return QStringLiteral("The file is empty: no entries imported.");
  if (result.NotVCard)
    return QStringLiteral("The file is not a vCard file (no BEGIN:VCARD line): no entries "
                          "imported.");
  QStringList lines;
  if (result.Imported == 0)
    lines.append(QStringLiteral("No entries imported."));
  else if (result.Imported == 1)
    lines.append(QStringLiteral("1 entry imported."));
  else
    lines.append(QStringLiteral("%1 entries imported.").arg(result.Imported));
  QStringList reasons; // in the order they first occur
  QList<int> counts;
  for (const QString &reason : result.Skipped) {
    const qsizetype at = reasons.indexOf(reason);
    if (at < 0) {
      reasons.append(reason);
      counts.append(1);
    } else {
      ++counts[at];
    }
  }
  for (qsizetype k = 0; k < reasons.size(); ++k)
    lines.append(
        QStringLiteral("%1 %2 skipped: %3.")
            .arg(counts[k])
            .arg(counts[k] == 1 ? QStringLiteral("card") : QStringLiteral("cards"), reasons[k]));
  return lines.join(u'\n');
}

QByteArray ReadVCardFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  return bytes;
}

void SaveVCards(const QString &path, const QByteArray &bytes) {
  // As the book's save: a temporary file renamed over the old one only when every write has
  // succeeded; unbuffered, so that a failing write shows in write()'s result.
  QSaveFile file(path);
  const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                  file.write(bytes) == bytes.size() && file.flush() && file.commit();
  if (!ok)
    RaiseError(QStringLiteral("Cannot create file %1").arg(ShownPath(path)));
}

TImportResult ImportVCardCycle(TRecordBook &book, const QString &bookPath, const QByteArray &vcf) {
  book.LoadBook(bookPath);
  const TImportResult result = ImportVCards(book, vcf);
  if (result.Imported > 0)
    book.SaveBook(bookPath);
  return result;
}

int ExportVCardCycle(TRecordBook &book, const QString &bookPath, const QString &vcfPath) {
  book.LoadBook(bookPath);
  const QList<TRecordFields> entries = AddressEntries(book);
  SaveVCards(vcfPath, WriteVCards(entries));
  return static_cast<int>(entries.size());
}

} // namespace kel
