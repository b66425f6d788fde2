// The first guess at the columns of a CSV file no known layout names, from the cells of its
// first rows.

#include "exchange/csv_table.h"

#include <QRegularExpression>

#include <algorithm>

namespace kel {

// Guesses which book field each CSV column holds by counting the shapes of its cells over at most
// the first 20 rows. GuessCsvColumns asks CsvLooksLikeHeader whether to leave the first row out of
// the count, then settles the columns from left to right. Each choice narrows the later ones, and
// a column left undecided keeps -1.
bool CsvLooksLikeHeader(const QList<QStringList> &rows) {
  if (rows.isEmpty())
    return false;
  for (const QString &cell : rows.front()) {
    for (const QChar c : cell) {
      if (c.isDigit() || c == u'@')
        return false;
    }
  }
  return true;
}

QList<int> GuessCsvColumns(const QList<QStringList> &rows) {
  qsizetype columns = 0;
  for (qsizetype r = 0; r < rows.size() && r < 20; ++r)
    columns = std::max(columns, rows[r].size());
  static const QRegularExpression phone(QStringLiteral("^\\+?[0-9 ()./-]{5,}$"));
  QList<int> fields(columns, -1);
  bool named = false;
  QList<int> phoneFields{1, 2, 3, 6};
  for (qsizetype c = 0; c < columns; ++c) {
    int mails = 0, webs = 0, phones = 0, texts = 0;
    for (qsizetype r = CsvLooksLikeHeader(rows) ? 1 : 0; r < rows.size() && r < 20; ++r) {
      const QString cell = rows[r].value(c).trimmed();
      if (cell.isEmpty())
        continue;
      if (cell.contains(u'@') && !cell.contains(u' '))
        ++mails;
      else if (cell.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) ||
               cell.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        ++webs;
      else if (phone.match(cell).hasMatch())
        ++phones;
      else
        ++texts;
    }
    // A tie with plain text goes to the special kind: 3 mails against 3 texts gives field 7. A
    // second mail column with no other content stays at -1.
    if (mails > 0 && mails >= texts && !fields.contains(7))
      fields[c] = 7;
    else if (webs > 0 && webs >= texts && !fields.contains(8))
      fields[c] = 8;
    else if (phones > 0 && phones >= texts && !phoneFields.isEmpty())
      fields[c] = phoneFields.takeFirst();
    else if (texts > 0 && !named) {
      fields[c] = 0;
      named = true;
    }
  }
  return fields;
}

} // namespace kel
