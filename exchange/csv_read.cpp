#include "exchange/csv.h"

#include <QStringDecoder>

namespace kel {
namespace {

QString DecodeText(QByteArray bytes, bool &windows1252) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    bytes.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  windows1252 = true;
  QStringDecoder cp1252("windows-1252");
  if (cp1252.isValid())
    return cp1252.decode(bytes);
  return QString::fromLatin1(bytes);
}

// The separator of the first line: the most frequent of comma, semicolon and tab outside quotes.
QChar SniffSeparator(const QString &text) {
  int comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (const QChar c : text) {
    if (c == u'"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (c == u'\n' || c == u'\r')
      break;
    else if (c == u',')
      ++comma;
    else if (c == u';')
      ++semicolon;
    else if (c == u'\t')
      ++tab;
  }
  if (semicolon > comma && semicolon >= tab)
    return u';';
  if (tab > comma && tab > semicolon)
    return u'\t';
  return u',';
}

bool OnlyBlank(const QStringList &row) {
  for (const QString &cell : row) {
    if (!cell.trimmed().isEmpty())
      return false;
  }
  return true;
}

} // namespace

TCsvRows ReadCsv(const QByteArray &bytes) {
  TCsvRows result;
  if (bytes.contains('\0')) {
    result.Binary = true;
    return result;
  }
  const QString text = DecodeText(bytes, result.Windows1252);
  result.Separator = SniffSeparator(text);
  const QChar separator = result.Separator;
  const qsizetype n = text.size();
  QStringList row;
  QString cell;
  auto endRow = [&] {
    row.append(cell);
    cell.clear();
    if (!OnlyBlank(row))
      result.Rows.append(row);
    row.clear();
  };
  qsizetype i = 0;
  while (i < n) {
    // A cell starts here.
    if (text[i] == u'"') {
      ++i;
      for (;;) {
        if (i >= n)
          break;
        const QChar c = text[i];
        if (c == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            cell += u'"';
            i += 2;
            continue;
          }
          const QChar next = i + 1 < n ? text[i + 1] : QChar(u'\n');
          if (next == separator || next == u'\n' || next == u'\r') {
            ++i;
            break;
          }
          cell += u'"'; // a stray quote, kept
          ++i;
          continue;
        }
        // A line break inside quotes is kept as LF, whichever the file's line ends are.
        if (c == u'\r') {
          cell += u'\n';
          i += i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
          continue;
        }
        cell += c;
        ++i;
      }
    }
    // The rest of the cell up to the separator or the line end (after a closing quote, any
    // text that follows is kept too).
    while (i < n && text[i] != separator && text[i] != u'\n' && text[i] != u'\r')
      cell += text[i++];
    if (i >= n) {
      endRow();
      break;
    }
    if (text[i] == separator) {
      row.append(cell);
      cell.clear();
      ++i;
      if (i >= n)
        endRow();
      continue;
    }
    // A line end: CR LF, LF or CR.
    if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
      ++i;
    ++i;
    endRow();
  }
  result.Empty = result.Rows.isEmpty();
  return result;
}

} // namespace kel
