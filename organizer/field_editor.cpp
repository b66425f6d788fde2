#include "organizer/field_editor.h"
#include "book/record_line.h"

#include "core/text.h"
#include "organizer/string_grid.h"
#include "ui/controls.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace kel {
namespace {

// The original bytes of a value that came from the book.
constexpr int kBytesRole = Qt::UserRole + 1;

} // namespace

TFieldEditor::TFieldEditor(QWidget *client) : QObject(client) {
  Panel2 = MakePanel(client, "Panel2", QString(), 248, 24, 441, 17, Qt::AlignHCenter,
                     FormFont(13, true));
  auto *grid = Place(new TStringGrid(9, 2, client), "StringGrid1", 248, 40, 441, 113);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setMinimumSectionSize(18);
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->setColumnWidth(0, 100);
  grid->setColumnWidth(1, 322);
  grid->setFrameShape(QFrame::NoFrame);
  grid->setShowGrid(true);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setWordWrap(false);
  StringGrid1 = grid;
  for (int row = 0; row < kFieldCount; ++row) {
    Cell(row, kLabelColumn);
    Cell(row, kValueColumn);
  }
  // Readers hear the columns and rows by name and each value cell with its field's label.
  grid->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
  grid->setAccessibleName(QStringLiteral("Record fields"));
  NameScrollBars(grid);
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (item->column() == kValueColumn)
      NameValueCell(item->row());
  });
  // The keyboard starts on the first value cell; nothing is shown selected until it gets there.
  grid->setCurrentCell(0, kValueColumn, QItemSelectionModel::NoUpdate);
}

QTableWidgetItem *TFieldEditor::Cell(int row, int column) {
  QTableWidget *grid = StringGrid1;
  QTableWidgetItem *item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    if (column == kLabelColumn) {
      // The label column is fixed: shown in the face colour and never edited.
      item->setFlags(Qt::ItemIsEnabled);
      item->setBackground(grid->palette().button());
    }
    grid->setItem(row, column, item);
  }
  return item;
}

void TFieldEditor::CommitOpenEditor() {
  QTableWidget *grid = StringGrid1;
  // The grid holds no cell widgets of its own: a widget on the current cell is its open editor.
  QWidget *editor = grid->indexWidget(grid->currentIndex());
  if (!editor)
    return;
  // Both are slots of the view; the view itself runs them when the editor loses the focus.
  QMetaObject::invokeMethod(grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
  QMetaObject::invokeMethod(
      grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TFieldEditor::ShowKind(const TKindShown &kind) {
  Panel2->setText(kind.Title);
  for (int row = 0; row < kFieldCount; ++row) {
    const QString &label = kind.Labels[static_cast<size_t>(row)];
    Cell(row, kLabelColumn)->setText(label);
    StringGrid1->setVerticalHeaderItem(row, new QTableWidgetItem(label));
    NameValueCell(row);
  }
}

void TFieldEditor::NameValueCell(int row) {
  QTableWidgetItem *value = Cell(row, kValueColumn);
  const QString text = value->text();
  const QString name = Cell(row, kLabelColumn)->text().trimmed() + QStringLiteral(": ") +
                       (text.isEmpty() ? QStringLiteral("empty") : text);
  // Writing the same name again changes nothing and announces nothing.
  if (value->data(Qt::AccessibleTextRole).toString() != name)
    value->setData(Qt::AccessibleTextRole, name);
}

void TFieldEditor::ClearFieldValues() {
  CommitOpenEditor();
  for (int row = 0; row < kFieldCount; ++row)
    WriteField(row, QByteArray());
}

void TFieldEditor::StartEntry(const QString &text) {
  ClearFieldValues();
  WriteFieldText(0, text);
}

void TFieldEditor::ShowRecord(const QByteArray &line) {
  ClearFieldValues();
  const TRecordFields fields = ReadRecordLine(line);
  for (int row = 0; row < kFieldCount; ++row)
    WriteField(row, fields[static_cast<size_t>(row)]);
}

QByteArray TFieldEditor::ReadField(int row) {
  CommitOpenEditor();
  QTableWidgetItem *item = Cell(row, kValueColumn);
  const QString text = item->text();
  const QVariant bytes = item->data(kBytesRole);
  if (bytes.isValid()) {
    const QByteArray original = bytes.toByteArray();
    if (DecodeBytes(original) == text)
      return original;
  }
  return EncodeText(text);
}

TRecordFields TFieldEditor::ReadRecordFields() {
  TRecordFields fields;
  for (int row = 0; row < kFieldCount; ++row)
    fields[static_cast<size_t>(row)] = ReadField(row);
  return fields;
}

void TFieldEditor::WriteField(int row, const QByteArray &value) {
  CommitOpenEditor();
  QTableWidgetItem *item = Cell(row, kValueColumn);
  item->setText(DecodeBytes(value));
  item->setData(kBytesRole, value);
}

void TFieldEditor::WriteFieldText(int row, const QString &text) {
  CommitOpenEditor();
  QTableWidgetItem *item = Cell(row, kValueColumn);
  item->setText(text);
  item->setData(kBytesRole, QVariant());
}

QColor TFieldEditor::Background() const { return StringGrid1->palette().color(QPalette::Base); }

} // namespace kel
