#include "organizer/result_panel.h"

#include "book/record_line.h"
#include "core/text.h"
#include "ui/picture.h"

#include <QLabel>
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

// The right edges of the table's three text columns, client-area pixels: a row label sizes
// itself to its text but never reaches over its cell's right rule.
constexpr int kColumnRight[3] = {248 + 350, 248 + 440, 248 + 528};

void SetRowLabel(QLabel *label, const QString &text, int column) {
  SetSizedText(label, text);
  const int room = kColumnRight[column] - label->x();
  if (label->width() > room)
    label->resize(room, label->height());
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

void TResultPanel::DrawPanelGrid() {
  TPicture *image = org_.Image1;
  // Two colours, so one bit a pixel: the table's background and its black rules.
  QImage canvas(image->width(), image->height(), QImage::Format_Mono);
  canvas.setColorTable({org_.StringGrid1->palette().color(QPalette::Base).rgb(), qRgb(0, 0, 0)});
  canvas.fill(0);
  const auto rule = [&canvas](const QRect &rect) {
    const QRect shown = rect.intersected(canvas.rect());
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
      for (int x = shown.left(); x <= shown.right(); ++x)
        canvas.setPixel(x, y, 1);
    }
  };
  // One pixel wide black lines: 14 across, from x 1 up to (not including) 529, one every 20
  // pixels from y 1; five down at the column edges, from y 1 up to (not including) 262.
  for (int k = 0; k <= 13; ++k)
    rule(QRect(1, 1 + 20 * k, 528, 1));
  for (const int x : {1, 30, 350, 440, 528})
    rule(QRect(x, 1, 1, 261));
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
  editor_.WriteRecordFields(ReadRecordLine(line));
}

void TResultPanel::ShowRow(int n) {
  const size_t r = static_cast<size_t>(n - 1);
  const TPanelRow &row = org_.Session.PanelRows[r];
  const TRecordFields fields = ReadRecordLine(row.LineText);
  SetRowLabel(org_.NameLabels[r], LeftChars(DecodeBytes(fields[0]), kNameChars), 0);
  SetRowLabel(org_.Col2Labels[r], LeftChars(DecodeBytes(fields[1]), kPhoneChars), 1);
  SetRowLabel(org_.Col3Labels[r], LeftChars(DecodeBytes(fields[2]), kPhoneChars), 2);
  TPicture *icon = org_.RowIcons[r];
  icon->SetCanvas(row.Marked ? ShownPickedPicture() : ShownRecordPicture());
  icon->show();
}

void TResultPanel::ShowSearch(const TSearchOutcome &outcome) {
  ClearPanel();
  for (int n = 1; n <= kPanelRows; ++n) {
    if (org_.Session.PanelRows[static_cast<size_t>(n - 1)].Filled)
      ShowRow(n);
  }
  if (outcome.RecordShown)
    ShowRecord(*outcome.RecordShown);
}

void TResultPanel::PickRow(int n) {
  const std::optional<QByteArray> line = org_.Session.PickRow(n);
  if (!line)
    return;
  ShowRecord(*line);
  org_.RowIcons[static_cast<size_t>(n - 1)]->SetCanvas(ShownPickedPicture());
}

} // namespace kel
