// The JSON of the sync's files: the byte fields' two forms, the writer, and the checked reads.

#include "sync/state_json.h"

#include "core/checked_writer.h"
#include "core/whole_file.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace kel::sync_json {
namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF), checked on the bytes: states are mostly ASCII.
bool IsUtf8(QByteArrayView bytes) {
  // Reads through unsigned bytes, as a plain char may be negative and would fail the range checks
  // below.
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto *end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    // Starts at C2 because C0 and C1 could only begin overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // The narrowed second byte does the finer checks: after E0 it must be at least A0 (no
      // overlong form), after ED at most 9F (no surrogate). So ED A0 80 is refused, as A0 is above
      // 9F. F0 and F4 are narrowed likewise below.
      low = c == 0xE0 ? 0xA0 : 0x80;
      high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      low = c == 0xF0 ? 0x90 : 0x80;
      high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      // Reached by a continuation byte with no lead, by C0 and C1, and by F5 and up.
      return false;
    }
    // The length is tested first, so a sequence cut off at the end is refused before p[1] is read.
    if (end - p < length || p[1] < low || p[1] > high)
      return false;
    for (qsizetype k = 2; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80)
        return false;
    }
    p += length;
  }
  return true;
}

} // namespace

// Never returns, so the checked reads below can use a value straight after the test that calls it.
[[noreturn]] void Damaged(const QString &why) { throw TDamage{why}; }

// A text from the file as a reason shows it: on one line, control characters as "?", cut
// after 60 characters.
QString Shown(const QString &text) {
  QString shown = text.left(60);
  for (QChar &c : shown) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = u'?';
  }
  return text.size() > 60 ? shown + QStringLiteral("...") : shown;
}

// True for bytes a JSON string can hold without escapes and give back unchanged. A line feed, a
// quote, a backslash or a byte that is not UTF-8 makes them not plain.
bool IsPlain(QByteArrayView bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\')
      return false;
  }
  return IsUtf8(bytes);
}

// Strict: whole groups of four, the standard alphabet, no blanks or line breaks; an empty text
// gives an empty array. "TWFu" has the values 19, 22, 5, 46, which join to the bytes 77, 97, 110,
// "Man".
std::optional<QByteArray> FromBase64(QStringView text) {
  if (text.size() % 4 != 0)
    return std::nullopt;
  const auto sextet = [](char16_t c) -> int {
    if (c >= u'A' && c <= u'Z')
      return c - u'A';
    if (c >= u'a' && c <= u'z')
      return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
      return c - u'0' + 52;
    return c == u'+' ? 62 : c == u'/' ? 63 : -1;
  };
  // Sized as if there were no padding and cut at the end: "TQ==" reserves three bytes and keeps
  // one.
  QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
  char *to = out.data();
  const char16_t *from = text.utf16();
  for (qsizetype i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the last group. An equals sign anywhere else reaches sextet, which
    // gives -1, and the text is refused.
    const int padding = last ? (from[i + 3] == u'=') + (from[i + 2] == u'=') : 0;
    if (padding == 1 && from[i + 2] == u'=')
      return std::nullopt; // "x=y="
    int v[4];
    for (int k = 0; k < 4 - padding; ++k) {
      v[k] = sextet(from[i + k]);
      if (v[k] < 0)
        return std::nullopt;
    }
    *to++ = static_cast<char>(v[0] << 2 | v[1] >> 4);
    if (padding < 2)
      *to++ = static_cast<char>((v[1] & 0xF) << 4 | v[2] >> 2);
    if (padding < 1)
      *to++ = static_cast<char>((v[2] & 0x3) << 6 | v[3]);
  }
  out.truncate(to - out.data());
  return out;
}

// Writes nothing for empty bytes, which TakeBytes reads back as empty from the missing key.
// Otherwise exactly one form is written: plain text under "key", or base64 under "key64".
void TJsonWriter::Bytes(QByteArrayView key, const QByteArray &bytes) {
  if (bytes.isEmpty())
    return;
  if (IsPlain(bytes)) {
    Key(key);
    Value(bytes);
  } else {
    Key(key.toByteArray() + "64");
    Value(bytes.toBase64());
  }
}

// Copies runs of plain bytes whole and breaks them only at an escape: for a, tab, b it appends
// "a", then the escape, then "b" after the loop. Bytes from 0x80 up pass unchanged, so the text
// has to be UTF-8 already.
void TJsonWriter::String(QByteArrayView text) {
  static const char hex[] = "0123456789abcdef";
  out_ += '"';
  qsizetype plain = 0; // the start of the run of bytes that need no escape
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    out_.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
    case '"':
      out_ += "\\\"";
      break;
    case '\\':
      out_ += "\\\\";
      break;
    case '\n':
      out_ += "\\n";
      break;
    case '\r':
      out_ += "\\r";
      break;
    case '\t':
      out_ += "\\t";
      break;
    default:
      out_ += "\\u00";
      out_ += hex[c >> 4];
      out_ += hex[c & 0xF];
    }
  }
  // The run after the last escape, or the whole text when nothing needed one.
  out_.append(text.data() + plain, text.size() - plain);
  out_ += '"';
}

QString TakeString(const QJsonObject &object, const QString &key, const QString &what) {
  const QJsonValue value = object.value(key);
  // Only a missing key counts as empty; a JSON null is a value that is not a string and is refused
  // as damage.
  if (value.isUndefined())
    return QString();
  if (!value.isString())
    Damaged(QStringLiteral("%1 \"%2\" is not a string").arg(what, key));
  return value.toString();
}

QByteArray TakeBytes(const QJsonObject &object, const QString &key, const QString &what) {
  const QString key64 = key + QStringLiteral("64");
  const bool plain = object.contains(key);
  const bool base64 = object.contains(key64);
  // With both forms there, nothing tells which one holds the value, so neither is taken.
  if (plain && base64)
    Damaged(QStringLiteral("%1 has both \"%2\" and \"%3\"").arg(what, key, key64));
  if (plain)
    return TakeString(object, key, what).toUtf8();
  if (!base64)
    return QByteArray();
  const std::optional<QByteArray> decoded = FromBase64(TakeString(object, key64, what));
  if (!decoded)
    Damaged(QStringLiteral("%1 \"%2\" is not base64").arg(what, key64));
  return *decoded;
}

bool TakeBool(const QJsonObject &object, const QString &key, const QString &what) {
  const QJsonValue value = object.value(key);
  // A missing key means false. No conversion is made: 1 or "true" is damage.
  if (value.isUndefined())
    return false;
  if (!value.isBool())
    Damaged(QStringLiteral("%1 \"%2\" is not true or false").arg(what, key));
  return value.toBool();
}

// Checks from the outside in, so that the reason names the first thing wrong: empty, not JSON, not
// an object, no format, another format. The format must match exactly, and callers read fields
// only from an object that passed.
QJsonObject FormatObject(const QByteArray &bytes, const QString &format) {
  if (bytes.trimmed().isEmpty())
    Damaged(QStringLiteral("the file is empty"));
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    Damaged(QStringLiteral("not JSON at byte %1: %2").arg(error.offset).arg(error.errorString()));
  if (!document.isObject())
    Damaged(QStringLiteral("the file holds no JSON object"));
  const QJsonObject object = document.object();
  const QJsonValue found = object.value(QStringLiteral("format"));
  if (!found.isString())
    Damaged(QStringLiteral("the file names no format"));
  if (found.toString() != format)
    Damaged(QStringLiteral("the file's format is \"%1\", not \"%2\"")
                .arg(Shown(found.toString()), format));
  return object;
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
  WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
}

// Tells a file that is not there (nullopt) from one that cannot be opened (raised), so a failed
// read is not taken for a missing file.
std::optional<QByteArray> FileBytes(const QString &path) {
  if (!QFileInfo::exists(path))
    return std::nullopt;
  return ReadWholeFile(path); // the whole file, or "Cannot open file" raised
}

} // namespace kel::sync_json
