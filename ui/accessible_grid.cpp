/*
 * Describes self-painted widgets to screen readers through two kinds of interface: one for the
 * widget and one for each cell. The maker stored on a widget is called by the installed factory
 * when Qt needs that widget's interface. The resulting grid builds cells on demand and remembers
 * their ids by index, row * columns + column, the numbering its events use too. Cells keep the
 * widget and a position, not the grid, and look the grid up again when asked. The Notify functions
 * send such an index, which leads back to a cell through child().
 */
#include "ui/accessible_grid.h"

#include <QHash>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace kel {
namespace {

const char *const kMakerProperty = "kelAccessibleMaker";

// The class name goes unused, as the choice depends on the object alone. Null passes the question
// on to the other factories, so a widget without a maker keeps Qt's own description.
QAccessibleInterface *MakeFromProperty(const QString &, QObject *object) {
  if (!object || !object->isWidgetType())
    return nullptr;
  const QVariant stored = object->property(kMakerProperty);
  if (!stored.isValid())
    return nullptr;
  // The function pointer travels as a quintptr, and both ends must use that type: a value that
  // cannot be converted reads as 0, hence no maker.
  const auto maker = reinterpret_cast<TAccessibleMaker>(stored.value<quintptr>());
  return maker ? maker(static_cast<QWidget *>(object)) : nullptr;
}

// One cell of a grid. It lives in Qt's interface cache as long as a reader may hold its id,
// which can be longer than its widget: every answer first finds the grid through a guarded
// pointer, and a cell whose widget is gone is invalid and answers with nothing.
class TGridCell : public QAccessibleInterface,
                  public QAccessibleTableCellInterface,
                  public QAccessibleActionInterface {
public:
  TGridCell(QWidget *widget, int row, int column) : widget_(widget), row_(row), column_(column) {}

  // The bounds are checked anew each time: when a grid shrinks from 6 rows to 5, a kept cell of
  // row 5 turns invalid, and it answers again if the row returns.
  TAccessibleGrid *Grid() const {
    TAccessibleGrid *grid = widget_ ? AccessibleGrid(widget_) : nullptr;
    return grid && grid->InGrid(row_, column_) ? grid : nullptr;
  }

  bool isValid() const override { return Grid() != nullptr; }
  // No QObject stands behind a cell, so events name it by the widget and a child index.
  QObject *object() const override { return nullptr; }
  QWindow *window() const override {
    const TAccessibleGrid *grid = Grid();
    return grid ? grid->window() : nullptr;
  }
  QAccessibleInterface *parent() const override { return Grid(); }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text type) const override {
    const TAccessibleGrid *grid = Grid();
    if (!grid || type != QAccessible::Name)
      return QString();
    return grid->CellName(row_, column_);
  }
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override {
    const TAccessibleGrid *grid = Grid();
    if (!grid)
      return QRect();
    // CellPlace is in widget pixels while readers expect screen ones; only the corner needs
    // mapping, the size stays the same.
    const QRect place = grid->CellPlace(row_, column_);
    return QRect(widget_->mapToGlobal(place.topLeft()), place.size());
  }
  QAccessible::Role role() const override {
    const TAccessibleGrid *grid = Grid();
    return grid ? grid->CellRole() : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    const TAccessibleGrid *grid = Grid();
    if (!grid) {
      state.invalid = true;
      return state;
    }
    // With no current cell the pair is (-1, -1), which cannot match here because Grid() has
    // already refused negative positions.
    const bool current = grid->CurrentCell() == std::make_pair(row_, column_);
    state.invisible = !widget_->isVisible();
    state.selectable = grid->CellUsable(row_, column_);
    state.focusable = state.selectable;
    state.selected = current || grid->CellMarked(row_, column_);
    state.focused = current && widget_->hasFocus();
    state.active = state.focused;
    return state;
  }
  // The result is a void pointer, so each cast must pick the exact base before the type is lost.
  // List items offer no table cell interface, and indexOfChild relies on that to tell the two
  // kinds apart.
  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface && role() == QAccessible::Cell)
      return static_cast<QAccessibleTableCellInterface *>(this);
    if (type == QAccessible::ActionInterface)
      return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return state().selected; }
  QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface *table() const override { return Grid(); }

  // QAccessibleActionInterface: a press does what the grid's Space does.
  QStringList actionNames() const override {
    const TAccessibleGrid *grid = Grid();
    if (!grid || !grid->CellUsable(row_, column_))
      return {};
    return {pressAction()};
  }
  void doAction(const QString &name) override {
    // Usability is checked again because the cell may have changed since the reader fetched the
    // action names.
    TAccessibleGrid *grid = Grid();
    if (grid && name == pressAction() && grid->CellUsable(row_, column_))
      grid->PressCell(row_, column_);
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
  QPointer<QWidget> widget_;
  int row_;
  int column_;
};

// The ids of the cells made for each grid interface, so that a cell keeps its id (a reader's
// path to it) while its grid lives. Forgotten with the grid; the cells stay in Qt's cache.
QHash<const TAccessibleGrid *, QHash<int, QAccessible::Id>> &CellIds() {
  // The key is an address, which a later grid may reuse; the grid's destructor removes its entry
  // so that old ids don't pass to a newcomer.
  static QHash<const TAccessibleGrid *, QHash<int, QAccessible::Id>> ids;
  return ids;
}

void Announce(QWidget *widget, QAccessible::Event type, int child) {
  QAccessibleEvent event(widget, type);
  event.setChild(child);
  QAccessible::updateAccessibility(&event);
}

} // namespace

// Qt ignores a factory it already has, so repeated calls are harmless, and it asks the latest
// installed first, ahead of its own for widgets.
void InstallAccessibleFactory() { QAccessible::installFactory(MakeFromProperty); }

void SetAccessibleMaker(QWidget *widget, TAccessibleMaker maker) {
  InstallAccessibleFactory();
  // Stored before the query below, which may itself run the maker when no interface exists yet;
  // the widget must therefore be ready to be described when this is called.
  widget->setProperty(kMakerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(maker)));
  // An event about the widget (a reader being active) may have made Qt's own interface for it
  // already: that one goes, and the next question makes the widget's own.
  if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

TAccessibleGrid::TAccessibleGrid(QWidget *widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role),
      cellRole_(role == QAccessible::List ? QAccessible::ListItem : QAccessible::Cell) {}

TAccessibleGrid::~TAccessibleGrid() { CellIds().remove(this); }

QString TAccessibleGrid::ColumnName(int) const { return QString(); }
bool TAccessibleGrid::CellMarked(int, int) const { return false; }
void TAccessibleGrid::PressCell(int, int) {}

// The (-1, -1) of a missing current cell fails here, so callers can pass CurrentCell() on
// unchecked.
bool TAccessibleGrid::InGrid(int row, int column) const {
  return row >= 0 && column >= 0 && row < Rows() && column < Columns();
}

QAccessible::Role TAccessibleGrid::CellRole() const { return cellRole_; }

void *TAccessibleGrid::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface && role() == QAccessible::Table)
    return static_cast<QAccessibleTableInterface *>(this);
  return QAccessibleWidget::interface_cast(type);
}

void TAccessibleGrid::doAction(const QString &name) {
  // A disabled widget can't take the focus, so its request goes to the base class along with the
  // other actions.
  if (name == setFocusAction() && widget()->isEnabled()) {
    widget()->activateWindow();
    widget()->setFocus(Qt::OtherFocusReason);
    return;
  }
  QAccessibleWidget::doAction(name);
}

int TAccessibleGrid::childCount() const { return Rows() * Columns(); }

QAccessibleInterface *TAccessibleGrid::child(int index) const {
  const int columns = Columns();
  // The test on columns also protects the division below.
  if (index < 0 || columns <= 0 || index >= childCount())
    return nullptr;
  QHash<int, QAccessible::Id> &ids = CellIds()[this];
  const auto found = ids.constFind(index);
  if (found != ids.constEnd()) {
    // An id whose cell has left Qt's cache finds nothing, and a new cell then replaces it under
    // the same index.
    if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*found))
      return cell;
  }
  // With 7 columns, index 17 becomes row 2, column 3. Registering hands the cell to Qt's cache,
  // which owns and deletes it.
  auto *cell = new TGridCell(widget(), index / columns, index % columns);
  ids.insert(index, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

int TAccessibleGrid::indexOfChild(const QAccessibleInterface *child) const {
  if (!child || child->parent() != this)
    return -1;
  const QAccessibleTableCellInterface *cell =
      const_cast<QAccessibleInterface *>(child)->tableCellInterface();
  if (cell)
    return cell->rowIndex() * Columns() + cell->columnIndex();
  // List items have no table cell interface to ask, so they are found by comparing pointers; this
  // works because child() returns the same cell for an index while it stays cached. The walk may
  // create cells on its way.
  for (int index = 0; index < childCount(); ++index) {
    if (this->child(index) == child)
      return index;
  }
  return -1;
}

// The first cell containing the point wins, and a point in a gap between cells gives null.
QAccessibleInterface *TAccessibleGrid::childAt(int x, int y) const {
  const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
  for (int row = 0; row < Rows(); ++row) {
    for (int column = 0; column < Columns(); ++column) {
      if (CellPlace(row, column).contains(at))
        return cellAt(row, column);
    }
  }
  return nullptr;
}

QAccessibleInterface *TAccessibleGrid::focusChild() const {
  const auto [row, column] = CurrentCell();
  return widget()->hasFocus() ? cellAt(row, column) : nullptr;
}

QAccessibleInterface *TAccessibleGrid::cellAt(int row, int column) const {
  return InGrid(row, column) ? child(row * Columns() + column) : nullptr;
}

int TAccessibleGrid::selectedCellCount() const { return int(selectedCells().size()); }

// Uses the same rule as a cell's state(), current or marked, and the two must agree. A current
// cell that is also marked is listed once.
QList<QAccessibleInterface *> TAccessibleGrid::selectedCells() const {
  QList<QAccessibleInterface *> cells;
  const auto [currentRow, currentColumn] = CurrentCell();
  for (int row = 0; row < Rows(); ++row) {
    for (int column = 0; column < Columns(); ++column) {
      const bool current = row == currentRow && column == currentColumn;
      if (current || CellMarked(row, column))
        cells.append(cellAt(row, column));
    }
  }
  return cells;
}

QString TAccessibleGrid::columnDescription(int column) const {
  return column >= 0 && column < Columns() ? ColumnName(column) : QString();
}

// The query may create the interface, and the cast rejects widgets described by something other
// than a grid. Qt's cache owns the result, so fetch it anew rather than keeping it.
TAccessibleGrid *AccessibleGrid(QWidget *widget) {
  return widget ? dynamic_cast<TAccessibleGrid *>(QAccessible::queryAccessibleInterface(widget))
                : nullptr;
}

void NotifyCurrentCell(QWidget *widget) {
  // After the events of the present moment: a widget taking the focus is announced by Qt
  // once its focus-in has been handled, and the reader should end on the cell.
  QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
    // The position is read when the timer fires, so several moves in one go all report the final
    // cell. The widget is also the timer's context, so its destruction cancels the call.
    const TAccessibleGrid *grid = AccessibleGrid(target);
    if (!grid)
      return;
    const auto [row, column] = grid->CurrentCell();
    if (!grid->InGrid(row, column))
      return;
    const int index = row * grid->Columns() + column;
    Announce(target, QAccessible::Selection, index);
    if (target->hasFocus())
      Announce(target, QAccessible::Focus, index);
  });
}

// Events go out at once, and a reader may ask for the name while handling one: the control must
// hold its new names before calling this. Pairs outside the grid are skipped.
void NotifyCellsChanged(QWidget *widget, const QList<std::pair<int, int>> &cells) {
  const TAccessibleGrid *grid = AccessibleGrid(widget);
  if (!grid)
    return;
  for (const auto &[row, column] : cells) {
    if (grid->InGrid(row, column))
      Announce(widget, QAccessible::NameChanged, row * grid->Columns() + column);
  }
}

} // namespace kel
