#pragma once
// The field editor's grid (StringGrid1): a label column and a value column typed in place. From
// the keyboard it behaves as a column of value fields: Tab and Shift+Tab move between the value
// cells and leave the grid past the first or the last one, Enter commits a value and moves to
// the next row's value cell, F2 or any typed character starts editing.

#include <QTableWidget>

namespace kel {

class TStringGrid : public QTableWidget {
  Q_OBJECT
public:
  static constexpr int kValueColumn = 1;

  TStringGrid(int rows, int columns, QWidget *parent = nullptr);

protected:
  bool focusNextPrevChild(bool next) override;
  void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

private:
  // Moves the current cell to the value cell of row; false when there is no such row.
  bool GoToValueRow(int row);
};

} // namespace kel
