#include "book/record_book.h"

#include "ui/raised_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace kel {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFolded(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  }
  return true;
}

QString ShownPath(const QString &path) { return QDir::toNativeSeparators(path); }

// Size of the buffer that LoadBook reads and SaveBook writes through: large enough to keep
// system calls few, small enough to stay in cache.
constexpr qsizetype kChunkSize = 256 * 1024;

char *AppendLine(char *out, const QByteArray &line) {
  if (!line.isEmpty())
    std::memcpy(out, line.constData(), static_cast<std::size_t>(line.size()));
  out += line.size();
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

const char *FindByte(const char *from, const char *end, char byte) {
  const void *found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
  return found ? static_cast<const char *>(found) : end;
}

// Splits text fed in pieces into book lines: a line ends at CR, at LF or at CR LF (also when the
// CR ends one piece and the LF begins the next); a NUL ends the text; text after the last line
// end is one more line.
class TLineParser {
public:
  // Takes the next piece of the text; false once a NUL has ended it.
  bool Feed(const char *data, qsizetype size) {
    if (ended_ || size <= 0)
      return !ended_;
    const char *p = data;
    const char *end = data + size;
    if (afterCr_) {
      afterCr_ = false;
      if (*p == '\n')
        ++p;
    }
    if (const void *nul = std::memchr(p, '\0', static_cast<std::size_t>(end - p))) {
      end = static_cast<const char *>(nul);
      ended_ = true;
    }
    // The next CR and the next LF, each found by memchr and looked for again once passed.
    const char *cr = FindByte(p, end, '\r');
    const char *lf = FindByte(p, end, '\n');
    for (;;) {
      const char *lineEnd = cr < lf ? cr : lf;
      if (lineEnd == end)
        break;
      if (pending_.isEmpty()) {
        lines_.append(QByteArray(p, lineEnd - p));
      } else {
        pending_.append(p, lineEnd - p);
        lines_.append(std::move(pending_));
        pending_ = QByteArray();
      }
      p = lineEnd + 1;
      if (*lineEnd == '\r') {
        if (p < end && *p == '\n')
          ++p;
        else if (p == end && !ended_)
          afterCr_ = true; // its LF may begin the next piece
      }
      if (cr < p)
        cr = FindByte(p, end, '\r');
      if (lf < p)
        lf = FindByte(p, end, '\n');
    }
    if (p < end)
      pending_.append(p, end - p);
    return !ended_;
  }

  QList<QByteArray> Finish() {
    if (!pending_.isEmpty())
      lines_.append(std::move(pending_));
    pending_ = QByteArray();
    return std::move(lines_);
  }

private:
  QList<QByteArray> lines_;
  QByteArray pending_;
  bool afterCr_ = false;
  bool ended_ = false;
};

} // namespace

const QByteArray &TRecordBook::Line(int index) const {
  if (index < 0 || index >= Count())
    RaiseError(QStringLiteral("List index out of bounds (%1)").arg(index));
  return lines_[index];
}

QList<QByteArray> TRecordBook::ParseLines(const QByteArray &bytes) {
  TLineParser parser;
  parser.Feed(bytes.constData(), bytes.size());
  return parser.Finish();
}

QByteArray TRecordBook::Serialize(const QList<QByteArray> &lines) {
  qsizetype size = 0;
  for (const QByteArray &line : lines)
    size += line.size() + 2;
  QByteArray bytes(size, Qt::Uninitialized);
  char *out = bytes.data();
  for (const QByteArray &line : lines)
    out = AppendLine(out, line);
  return bytes;
}

void TRecordBook::LoadBook(const QString &path) {
  // Read in chunks straight into the parser: no copy of the whole file is held beside the lines.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  TLineParser parser;
  QByteArray chunk(kChunkSize, Qt::Uninitialized);
  for (;;) {
    const qint64 got = file.read(chunk.data(), chunk.size());
    if (got < 0)
      RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
    if (got == 0 || !parser.Feed(chunk.constData(), got))
      break;
  }
  lines_ = parser.Finish();
}

void TRecordBook::SaveBook(const QString &path) const {
  // Lines go out through one chunk buffer, each followed by CR LF. QSaveFile writes a temporary
  // file and renames it over the old one only when every write has succeeded; when any step
  // fails, its destructor drops the temporary file and the old file stays as it was. The file
  // is unbuffered, so a failing write shows in write()'s result and never waits unseen in a
  // buffer for commit() (which would not report it).
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  QByteArray chunk(kChunkSize, Qt::Uninitialized);
  char *const begin = chunk.data();
  char *out = begin;
  const auto flushChunk = [&] {
    ok = ok && file.write(begin, out - begin) == out - begin;
    out = begin;
  };
  for (qsizetype i = 0; ok && i < lines_.size(); ++i) {
    const QByteArray &line = lines_[i];
    if (line.size() + 2 > kChunkSize - (out - begin)) {
      flushChunk();
      if (line.size() + 2 > kChunkSize) { // a line longer than the chunk goes out on its own
        ok = ok && file.write(line) == line.size() && file.write("\r\n", 2) == 2;
        continue;
      }
    }
    out = AppendLine(out, line);
  }
  flushChunk();
  if (!ok || !file.flush() || !file.commit())
    RaiseError(QStringLiteral("Cannot create file %1").arg(ShownPath(path)));
}

int TRecordBook::FindLine(const QByteArray &text) const {
  for (int i = 0; i < Count(); ++i) {
    if (EqualFolded(lines_[i], text))
      return i;
  }
  return -1;
}

void TRecordBook::InsertRecord(const QByteArray &key, const QByteArray &recordLine) {
  lines_.insert(FindLine(key) + 1, recordLine);
}

void TRecordBook::DeleteLine(int index) {
  Line(index); // raises outside the book
  lines_.removeAt(index);
}

QList<QByteArray> TRecordBook::TemplateLines() {
  QList<QByteArray> lines;
  lines.reserve(76);
  for (const char *run : {"", "1", "2"}) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (letter != 'i')
        lines.append(QByteArray("1") + letter + run);
    }
  }
  lines.append(kEndLine);
  return lines;
}

void TRecordBook::AppendTemplate() { lines_.append(TemplateLines()); }

std::optional<QByteArray> TRecordBook::SectionKey(const QByteArray &kind, const QByteArray &title) {
  if (title.isEmpty())
    return std::nullopt;
  const char letter = FoldAscii(title[0]);
  if (letter < 'a' || letter > 'z')
    return std::nullopt;
  QByteArray key = QByteArray("1") + letter;
  if (kind == kNoteKind)
    key += '1';
  return key;
}

QByteArray TRecordBook::MakeRecordLine(const TRecordFields &fields) {
  QByteArray line = "3*";
  for (const QByteArray &field : fields) {
    line += field;
    line += '*';
  }
  line += '#';
  return line;
}

TRecordFields TRecordBook::ReadRecordLine(const QByteArray &line) {
  TRecordFields fields;
  qsizetype start = line.indexOf('*');
  if (start < 0)
    return fields;
  for (int k = 0; k < kFieldCount; ++k) {
    const qsizetype next = line.indexOf('*', start + 1);
    if (next < 0) {
      // A short hand-made line: text left without its closing "*" is this field, less a closing
      // "#"; the fields after it read as empty.
      fields[k] = line.mid(start + 1);
      if (fields[k].endsWith('#'))
        fields[k].chop(1);
      break;
    }
    fields[k] = line.mid(start + 1, next - start - 1);
    start = next;
  }
  return fields;
}

} // namespace kel
