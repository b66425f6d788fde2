#include "exchange/csv.h"

namespace kel {
namespace {

bool NeedsQuotes(const QString &cell) {
  if (cell.isEmpty())
    return false;
  if (cell.front().isSpace() || cell.back().isSpace())
    return true;
  for (const QChar c : cell) {
    if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
      return true;
  }
  return false;
}

} // namespace

QByteArray WriteCsv(const QList<QStringList> &rows, bool bom) {
  QString text;
  for (const QStringList &row : rows) {
    for (qsizetype k = 0; k < row.size(); ++k) {
      if (k > 0)
        text += u',';
      const QString &cell = row[k];
      if (NeedsQuotes(cell)) {
        text += u'"';
        text += QString(cell).replace(u'"', QStringLiteral("\"\""));
        text += u'"';
      } else {
        text += cell;
      }
    }
    text += QStringLiteral("\r\n");
  }
  QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  bytes += text.toUtf8();
  return bytes;
}

} // namespace kel
