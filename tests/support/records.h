#pragma once
// Record fields and raised errors as tests write and read them.

#include "book/book_session.h"
#include "book/record_line.h"
#include "core/raised_error.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace kel::test {

// F0, F1, ... from the values given; the fields not given are empty.
TRecordFields Fields(const QByteArrayList &values);
// The nine fields as a list, for comparisons that print each field.
QByteArrayList FieldList(const TRecordFields &fields);
// The fields of each record as lists, for comparisons that print each field.
QList<QByteArrayList> FieldLists(const QList<TRecordFields> &records);
// Nine fields from the first few values given; the rest empty.
QByteArrayList PaddedFields(QByteArrayList values);
// F0 of the session's filled result rows, from row 1 down (UTF-8).
QStringList ShownNames(const TBookSession &session);

// The text of the error a call raises; a null string when it raises nothing.
template <typename F> QString RaisedText(F &&call) {
  try {
    call();
  } catch (const TRaisedError &error) {
    return error.text();
  }
  return QString();
}

} // namespace kel::test
