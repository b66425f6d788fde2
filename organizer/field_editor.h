#pragma once
// The field editor: StringGrid1's column 0 names the nine fields for the record kind, column 1
// holds their values F0 to F8, typed in place. The two mode buttons switch the kind.
//
// Values are bytes like the book's lines. A value shown from the book keeps its original bytes
// as long as the user leaves its text alone, so a record read back unchanged is byte for byte
// the same whatever its encoding; typed text is stored as UTF-8.

#include "book/book_session.h"
#include "book/record_book.h"
#include "organizer/organizer.h"

#include <QByteArray>
#include <QString>

class QLabel;
class QTableWidgetItem;

namespace kel {

inline constexpr int kLabelColumn = 0;
inline constexpr int kValueColumn = 1;

class TFieldEditor {
public:
  explicit TFieldEditor(TOrganizer &organizer) : org_(organizer) {}

  // Writes the nine labels of column 0 for the current RecordKind; values stay.
  void SetKindLabels();
  // Empties the nine values; labels stay.
  void ClearFieldValues();

  // F0 to F8 as they stand now. A value still being typed into a cell counts: the open cell
  // editor is committed first.
  TRecordFields ReadRecordFields();
  QByteArray ReadField(int row);
  // Sets the values of rows 0 to 8 (a cell editor left open is closed first, so its stale text
  // cannot come back over the new value later).
  void WriteRecordFields(const TRecordFields &fields);
  // One value from book bytes, or from text shown elsewhere in the window (the "Date" button).
  void WriteField(int row, const QByteArray &value);
  void WriteFieldText(int row, const QString &text);

  // "Address Book" (Button1) and "Notes" (Button9).
  void Button1Click();
  void Button9Click();

  // Commits and closes a cell editor that is open in the value column.
  void CommitOpenEditor();

  // The result panel's three headers, each label sized to its whole text.
  void SetHeaders(const QString &name, const QString &second, const QString &third);
  void SetAddressHeaders();

private:
  QTableWidgetItem *Cell(int row, int column);

  TOrganizer &org_;
};

// Sets a label's text and sizes the label to it, as the window's self-sizing labels do.
void SetSizedText(QLabel *label, const QString &text);

} // namespace kel
