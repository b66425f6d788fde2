/*
 * Converts between record fields and the book's byte lines, picks the section a record is filed in
 * or searched under, and judges whether a record is an address or a note. A record line is "3*",
 * then each field closed by "*", then "#"; MakeRecordLine builds it and RecordFieldViews takes it
 * apart. SearchKey adds one stricter test and then relies on SectionKey, so a search looks where
 * filing puts a record. The only state kept is the template's list of lines.
 */
#include "book/record_line.h"

#include "book/line_scan.h"
#include "core/text.h"
#include "core/text_fold.h"

#include <cstring>

namespace kel {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlanks(QStringView text) {
  for (QChar c : text) {
    if (!c.isSpace())
      return false;
  }
  return true;
}

// For the letter k this gives "1k1" for a note and "1k" for any other kind.
TSectionKey SectionOf(const QByteArray &kind, char letter) {
  QByteArray marker = QByteArray("1") + letter;
  if (kind == kNoteKind)
    marker += '1';
  return {TFilingPlace::fpSection, marker};
}

} // namespace

// An empty or all-blank title gives a default key. A name that FilingLetter finds no letter for
// files in front of the book.
TSectionKey SectionKey(const QByteArray &kind, const QByteArray &title) {
  if (title.isEmpty())
    return {};
  // The common case, a name that begins with a letter A to Z, needs no decoding.
  const char first = FoldAscii(title[0]);
  if (first >= 'a' && first <= 'z')
    return SectionOf(kind, first);
  const QString name = DecodeBytes(title);
  if (IsBlanks(name))
    return {};
  if (const char letter = FilingLetter(name))
    return SectionOf(kind, letter);
  return {TFilingPlace::fpFront, {}};
}

// Stricter than filing: a name that merely begins with a space is turned down here, while
// SectionKey does so only when all of it is blank. Bytes below 0x80 are tested directly, without
// decoding.
TSectionKey SearchKey(const QByteArray &kind, const QByteArray &name) {
  if (name.isEmpty())
    return {};
  const auto first = static_cast<unsigned char>(name[0]);
  if (first < 0x80 ? QChar(first).isSpace() : DecodeBytes(name).front().isSpace())
    return {};
  return SectionKey(kind, name);
}

QByteArray MakeRecordLine(const TRecordFields &fields) {
  qsizetype size = 3; // "3*" and "#"
  for (const QByteArray &field : fields)
    size += field.size() + 1;
  QByteArray line;
  line.reserve(size);
  line += "3*";
  for (const QByteArray &field : fields) {
    line += field;
    line += '*';
  }
  line += '#';
  return line;
}

// The views point into line and last only as long as its bytes. In "3*ab*c#" the stars at 1 and 4
// enclose "ab"; no star follows, so the rest "c#" gives "c". A line without any star gives only
// empty fields.
std::array<QByteArrayView, kFieldCount> RecordFieldViews(QByteArrayView line) {
  std::array<QByteArrayView, kFieldCount> fields{};
  qsizetype start = line.indexOf('*');
  if (start < 0)
    return fields;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const qsizetype next = line.indexOf('*', start + 1);
    if (next < 0) {
      // A short hand-made line: text left without its closing "*" is this field, less a closing
      // "#"; the fields after it read as empty.
      fields[k] = line.sliced(start + 1);
      if (fields[k].endsWith('#'))
        fields[k].chop(1);
      break;
    }
    fields[k] = line.sliced(start + 1, next - start - 1);
    start = next;
  }
  return fields;
}

// Copies each field, so the result may outlive the line.
TRecordFields ReadRecordLine(const QByteArray &line) {
  TRecordFields fields;
  const std::array<QByteArrayView, kFieldCount> views = RecordFieldViews(line);
  for (std::size_t k = 0; k < fields.size(); ++k)
    fields[k] = views[k].toByteArray();
  return fields;
}

QList<QByteArray> ParseLines(const QByteArray &bytes) {
  QList<QByteArray> lines;
  for (const char *p = bytes.constData(), *end = p + bytes.size(); p < end;) {
    const scan::TLineEnd line = scan::NextLine(p, end);
    lines.append(QByteArray(p, line.LineEnd - p));
    p = line.Next;
  }
  return lines;
}

// The buffer starts uninitialised and is filled exactly, so the size sum must match what the
// second loop writes: "ab" and an empty line take 4 + 2 = 6 bytes.
QByteArray Serialize(const QList<QByteArray> &lines) {
  qsizetype size = 0;
  for (const QByteArray &line : lines)
    size += line.size() + 2;
  QByteArray bytes(size, Qt::Uninitialized);
  char *out = bytes.data();
  for (const QByteArray &line : lines) {
    if (!line.isEmpty())
      std::memcpy(out, line.constData(), static_cast<std::size_t>(line.size()));
    out += line.size();
    *out++ = '\r';
    *out++ = '\n';
  }
  return bytes;
}

QList<QByteArray> TemplateLines() {
  // Made once; every copy shares its lines.
  static const QList<QByteArray> lines = [] {
    QList<QByteArray> made;
    // 25 letters (i has no section) in three runs, plus the end line: 3 * 25 + 1 = 76.
    made.reserve(76);
    for (const char *run : {"", "1", "2"}) {
      for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (letter != 'i')
          made.append(QByteArray("1") + letter + run);
      }
    }
    made.append(kEndLine);
    return made;
  }();
  return lines;
}

namespace {

// Checks form, not value: groups of one to four digits, exactly parts of them. "1.2.2024" passes
// as three groups; "1..2" fails at the second dot, and "1.2." fails for want of a last digit.
bool IsDateOrTime(QByteArrayView text, char separator, int parts) {
  int seen = 1;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > 4)
        return false;
    } else if (c == separator && digits > 0) {
      ++seen;
      digits = 0;
    } else {
      return false;
    }
  }
  return digits > 0 && seen == parts;
}

} // namespace

// Goes by length and the last characters, leaving the leading "1" to the caller. The template's
// third run, such as "1a2", therefore counts as mixed.
TSectionRole SectionRole(QByteArrayView marker) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (marker.size() == 2 && isLetter(marker[1]))
    return TSectionRole::srAddresses;
  if (marker.size() == 3 && isLetter(marker[1]) && marker[2] == '1')
    return TSectionRole::srNotes;
  return TSectionRole::srMixed;
}

// Both fields must fit, as "3.7.2024" with "9:05" do; an empty time is enough to say no.
bool LooksLikeNote(QByteArrayView f1, QByteArrayView f2) {
  return IsDateOrTime(f1, '.', 3) && IsDateOrTime(f2, ':', 2);
}

} // namespace kel
