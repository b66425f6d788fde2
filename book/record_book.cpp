#include "book/record_book.h"

#include "ui/raised_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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

} // namespace

const QByteArray &TRecordBook::Line(int index) const {
  if (index < 0 || index >= Count())
    RaiseError(QStringLiteral("List index out of bounds (%1)").arg(index));
  return lines_[index];
}

QList<QByteArray> TRecordBook::ParseLines(const QByteArray &bytes) {
  QList<QByteArray> lines;
  qsizetype end = bytes.indexOf('\0');
  if (end < 0)
    end = bytes.size();
  const char *data = bytes.constData();
  qsizetype start = 0;
  for (qsizetype i = 0; i < end; ++i) {
    const char c = data[i];
    if (c != '\r' && c != '\n')
      continue;
    lines.append(QByteArray(data + start, i - start));
    if (c == '\r' && i + 1 < end && data[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  if (start < end)
    lines.append(QByteArray(data + start, end - start));
  return lines;
}

QByteArray TRecordBook::Serialize(const QList<QByteArray> &lines) {
  qsizetype size = 0;
  for (const QByteArray &line : lines)
    size += line.size() + 2;
  QByteArray bytes;
  bytes.reserve(size);
  for (const QByteArray &line : lines) {
    bytes.append(line);
    bytes.append("\r\n", 2);
  }
  return bytes;
}

void TRecordBook::LoadBook(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
  lines_ = ParseLines(bytes);
}

void TRecordBook::SaveBook(const QString &path) const {
  QSaveFile file(path);
  const QByteArray bytes = Serialize(lines_);
  // A small book sits in the write buffer until commit(), and QSaveFile::commit() does not see a
  // failure of that last flush: it would put a cut-short file in place of the old one. Flush
  // first and check; when any step fails the QSaveFile destructor drops the temporary file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
      !file.commit())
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
