#pragma once
// The field editor: the title bar Panel2 over the grid StringGrid1, whose column 0 names the
// nine fields for the record kind and whose column 1 holds their values F0 to F8, typed in
// place.
//
// Values are bytes like the book's lines. A value shown from the book keeps its original bytes
// as long as the user leaves its text alone, so a record read back unchanged is byte for byte
// the same whatever its encoding; typed text is stored as UTF-8.

#include "book/answer.h"
#include "book/record_book.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace kel {

inline constexpr int kLabelColumn = 0;
inline constexpr int kValueColumn = 1;

class TFieldEditor : public QObject {
  Q_OBJECT
public:
  explicit TFieldEditor(QWidget *client);

  // F0 to F8 as they stand now. A value still being typed into a cell counts: the open cell
  // editor is committed first.
  TRecordFields ReadRecordFields();
  QByteArray ReadField(int row);

  // The title and the nine labels of a kind; the values stay.
  void ShowKind(const TKindShown &kind);
  // A fresh entry: every value emptied, then text in row 0.
  void StartEntry(const QString &text);
  // Every value emptied, then the nine fields of a record line.
  void ShowRecord(const QByteArray &line);
  // One value from text shown elsewhere in the window (the "Date" button).
  void WriteFieldText(int row, const QString &text);

  // The grid's background, which the result panel's table takes.
  QColor Background() const;

private:
  QTableWidgetItem *Cell(int row, int column);
  // Commits and closes a cell editor that is open in the value column, so that its stale text
  // cannot come back over a value written now.
  void CommitOpenEditor();
  void ClearFieldValues();
  void WriteField(int row, const QByteArray &value);
  // The value cell's name for readers: "City: Springfield", "City: empty".
  void NameValueCell(int row);

  QLabel *Panel2 = nullptr;
  QTableWidget *StringGrid1 = nullptr;
};

} // namespace kel
