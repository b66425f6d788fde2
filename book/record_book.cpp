#include "book/record_book.h"

#include "core/raised_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace kel {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFolded(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size())
    return false;
  const char *p = a.data();
  const char *q = b.data();
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (p[i] != q[i] && FoldAscii(p[i]) != FoldAscii(q[i]))
      return false;
  }
  return true;
}

QString ShownPath(const QString &path) { return QDir::toNativeSeparators(path); }

void RaiseIndexError(qsizetype index) {
  RaiseError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Size of the buffer through which SaveBook writes lines that do not stand in the loaded file
// as they are to be written: large enough to keep system calls few, small enough for the cache.
constexpr qsizetype kChunkSize = 256 * 1024;

char *AppendLine(char *out, QByteArrayView line) {
  if (!line.isEmpty())
    std::memcpy(out, line.data(), static_cast<std::size_t>(line.size()));
  out += line.size();
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Calls take(offset, size) for every line of the text by the read rules: a line ends at CR, at
// LF or at CR LF; a NUL ends the text; text after the last line end is one more line. A
// QByteArray's data always has a NUL behind its last byte, so strcspn stops there at the latest.
template <typename Take> void SplitLines(const QByteArray &bytes, Take &&take) {
  const char *data = bytes.constData();
  const char *p = data;
  const char *end = data + bytes.size();
  for (;;) {
    const char *lineEnd = p + std::strcspn(p, "\r\n");
    if (lineEnd == end)
      break;
    if (*lineEnd == '\0') {
      end = lineEnd;
      break;
    }
    take(p - data, lineEnd - p);
    p = lineEnd + 1;
    if (*lineEnd == '\r' && p < end && *p == '\n')
      ++p;
  }
  if (p < end)
    take(p - data, end - p);
}

// Writes the book's bytes in order: whole lines with their CR LF, and runs of bytes copied
// straight from the loaded file. Keeps the first failure.
class TBookWriter {
public:
  explicit TBookWriter(QSaveFile &file) : file_(file), chunk_(kChunkSize, Qt::Uninitialized) {
    out_ = chunk_.data();
  }

  void Line(QByteArrayView line) {
    EndRun();
    if (line.size() + 2 > kChunkSize - (out_ - chunk_.data())) {
      EndChunk();
      if (line.size() + 2 > kChunkSize) { // longer than the chunk: goes out on its own
        Write(line.data(), line.size());
        Write("\r\n", 2);
        return;
      }
    }
    out_ = AppendLine(out_, line);
  }

  // bytes of the loaded file, lines with their CR LF, to go out unchanged.
  void FileBytes(const char *bytes, qsizetype size) {
    if (runSize_ > 0 && runStart_ + runSize_ == bytes) {
      runSize_ += size;
      return;
    }
    EndRun();
    EndChunk();
    runStart_ = bytes;
    runSize_ = size;
  }

  bool Finish() {
    EndRun();
    EndChunk();
    return ok_;
  }

private:
  void Write(const char *data, qsizetype size) { ok_ = ok_ && file_.write(data, size) == size; }
  void EndChunk() {
    Write(chunk_.constData(), out_ - chunk_.constData());
    out_ = chunk_.data();
  }
  void EndRun() {
    if (runSize_ > 0)
      Write(runStart_, runSize_);
    runSize_ = 0;
  }

  QSaveFile &file_;
  QByteArray chunk_;
  char *out_ = nullptr;
  const char *runStart_ = nullptr;
  qsizetype runSize_ = 0;
  bool ok_ = true;
};

} // namespace

QByteArrayView TRecordBook::View(qsizetype index) const {
  const TSpan &span = spans_[static_cast<std::size_t>(index)];
  if (span.offset < 0)
    return lines_.at(index);
  return QByteArrayView(fileBytes_.constData() + span.offset, span.size);
}

void TRecordBook::MakeText(qsizetype index) const {
  TSpan &span = spans_[static_cast<std::size_t>(index)];
  if (span.offset < 0)
    return;
  lines_[index] = QByteArray(fileBytes_.constData() + span.offset, span.size);
  span.offset = -1;
}

const QList<QByteArray> &TRecordBook::Lines() const {
  for (qsizetype i = 0; i < lines_.size(); ++i)
    MakeText(i);
  return lines_;
}

const QByteArray &TRecordBook::Line(int index) const {
  if (index < 0 || index >= Count())
    RaiseIndexError(index);
  MakeText(index);
  return lines_.at(index);
}

void TRecordBook::Clear() {
  lines_.clear();
  spans_.clear();
  fileBytes_.clear();
}

void TRecordBook::SetLines(QList<QByteArray> lines) {
  lines_ = std::move(lines);
  spans_.assign(static_cast<std::size_t>(lines_.size()), TSpan{-1, 0});
  fileBytes_.clear();
}

QList<QByteArray> TRecordBook::ParseLines(const QByteArray &bytes) {
  QList<QByteArray> lines;
  const char *data = bytes.constData();
  SplitLines(bytes, [&](qsizetype offset, qsizetype size) {
    lines.append(QByteArray(data + offset, size));
  });
  return lines;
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  std::vector<TSpan> spans;
  SplitLines(bytes, [&](qsizetype offset, qsizetype size) {
    spans.push_back(TSpan{offset, size});
  });
  QList<QByteArray> lines(static_cast<qsizetype>(spans.size())); // made into texts when asked for
  fileBytes_ = std::move(bytes);
  spans_ = std::move(spans);
  lines_ = std::move(lines);
}

void TRecordBook::SaveBook(const QString &path) const {
  // QSaveFile writes a temporary file and renames it over the old one only when every write
  // has succeeded; when any step fails, its destructor drops the temporary file and the old
  // file stays as it was. The file is unbuffered, so a failing write shows in write()'s result
  // and never waits unseen in a buffer for commit(), which would not report it.
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (ok) {
    // Lines still standing in the loaded file with CR LF behind them go out as runs of the
    // file's bytes; all others are copied with their CR LF into a chunk.
    TBookWriter writer(file);
    const char *const bytes = fileBytes_.constData();
    const qsizetype fileSize = fileBytes_.size();
    for (qsizetype i = 0; i < lines_.size(); ++i) {
      const TSpan &span = spans_[static_cast<std::size_t>(i)];
      const qsizetype after = span.offset + span.size;
      if (span.offset >= 0 && after + 2 <= fileSize && bytes[after] == '\r' &&
          bytes[after + 1] == '\n')
        writer.FileBytes(bytes + span.offset, span.size + 2);
      else
        writer.Line(View(i));
    }
    ok = writer.Finish();
  }
  if (!ok || !file.flush() || !file.commit())
    RaiseError(QStringLiteral("Cannot create file %1").arg(ShownPath(path)));
}

int TRecordBook::FindLine(const QByteArray &text) const {
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (EqualFolded(View(i), text))
      return static_cast<int>(i);
  }
  return -1;
}

void TRecordBook::InsertRecord(const QByteArray &key, const QByteArray &recordLine) {
  const qsizetype at = FindLine(key) + 1;
  lines_.insert(at, recordLine);
  spans_.insert(spans_.begin() + at, TSpan{-1, 0});
}

void TRecordBook::DeleteLine(int index) {
  if (index < 0 || index >= Count())
    RaiseIndexError(index);
  lines_.removeAt(index);
  spans_.erase(spans_.begin() + index);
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

void TRecordBook::AppendTemplate() {
  const QList<QByteArray> lines = TemplateLines();
  lines_.append(lines);
  spans_.resize(spans_.size() + static_cast<std::size_t>(lines.size()), TSpan{-1, 0});
}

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
