/*
 * Turns record fields between the lists that tests write and the fixed array the book uses, and
 * reads the names a session shows.
 */
#include "tests/support/records.h"

namespace kel::test {

TRecordFields Fields(const QByteArrayList &values) {
  TRecordFields fields;
  // Values past kFieldCount are dropped; with fewer values the remaining fields stay empty.
  for (qsizetype k = 0; k < values.size() && k < kFieldCount; ++k)
    fields[static_cast<std::size_t>(k)] = values[k];
  return fields;
}

QByteArrayList FieldList(const TRecordFields &fields) {
  return QByteArrayList(fields.begin(), fields.end());
}

QList<QByteArrayList> FieldLists(const QList<TRecordFields> &records) {
  QList<QByteArrayList> lists;
  for (const TRecordFields &fields : records)
    lists.append(FieldList(fields));
  return lists;
}

QByteArrayList PaddedFields(QByteArrayList values) {
  // A list longer than kFieldCount comes back uncut, unlike in Fields.
  while (values.size() < kFieldCount)
    values.append(QByteArray(""));
  return values;
}

QStringList ShownNames(const TBookSession &session) {
  QStringList names;
  for (const TPanelRow &row : session.PanelRows) {
    if (row.Filled)
      names << QString::fromUtf8(ReadRecordLine(row.LineText)[0]);
  }
  return names;
}

} // namespace kel::test
