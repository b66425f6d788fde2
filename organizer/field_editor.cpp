#include "organizer/field_editor.h"

#include "core/text.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace kel {
namespace {

// The original bytes of a value that came from the book.
constexpr int kBytesRole = Qt::UserRole + 1;

} // namespace

void SetSizedText(QLabel *label, const QString &text) {
  if (!label)
    return;
  label->setText(text);
  label->adjustSize();
}

QTableWidgetItem *TFieldEditor::Cell(int row, int column) {
  QTableWidget *grid = org_.StringGrid1;
  QTableWidgetItem *item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    if (column == kLabelColumn) {
      // The label column is fixed: shown in the face colour and never edited.
      item->setFlags(Qt::ItemIsEnabled);
      item->setBackground(grid->palette().button());
    } else {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    grid->setItem(row, column, item);
  }
  return item;
}

void TFieldEditor::CommitOpenEditor() {
  QTableWidget *grid = org_.StringGrid1;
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

void TFieldEditor::SetKindLabels() {
  for (int row = 0; row < kFieldCount; ++row)
    Cell(row, kLabelColumn)->setText(FieldLabel(org_.Session.RecordKind, row));
}

void TFieldEditor::ClearFieldValues() {
  CommitOpenEditor();
  for (int row = 0; row < kFieldCount; ++row)
    WriteField(row, QByteArray());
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

void TFieldEditor::WriteRecordFields(const TRecordFields &fields) {
  for (int row = 0; row < kFieldCount; ++row)
    WriteField(row, fields[static_cast<size_t>(row)]);
}

void TFieldEditor::SetHeaders(const QString &name, const QString &second, const QString &third) {
  SetSizedText(org_.Label3, name);
  SetSizedText(org_.Label48, second);
  SetSizedText(org_.Label49, third);
}

void TFieldEditor::SetAddressHeaders() {
  SetHeaders(QStringLiteral("        Full name"), QStringLiteral("Home. Fhone"),
             QStringLiteral("Pers. Fhone"));
}

void TFieldEditor::Button1Click() {
  ClearFieldValues();
  org_.Panel2->setText(QStringLiteral("Address Book"));
  org_.Session.RecordKind = kAddressKind;
  SetKindLabels();
  org_.ShowStatus(QStringLiteral("Address Book"));
  WriteFieldText(0, org_.ComboBox4->currentText());
  SetAddressHeaders();
}

void TFieldEditor::Button9Click() {
  ClearFieldValues();
  org_.Panel2->setText(QStringLiteral("Notes"));
  org_.Session.RecordKind = kNoteKind;
  SetKindLabels();
  WriteFieldText(0, org_.ComboBox4->currentText());
  // The second and third headers are the labels of rows 1 and 2 as they now stand.
  SetHeaders(QStringLiteral("        Title"), Cell(1, kLabelColumn)->text(),
             Cell(2, kLabelColumn)->text());
  org_.ShowStatus(QStringLiteral("Notes"));
}

} // namespace kel
