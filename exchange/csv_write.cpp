/*
 * Turns rows of cells into CSV bytes in UTF-8, with commas between cells and CR LF after each row,
 * the last one included.
 */
#include "exchange/csv.h"

namespace kel {
namespace {

bool NeedsQuotes(const QString &cell) {
  if (cell.isEmpty())
    return false;
  // Blanks at either end are quoted so that a reader which trims bare cells still keeps them.
  if (cell.front().isSpace() || cell.back().isSpace())
    return true;
  for (const QChar c : cell) {
    if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
      return true;
  }
  return false;
}

} // namespace

void AppendCsvRow(QByteArray &out, const QStringList &row) {
  QString text;
  for (qsizetype k = 0; k < row.size(); ++k) {
    if (k > 0)
      text += u',';
    const QString &cell = row[k];
    if (NeedsQuotes(cell)) {
      text += u'"';
      // Doubling keeps an inner quote from ending the cell: a"b becomes "a""b".
      text += QString(cell).replace(u'"', QStringLiteral("\"\""));
      text += u'"';
    } else {
      text += cell;
    }
  }
  text += QStringLiteral("\r\n");
  out += text.toUtf8();
}

QByteArray WriteCsv(const QList<QStringList> &rows, bool bom) {
  QByteArray bytes = bom ? QByteArray(kUtf8Bom) : QByteArray();
  for (const QStringList &row : rows)
    AppendCsvRow(bytes, row);
  return bytes;
}

} // namespace kel
