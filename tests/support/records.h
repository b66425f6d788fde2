#pragma once
// Record fields and raised errors as tests write and read them.

#include "book/record_line.h"
#include "core/raised_error.h"

#include <QByteArrayList>
#include <QString>

namespace kel::test {

// F0, F1, ... from the values given; the fields not given are empty.
TRecordFields Fields(const QByteArrayList &values);
// The nine fields as a list, for comparisons that print each field.
QByteArrayList FieldList(const TRecordFields &fields);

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
