/*
 * Turns one unfolded vCard line into a TProperty and its value into text. The first colon outside
 * quotes parts header from value; the header is cut at semicolons into name and parameters, while
 * the value is stored raw. DecodeValue later undoes transfer encoding and character set, and
 * escapes are left for SplitEscaped and then Unescape: unescaping first would make an escaped
 * separator look like a real one. RowByType and HasRow compare against kRows byte for byte,
 * relying on the upper-case names and lower-case types set during parsing.
 */
#include "exchange/vcard_property.h"

#include "core/text.h"
#include "exchange/vcard_table.h"

#include <QStringDecoder>

namespace kel::vcard {
namespace {

QByteArray Unquoted(QByteArray text) {
  text = text.trimmed();
  // A lone quote both starts and ends the text, so the size test keeps it from counting as a pair.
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
  // The last piece is added even when empty, so the list always has at least one entry and
  // ParseHeader can read parts[0] of an empty header.
  pieces.append(text.sliced(start));
  return pieces;
}

// Types add up over repeated parameters, while a later encoding, charset or VALUE replaces the
// earlier one. Parameters of other names are ignored.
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
    // Both digits must lie inside the text and be hexadecimal; otherwise the "=" is kept as
    // written. "=C3" gives 12 * 16 + 3 = 195, one byte, while a trailing "=4" stays as it is.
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

} // namespace

namespace {

// Where the value begins: the first colon outside double quotes (with an unbalanced quote, the
// first colon); -1 when there is none.
qsizetype ValueColon(QByteArrayView line) {
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == ':' && !quoted)
      return i;
  }
  return line.indexOf(':');
}

// The property's name and parameters from the part of the line in front of its value.
TProperty ParseHeader(QByteArrayView header) {
  const QList<QByteArrayView> parts = SplitOutsideQuotes(header, ';');
  TProperty property;
  QByteArrayView name = parts[0].trimmed();
  // "item1.TEL" becomes "TEL".
  const qsizetype dot = name.lastIndexOf('.');
  if (dot >= 0)
    name = name.sliced(dot + 1);
  property.Name = name.toByteArray().toUpper();
  for (qsizetype k = 1; k < parts.size(); ++k)
    AddParameter(property, parts[k]);
  return property;
}

} // namespace

std::optional<TProperty> ParseProperty(QByteArrayView line) {
  const qsizetype colon = ValueColon(line);
  if (colon < 0)
    return std::nullopt;
  TProperty property = ParseHeader(line.first(colon));
  property.Value = line.sliced(colon + 1).toByteArray();
  return property;
}

std::optional<TProperty> ParseProperty(QByteArray &&line) {
  const qsizetype colon = ValueColon(line);
  if (colon < 0)
    return std::nullopt;
  // The header is parsed before the front of the line is removed, because its view points into
  // those same bytes. ParseHeader returns copies, so the removal cannot disturb them.
  TProperty property = ParseHeader(QByteArrayView(line).first(colon));
  line.remove(0, colon + 1); // the value keeps the line's bytes
  property.Value = std::move(line);
  return property;
}

bool IsQuotedPrintable(QByteArrayView line) {
  const qsizetype colon = ValueColon(line);
  return colon >= 0 && ParseHeader(line.first(colon)).Encoding == "QUOTED-PRINTABLE";
}

QString DecodeValue(const TProperty &property) {
  QByteArray bytes = property.Value;
  if (property.Encoding == "QUOTED-PRINTABLE")
    bytes = DecodeQuotedPrintable(bytes);
  else if (property.Encoding == "B" || property.Encoding == "BASE64")
    bytes = QByteArray::fromBase64(bytes);
  QString text;
  bool decoded = false;
  if (!property.Charset.isEmpty()) {
    // Stateless makes a multi-byte character cut off at the end count as an error, so such a value
    // falls back to DecodeBytes too.
    QStringDecoder decoder(property.Charset.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
      text = decoder.decode(bytes);
      decoded = !decoder.hasError();
    }
  }
  if (!decoded)
    text = DecodeBytes(bytes);
  // The pair goes first: replacing single CRs before it would turn one CR LF into two line feeds.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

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
      // In 2.1 a backslash before any other character is kept, so "C:\new" survives; from 3.0 on
      // the same text reads as "C:", a line feed and "ew".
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

// Must give the same result as Unescape, since the reader uses either one depending on the
// property. Each step reads one or two bytes and writes one, so out never passes i and no unread
// byte is overwritten: "a\,b" shrinks from 4 bytes to 3.
void UnescapeInPlace(QByteArray &text, bool version21) {
  char *data = text.data();
  const qsizetype size = text.size();
  qsizetype out = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\\' && i + 1 < size) {
      const char next = data[i + 1];
      if (!version21 && (next == 'n' || next == 'N')) {
        data[out++] = '\n';
        ++i;
        continue;
      }
      if (!version21 || next == '\\' || next == ';' || next == ',' || next == ':') {
        data[out++] = next;
        ++i;
        continue;
      }
    }
    data[out++] = c;
  }
  text.truncate(out);
}

// The pieces are views, so the text must outlive them. There is always at least one, which lets
// callers take the front unchecked. "a\;b;c" gives "a\;b" and "c".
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

namespace {

// Compares whole words of the comma-separated list; an empty list matches nothing, so RowByType
// tests for that case first.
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

} // namespace

int RowByType(const TProperty &property) {
  int best = -1;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const TPropertyRow &row = kRows[r];
    if (property.Name != row.Name)
      continue;
    if (*row.ReadTypes != '\0' && !HasType(property, row.ReadTypes))
      continue;
    // On equal rank the earlier row stays. A TEL with types home and fax matches row 1 (rank 3)
    // and row 5 (rank 0), and goes to 5.
    if (best < 0 || row.Rank < kRows[static_cast<std::size_t>(best)].Rank)
      best = static_cast<int>(r);
  }
  return best;
}

// N and ORG have no row, so the reader asks for them by name beside this test.
bool HasRow(QByteArrayView name) {
  for (const TPropertyRow &row : kRows) {
    if (name == row.Name)
      return true;
  }
  return false;
}

} // namespace kel::vcard
