#include "organizer/string_grid.h"

#include <QKeyEvent>

namespace kel {

TStringGrid::TStringGrid(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent) {
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
}

bool TStringGrid::GoToValueRow(int row) {
  if (row < 0 || row >= rowCount())
    return false;
  setCurrentCell(row, kValueColumn);
  return true;
}

bool TStringGrid::focusNextPrevChild(bool next) {
  // Inside the grid Tab walks the value cells only; past the last (or before the first) the
  // focus goes on to the window's next (or previous) control.
  if (state() != EditingState && hasFocus() && GoToValueRow(currentRow() + (next ? 1 : -1)))
    return true;
  return QWidget::focusNextPrevChild(next);
}

void TStringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
  const int row = currentRow();
  switch (hint) {
  case QAbstractItemDelegate::EditNextItem:
  case QAbstractItemDelegate::EditPreviousItem: {
    // Tab in an open cell: the value is committed; the focus moves as Tab moves it outside.
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if (!GoToValueRow(row + (next ? 1 : -1)))
      QWidget::focusNextPrevChild(next);
    return;
  }
  case QAbstractItemDelegate::SubmitModelCache:
    // Enter in an open cell: committed, and the next row's value cell becomes current.
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    GoToValueRow(row + 1);
    return;
  default:
    QTableWidget::closeEditor(editor, hint);
  }
}

void TStringGrid::keyPressEvent(QKeyEvent *event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && state() != EditingState && event->modifiers() == Qt::NoModifier) {
    GoToValueRow(currentRow() + 1);
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void TStringGrid::focusInEvent(QFocusEvent *event) {
  // The label column is never a place for the keyboard.
  if (currentColumn() != kValueColumn)
    setCurrentCell(currentRow() < 0 ? 0 : currentRow(), kValueColumn);
  QTableWidget::focusInEvent(event);
}

} // namespace kel
