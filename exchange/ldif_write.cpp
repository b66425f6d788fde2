// Writing LDIF: entries written as Thunderbird writes its address book.

#include "exchange/contact_fields.h"
#include "exchange/ldif.h"

#include <QByteArrayView>

#include <optional>
#include <utility>

namespace kel {
namespace {

constexpr qsizetype kFoldOctets = 76;

// Whether RFC 2849 lets the value stand as it is (a SAFE-STRING, and no trailing blank).
bool IsSafe(const QByteArray &value) {
  if (value.isEmpty())
    return true;
  const char first = value.front();
  if (first == ' ' || first == ':' || first == '<' || value.back() == ' ')
    return false;
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u == 0 || u == '\r' || u == '\n' || u > 127)
      return false;
  }
  return true;
}

// Appends "name: value" (or "name:: base64"), folded so that no line holds more than 76
// octets; continuation lines begin with a blank. What is written is ASCII, so a fold never
// splits a character. Base64 is made a piece at a time (pieces of a multiple of three bytes
// encode to the same text as the whole), so a long value costs no more than its bytes.
void AppendLine(QByteArray &out, const char *name, const QByteArray &value) {
  qsizetype used = 0; // octets on the physical line so far
  const auto put = [&out, &used](QByteArrayView text) {
    while (!text.isEmpty()) {
      if (used == kFoldOctets) {
        out += "\n ";
        used = 1;
      }
      const qsizetype room = qMin(kFoldOctets - used, text.size());
      out.append(text.data(), room);
      used += room;
      text = text.sliced(room);
    }
  };
  put(name);
  if (IsSafe(value)) {
    put(": ");
    put(value);
  } else {
    put(":: ");
    constexpr qsizetype kPiece = 3 * 4096;
    for (qsizetype at = 0; at < value.size(); at += kPiece)
      put(QByteArray::fromRawData(value.constData() + at, qMin(kPiece, value.size() - at))
              .toBase64());
  }
  out += '\n';
}

// The value escaped for a distinguished name (RFC 4514): "," "+" """ "\" "<" ">" ";" and NUL
// anywhere, "#" or a blank in front, a blank at the end.
QByteArray DnValue(const QByteArray &value) {
  QByteArray out;
  out.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\0') {
      out += "\\00";
      continue;
    }
    const bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' ||
                         c == ';' || (i == 0 && (c == '#' || c == ' ')) ||
                         (i == value.size() - 1 && c == ' ');
    if (special)
      out += '\\';
    out += c;
  }
  return out;
}

// givenName and sn of a name that is exactly two words parted by one space, with no comma and
// no period ending the first word; none for any other name.
std::optional<std::pair<QByteArray, QByteArray>> NameParts(const QByteArray &name) {
  const QList<QByteArray> words = name.split(' ');
  if (words.size() != 2 || words[0].isEmpty() || words[1].isEmpty() || name.contains(',') ||
      words[0].endsWith('.'))
    return std::nullopt;
  return std::make_pair(words[0], words[1]);
}

// The attributes written, in order, after cn and the name parts.
struct TWritten {
  const char *Name;
  int Field;
};
constexpr TWritten kWritten[] = {
    {"mail", 7},
    {"telephoneNumber", 3},
    {"homePhone", 1},
    {"facsimileTelephoneNumber", 6},
    {"mobile", 2},
    {"mozillaHomeStreet", 4},
    {"mozillaHomeLocalityName", 5},
    {"mozillaHomeUrl", 8},
};

} // namespace

void AppendLdifRecord(QByteArray &out, const TRecordFields &entry) {
  // LDIF values are UTF-8: bytes that are not become what the window shows (Latin-1).
  TRecordFields fields;
  for (std::size_t f = 0; f < fields.size(); ++f)
    fields[f] = AsUtf8(entry[f]);
  QByteArray dn = "cn=" + DnValue(fields[0]);
  if (!fields[7].isEmpty())
    dn += ",mail=" + DnValue(fields[7]);
  // Room for the record as it will most likely be (base64 takes 4 bytes for 3), so that a
  // long field does not make the bytes grow, and be copied, step by step.
  qsizetype size = 512 + dn.size() * 2;
  for (const QByteArray &field : fields)
    size += field.size() * 4 / 3 + field.size() / (kFoldOctets - 1) * 2 + 4;
  out.reserve(out.size() + size);
  AppendLine(out, "dn", dn);
  out += "objectclass: top\n"
         "objectclass: person\n"
         "objectclass: organizationalPerson\n"
         "objectclass: inetOrgPerson\n"
         "objectclass: mozillaAbPersonAlpha\n";
  if (const auto parts = NameParts(fields[0])) {
    AppendLine(out, "givenName", parts->first);
    AppendLine(out, "sn", parts->second);
  }
  AppendLine(out, "cn", fields[0]);
  for (const TWritten &written : kWritten) {
    const QByteArray &value = fields[static_cast<std::size_t>(written.Field)];
    if (!value.isEmpty())
      AppendLine(out, written.Name, value);
  }
  out += '\n';
}

QByteArray WriteLdif(const QList<TRecordFields> &entries) {
  return AppendEntries(entries, &AppendLdifRecord);
}

} // namespace kel
