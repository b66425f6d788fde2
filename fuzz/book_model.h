#pragma once
// A plain model of the record book for the fuzz targets: the read and write rules, the name
// lookup, section keys, record lines and the section walk, written straight from the book's
// rules on a list of byte lines. It shares no code with book/, so the book is checked against
// something that cannot make the same mistake; it only asks the book which NUL rule it reads by.

#include "book/record_book.h"
#include "book/record_line.h"
#include "core/text_fold.h"
#include "fuzz_support.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace kel::fuzz {

using TLines = QList<QByteArray>;
using TModelFields = std::array<QByteArray, 9>;

// How a NUL byte reads: it ends the text (the older rule) or is a byte of its line like any other.
enum class TNulRule { EndsText, Ordinary };

// The NUL rule the book reads by. Either rule is then checked in full against the model.
inline TNulRule BookNulRule() {
  const QByteArray text("a\0b", 3);
  const QList<QByteArray> lines = ParseLines(text);
  if (lines == QList<QByteArray>{"a"})
    return TNulRule::EndsText;
  FUZZ_CHECK(lines == QList<QByteArray>{text});
  return TNulRule::Ordinary;
}

// Lines end at CR, at LF or at CR LF; text after the last line end is one more line. The lines
// are views into bytes.
inline QList<QByteArrayView> ModelSplit(const QByteArray &bytes, TNulRule rule) {
  qsizetype end = bytes.size();
  if (rule == TNulRule::EndsText) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0') {
        end = i;
        break;
      }
    }
  }
  QList<QByteArrayView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < end; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n')
      continue;
    lines.append(QByteArrayView(bytes.constData() + start, i - start));
    if (c == '\r' && i + 1 < end && bytes[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < end)
    lines.append(QByteArrayView(bytes.constData() + start, end - start));
  return lines;
}

inline TLines ModelParse(const QByteArray &bytes, TNulRule rule) {
  TLines lines;
  for (QByteArrayView line : ModelSplit(bytes, rule))
    lines.append(line.toByteArray());
  return lines;
}

// Every line followed by CR LF.
inline QByteArray ModelSerialize(const TLines &lines) {
  qsizetype size = 0;
  for (const QByteArray &line : lines)
    size += line.size() + 2;
  QByteArray bytes;
  bytes.reserve(size);
  for (const QByteArray &line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// The bytes as a book writes them: CR LF after every line and nowhere else, and no NUL where a
// NUL ends the text.
inline bool IsCanonical(const QByteArray &bytes, TNulRule rule) {
  const qsizetype n = bytes.size();
  if (n > 0 && !bytes.endsWith("\r\n"))
    return false;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\r' && (i + 1 == n || bytes[i + 1] != '\n'))
      return false;
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r'))
      return false;
    if (c == '\0' && rule == TNulRule::EndsText)
      return false;
  }
  return true;
}

inline char ModelFold(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

inline bool ModelSameName(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (ModelFold(a[i]) != ModelFold(b[i]))
      return false;
  }
  return true;
}

// Index of the first line equal to name when A-Z and a-z are not told apart, -1 if none.
inline int ModelFind(const TLines &lines, const QByteArray &name) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (ModelSameName(lines[i], name))
      return int(i);
  }
  return -1;
}

inline bool ModelIsMarker(const QByteArray &line) { return !line.isEmpty() && line[0] == '1'; }
inline bool ModelIsRecord(const QByteArray &line) { return !line.isEmpty() && line[0] == '3'; }

// Where the model files a title: refused (empty, or blanks only), in front of the book, or
// after a marker (in front of the book too when the book has no such marker).
struct TModelPlace {
  bool Refused = true;
  bool Front = false;
  QByteArray Marker;
  bool operator==(const TModelPlace &) const = default;
};

// The title's text as the window shows it: UTF-8 when the bytes are valid UTF-8, else Latin-1.
inline QString ModelDecode(const QByteArray &bytes) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// "1" + the first letter of the title after its blanks, "1" more for a note ("3"): A-Z folded,
// any other Latin letter by the letter folding of core/text_fold.h (checked there on its own);
// the front of the book for any other first character; refused for an empty title or one of
// blanks only.
inline TModelPlace ModelKey(const QByteArray &kind, const QByteArray &title) {
  const QString text = ModelDecode(title);
  qsizetype start = 0;
  while (start < text.size() && text[start].isSpace())
    ++start;
  if (start == text.size())
    return {};
  const char16_t first = text[start].unicode();
  char letter = 0;
  if (first < 0x80)
    letter = ModelFold(static_cast<char>(first));
  else
    letter = FilingLetter(QStringView(text).sliced(start));
  if (letter < 'a' || letter > 'z')
    return {false, true, {}};
  QByteArray key("1");
  key += letter;
  if (kind == "3")
    key += '1';
  return {false, false, key};
}

// Search's key: the name as typed, so one that begins with a blank is refused.
inline TModelPlace ModelSearchKey(const QByteArray &kind, const QByteArray &name) {
  const QString text = ModelDecode(name);
  if (text.isEmpty() || text[0].isSpace())
    return {};
  return ModelKey(kind, name);
}

// The line a walk of the place starts at, and a record filed there goes to.
inline int ModelStart(const TLines &lines, const TModelPlace &place) {
  return place.Front ? 0 : ModelFind(lines, place.Marker) + 1;
}

// "3*", each field followed by "*", then "#".
template <typename Fields> QByteArray ModelRecordLine(const Fields &fields) {
  qsizetype size = 3;
  for (QByteArrayView field : fields)
    size += field.size() + 1;
  QByteArray line;
  line.reserve(size);
  line += "3*";
  for (QByteArrayView field : fields) {
    line += field;
    line += '*';
  }
  line += '#';
  return line;
}

// The fields are the texts between the stars: F0 after the first star up to the second, and so
// on. In a line with fewer than ten stars, the text after its last star is one more field (less
// a closing "#") and the fields after that are empty.
inline QByteArrayView ModelField(const QByteArray &line, int k) {
  qsizetype star = -1; // the star in front of field k
  int stars = 0;
  for (qsizetype i = 0; i < line.size() && stars <= k; ++i) {
    if (line[i] == '*') {
      ++stars;
      star = i;
    }
  }
  if (stars <= k)
    return QByteArrayView(); // a field after the last star's text
  qsizetype end = star + 1;
  while (end < line.size() && line[end] != '*')
    ++end;
  QByteArrayView field(line.constData() + star + 1, end - star - 1);
  if (end == line.size() && field.endsWith('#'))
    field.chop(1);
  return field;
}

inline std::array<QByteArrayView, 9> ModelReadFields(const QByteArray &line) {
  std::array<QByteArrayView, 9> fields;
  for (int k = 0; k < 9; ++k)
    fields[size_t(k)] = ModelField(line, k);
  return fields;
}

// A name less every leading and trailing byte of code 32 or below.
inline QByteArray ModelTrim(const QByteArray &name) {
  qsizetype begin = 0;
  qsizetype end = name.size();
  while (begin < end && static_cast<unsigned char>(name[begin]) <= 32)
    ++begin;
  while (end > begin && static_cast<unsigned char>(name[end - 1]) <= 32)
    --end;
  return name.mid(begin, end - begin);
}

// One section's records: the indexes of the lines starting with "3" from `from` up to the next
// line that starts with "1". Closed is false when the book ends first.
struct TModelSection {
  QList<int> Records;
  bool Closed = false;
};

inline TModelSection ModelWalk(const TLines &lines, int from) {
  TModelSection section;
  for (qsizetype i = from; i < lines.size(); ++i) {
    if (ModelIsMarker(lines[i])) {
      section.Closed = true;
      break;
    }
    if (ModelIsRecord(lines[i]))
      section.Records.append(int(i));
  }
  return section;
}

// The lines a new book starts from: "1a" to "1z", then with "1" and with "2" behind the
// letter, never the letter i, and the end line "1010105".
inline TLines MakeModelTemplate() {
  TLines lines;
  for (const char *run : {"", "1", "2"}) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (letter == 'i')
        continue;
      QByteArray marker("1");
      marker += letter;
      lines.append(marker + run);
    }
  }
  lines.append("1010105");
  return lines;
}

inline const TLines &ModelTemplate() {
  static const TLines lines = MakeModelTemplate();
  return lines;
}

} // namespace kel::fuzz
