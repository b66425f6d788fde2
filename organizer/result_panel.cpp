#include "organizer/result_panel.h"

#include "ui/picture.h"
#include "core/text.h"

#include <QLabel>
#include <QPainter>
#include <QTableWidget>

namespace kel {
namespace {

constexpr int kNameChars = 30;
constexpr int kPhoneChars = 14;

// The first n characters of a text, never cutting a character in two.
QString LeftChars(const QString &text, int n) {
  qsizetype end = 0;
  for (int count = 0; count < n && end < text.size(); ++count)
    end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
  return text.left(end);
}

// The row pictures as drawn, their bottom-left colour already made transparent.
const QImage &ShownRecordPicture() {
  static const QImage picture = TPicture::WithTransparentCorner(TResultPanel::RecordPicture());
  return picture;
}
const QImage &ShownPickedPicture() {
  static const QImage picture = TPicture::WithTransparentCorner(TResultPanel::PickedPicture());
  return picture;
}

void SetRowLabel(QLabel *label, const QString &text) {
  label->setText(text);
  label->adjustSize();
}

} // namespace

QImage TResultPanel::RecordPicture() {
  static const QImage picture(QStringLiteral(":/pictures/record.xpm"));
  return picture;
}

QImage TResultPanel::PickedPicture() {
  static const QImage picture(QStringLiteral(":/pictures/record_picked.xpm"));
  return picture;
}

QByteArray TResultPanel::TrimName(const QByteArray &name) {
  qsizetype begin = 0, end = name.size();
  while (begin < end && static_cast<unsigned char>(name[begin]) <= 32)
    ++begin;
  while (end > begin && static_cast<unsigned char>(name[end - 1]) <= 32)
    --end;
  return name.mid(begin, end - begin);
}

void TResultPanel::DrawPanelGrid() {
  TPicture *image = org_.Image1;
  QImage canvas(image->width(), image->height(), QImage::Format_RGB32);
  canvas.fill(org_.StringGrid1->palette().color(QPalette::Base));
  QPainter painter(&canvas);
  // One pixel wide black lines: 14 across, from x 1 up to (not including) 529, one every 20
  // pixels from y 1; five down at the column edges, from y 1 up to (not including) 262.
  for (int k = 0; k <= 13; ++k)
    painter.fillRect(QRect(1, 1 + 20 * k, 528, 1), Qt::black);
  for (const int x : {1, 30, 350, 440, 528})
    painter.fillRect(QRect(x, 1, 1, 261), Qt::black);
  painter.end();
  image->SetCanvas(canvas);
  org_.Image3->SetCanvas(ShownRecordPicture());
}

void TResultPanel::ClearPanel() {
  for (int row = 0; row < kPanelRows; ++row) {
    const size_t r = static_cast<size_t>(row);
    org_.RowIcons[r]->hide();
    org_.NameLabels[r]->setText(QString());
    org_.Col2Labels[r]->setText(QString());
    org_.Col3Labels[r]->setText(QString());
  }
}

void TResultPanel::ShowRecord(const QByteArray &line) {
  editor_.ClearFieldValues();
  editor_.WriteRecordFields(TRecordBook::ReadRecordLine(line));
}

void TResultPanel::FillRow(int n, const QByteArray &line, int index, const QByteArray &name) {
  if (n < 1 || n > kPanelRows)
    return;
  const size_t r = static_cast<size_t>(n - 1);
  const TRecordFields fields = TRecordBook::ReadRecordLine(line);
  SetRowLabel(org_.NameLabels[r], LeftChars(DecodeBytes(fields[0]), kNameChars));
  SetRowLabel(org_.Col2Labels[r], LeftChars(DecodeBytes(fields[1]), kPhoneChars));
  SetRowLabel(org_.Col3Labels[r], LeftChars(DecodeBytes(fields[2]), kPhoneChars));
  TPanelRow &row = org_.PanelRows[r];
  row.Filled = true;
  row.LineText = line;
  row.LineIndex = index;
  TPicture *icon = org_.RowIcons[r];
  icon->SetCanvas(ShownRecordPicture());
  icon->show();
  if (fields[0] == TrimName(name)) {
    // The automatic pick: the record is shown and marked, but not picked by the user.
    org_.SelectedLine = index;
    org_.SelectedText = line;
    ShowRecord(line);
    icon->SetCanvas(ShownPickedPicture());
  }
}

void TResultPanel::PickRow(int n) {
  if (n < 1 || n > kPanelRows)
    return;
  const size_t r = static_cast<size_t>(n - 1);
  const TPanelRow &row = org_.PanelRows[r];
  if (!row.Filled)
    return;
  org_.RecordSelected = true;
  org_.SelectedLine = row.LineIndex;
  org_.SelectedText = row.LineText;
  ShowRecord(row.LineText);
  org_.RowIcons[r]->SetCanvas(ShownPickedPicture());
}

} // namespace kel
