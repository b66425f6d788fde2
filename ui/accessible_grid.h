#pragma once
// What a screen reader reads of the program's own painted controls. A control that Qt cannot
// describe (the month grid, the game board, the result rows) says how to describe it with
// SetAccessibleMaker; one factory, installed once the application object exists, hands Qt the
// interface it makes. A grid is described as a table (or a list) of cells, each cell named by
// the control; the control tells readers when its current cell moves or cells change.
//
// Readers may keep a cell after its control is gone, and may ask for cells outside the grid:
// a cell checks that its control is still alive before every answer, and every lookup checks
// its bounds.

#include <QAccessibleWidget>
#include <QList>
#include <QPointer>

#include <utility>

namespace kel {

// Makes the interface of one widget; null leaves it to Qt.
using TAccessibleMaker = QAccessibleInterface *(*)(QWidget *widget);

// The interface of widget is made by maker from now on (before anything asked for it).
void SetAccessibleMaker(QWidget *widget, TAccessibleMaker maker);
// Installs the factory that consults the makers; the first SetAccessibleMaker does it too.
void InstallAccessibleFactory();

// A grid of cells in a widget: a table whose children are its cells, row by row.
class TAccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  // role Table (cells of role Cell) or List (rows of role ListItem, one column).
  TAccessibleGrid(QWidget *widget, QAccessible::Role role);
  ~TAccessibleGrid() override;

  // What the grid is: its size, and each cell's name, place (widget pixels) and state.
  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  virtual QString CellName(int row, int column) const = 0;
  virtual QRect CellPlace(int row, int column) const = 0;
  // Whether a cell can take the grid's cursor (an empty calendar cell cannot).
  virtual bool CellUsable(int row, int column) const = 0;
  // The cell the grid's cursor stands on (it is selected, and focused while the widget has
  // the keyboard focus), or (-1, -1) for none.
  virtual std::pair<int, int> CurrentCell() const = 0;
  virtual QString ColumnName(int column) const;
  // Whether a cell is selected besides the current one (the picked piece on the board).
  virtual bool CellMarked(int row, int column) const;
  // A reader's press on a cell (its default action); nothing by default.
  virtual void PressCell(int row, int column);

  bool InGrid(int row, int column) const;
  QAccessible::Role CellRole() const;

  void *interface_cast(QAccessible::InterfaceType type) override;
  // A reader's focus request brings the grid's window to the front as well.
  void doAction(const QString &name) override;
  int childCount() const override;
  QAccessibleInterface *child(int index) const override;
  int indexOfChild(const QAccessibleInterface *child) const override;
  QAccessibleInterface *childAt(int x, int y) const override;
  QAccessibleInterface *focusChild() const override;

  // QAccessibleTableInterface
  QAccessibleInterface *caption() const override { return nullptr; }
  QAccessibleInterface *summary() const override { return nullptr; }
  QAccessibleInterface *cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface *> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int) const override { return QString(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return Columns(); }
  int rowCount() const override { return Rows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
  QAccessible::Role cellRole_;
};

// The grid interface of widget, or null (no grid, or no interface made).
TAccessibleGrid *AccessibleGrid(QWidget *widget);

// The grid's cursor has moved: its cell is selected and, while the widget has the keyboard
// focus, focused. A widget taking the focus calls it too, after Qt has announced the widget.
void NotifyCurrentCell(QWidget *widget);
// The cells have new names (row, column pairs).
void NotifyCellsChanged(QWidget *widget, const QList<std::pair<int, int>> &cells);

} // namespace kel
