#include "organizer/result_panel.h"
#include "book/record_line.h"

#include "core/text.h"
#include "ui/accessible_grid.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/picture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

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

// Sets a label's text and sizes the label to it, as the panel's self-sizing labels do.
void SetSizedText(QLabel *label, const QString &text) {
  label->setText(text);
  label->adjustSize();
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

// The keyboard's row: a light wash of the highlight colour framed in that colour, lying under
// the row's icon and labels so that they keep their places and colours.
class TRowHighlight : public QWidget {
public:
  explicit TRowHighlight(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    QColor wash = palette().color(QPalette::Highlight);
    painter.setPen(wash);
    wash.setAlpha(70);
    painter.setBrush(wash);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// Row n's cell inside the table's rules, client-area pixels.
QRect RowCell(int n) { return QRect(248 + 2, 160 + 2 + 20 * n, 526, 19); }

// The rows as a reader reads them: a list of the filled rows, each named by its columns' text;
// the keyboard's highlight is the list's current item.
class TPanelAccessible : public TAccessibleGrid {
public:
  explicit TPanelAccessible(QWidget *table) : TAccessibleGrid(table, QAccessible::List) {}

  const TResultPanel *Panel() const {
    return widget()->parentWidget()->findChild<TResultPanel *>(QString(),
                                                               Qt::FindDirectChildrenOnly);
  }
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Name)
      return QStringLiteral("Records found");
    return TAccessibleGrid::text(type);
  }
  int Rows() const override { return Panel() ? int(Panel()->FilledRows().size()) : 0; }
  int Columns() const override { return 1; }
  QString CellName(int row, int) const override { return Panel()->RowText(Row(row)); }
  QRect CellPlace(int row, int) const override {
    return RowCell(Row(row)).translated(-widget()->pos());
  }
  bool CellUsable(int, int) const override { return true; }
  std::pair<int, int> CurrentCell() const override {
    const qsizetype at = Panel()->FilledRows().indexOf(Panel()->HighlightedRow());
    return at < 0 ? std::make_pair(-1, -1) : std::make_pair(int(at), 0);
  }
  void PressCell(int row, int) override {
    const int n = Row(row);
    RunGuarded([this, n] { const_cast<TResultPanel *>(Panel())->ImageClick(n); });
  }

private:
  int Row(int index) const { return Panel()->FilledRows().value(index); }
};

QAccessibleInterface *MakePanelAccessible(QWidget *table) { return new TPanelAccessible(table); }

// A row's icon reads as a button that picks its row.
class TRowIconAccessible : public QAccessibleWidget {
public:
  explicit TRowIconAccessible(QWidget *icon) : QAccessibleWidget(icon, QAccessible::Button) {
    addControllingSignal(QStringLiteral("Clicked()"));
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString &name) override {
    if (name == pressAction())
      emit static_cast<TPicture *>(widget())->Clicked();
  }
};

QAccessibleInterface *MakeRowIconAccessible(QWidget *icon) { return new TRowIconAccessible(icon); }

} // namespace

QImage TResultPanel::RecordPicture() {
  static const QImage picture(QStringLiteral(":/pictures/record.xpm"));
  return picture;
}

QImage TResultPanel::PickedPicture() {
  static const QImage picture(QStringLiteral(":/pictures/record_picked.xpm"));
  return picture;
}

// The ruled picture first, so that the icons and labels lie above it.
TResultPanel::TResultPanel(QWidget *client) : QObject(client) {
  // The row pictures as drawn, sharp on the window's screen, their bottom-left colour already
  // made transparent.
  const qreal ratio = client->devicePixelRatioF();
  recordShown_ = TPicture::WithTransparentCorner(LoadPicture(QStringLiteral("record"), ratio));
  pickedShown_ =
      TPicture::WithTransparentCorner(LoadPicture(QStringLiteral("record_picked"), ratio));
  const QFont bold11 = FormFont(11, true);
  Image1 = Place(new TPicture(client), "Image1", 248, 160, 529, 263);
  Image1->setFocusPolicy(Qt::TabFocus);
  Image1->installEventFilter(this);
  SetAccessibleMaker(Image1, MakePanelAccessible);
  highlight_ = new TRowHighlight(client);
  highlight_->hide();
  Image3 = Place(new TPicture(client), "Image3", 256, 166, 17, 15);
  Label3 = MakeLabel(client, "Label3", QString(), 304, 166, FormFont(13, true), 280, 16);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label48 = MakeLabel(client, "Label48", QString(), 600, 168, bold11, 90, 14);
  Label49 = MakeLabel(client, "Label49", QString(), 696, 168, bold11, 78, 14);
  CreateRows(client);
  ConnectRows();
}

void TResultPanel::CreateRows(QWidget *client) {
  const QFont regular = FormFont(11, false);
  for (int n = 0; n < kPanelRows; ++n) {
    const size_t r = static_cast<size_t>(n);
    const int top = 186 + 20 * n;
    const QByteArray icon = "Image" + QByteArray::number(4 + n);
    const QByteArray name = "Label" + QByteArray::number(4 + n);
    const QByteArray col2 = "Label" + QByteArray::number(23 + n);
    const QByteArray col3 = "Label" + QByteArray::number(35 + n);
    rowIcons_[r] = Place(new TPicture(client), icon.constData(), 256, top, 17, 17);
    rowIcons_[r]->hide();
    rowIcons_[r]->setAccessibleName(QStringLiteral("Pick row %1").arg(n + 1));
    SetAccessibleMaker(rowIcons_[r], MakeRowIconAccessible);
    nameLabels_[r] = MakeLabel(client, name.constData(), QString(), 280, top + 2, regular, 316, 15);
    col2Labels_[r] = MakeLabel(client, col2.constData(), QString(), 600, top + 2, regular, 88, 15);
    col3Labels_[r] = MakeLabel(client, col3.constData(), QString(), 696, top + 2, regular, 80, 15);
  }
}

// Image4Click .. Image15Click; a click on a row's text picks it as its icon does, and a double
// click on row 1's text as on its icon.
void TResultPanel::ConnectRows() {
  for (int n = 1; n <= kPanelRows; ++n) {
    const size_t r = static_cast<size_t>(n - 1);
    const auto pick = [this, n] { ImageClick(n); };
    connect(rowIcons_[r], &TPicture::Clicked, this, Guarded(pick));
    for (QLabel *label : {nameLabels_[r], col2Labels_[r], col3Labels_[r]})
      OnClicks(label, pick, n == 1 ? std::function<void()>(pick) : std::function<void()>());
  }
  ConnectHandler(rowIcons_[0], &TPicture::DoubleClicked, this, &TResultPanel::Image4DblClick);
}

void TResultPanel::ImageClick(int n) { emit RowPicked(n); }

bool TResultPanel::RowFilled(int n) const {
  return n >= 1 && n <= kPanelRows && !rowIcons_[static_cast<size_t>(n - 1)]->isHidden();
}

void TResultPanel::Highlight(int n) {
  n = qBound(0, n, kPanelRows);
  while (n > 0 && !RowFilled(n))
    --n;
  if (n == 0 && RowFilled(1))
    n = 1;
  const bool moved = highlighted_ != n;
  highlighted_ = n;
  if (moved || Image1->hasFocus())
    NotifyCurrentCell(Image1);
  if (n > 0)
    highlight_->setGeometry(RowCell(n));
  highlight_->setVisible(n > 0 && Image1->hasFocus());
}

void TResultPanel::MoveHighlight(int step) {
  for (int n = highlighted_ + step; n >= 1 && n <= kPanelRows; n += step) {
    if (RowFilled(n)) {
      Highlight(n);
      return;
    }
  }
}

// The table's keys; false for a key it leaves to the window (Tab among them).
bool TResultPanel::HandleKey(int key) {
  switch (key) {
  case Qt::Key_Up:
    MoveHighlight(-1);
    return true;
  case Qt::Key_Down:
    MoveHighlight(1);
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space:
    if (RowFilled(highlighted_))
      RunGuarded([this] { ImageClick(highlighted_); });
    return true;
  case Qt::Key_PageDown:
    emit NextRequested();
    return true;
  case Qt::Key_PageUp:
    emit SearchRequested();
    return true;
  default:
    return false;
  }
}

bool TResultPanel::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Image1) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      Highlight(highlighted_);
      break;
    case QEvent::KeyPress: {
      const auto *key = static_cast<QKeyEvent *>(event);
      if (key->modifiers() & ~Qt::KeypadModifier)
        break;
      return HandleKey(key->key());
    }
    default:
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TResultPanel::Image4DblClick() { emit RowPicked(1); }

QList<int> TResultPanel::FilledRows() const {
  QList<int> rows;
  for (int n = 1; n <= kPanelRows; ++n) {
    if (RowFilled(n))
      rows.append(n);
  }
  return rows;
}

QString TResultPanel::RowText(int n) const {
  if (!RowFilled(n))
    return QString();
  const size_t r = static_cast<size_t>(n - 1);
  QStringList texts;
  for (const QLabel *label : {nameLabels_[r], col2Labels_[r], col3Labels_[r]}) {
    if (!label->text().trimmed().isEmpty())
      texts.append(label->text().trimmed());
  }
  return texts.join(QStringLiteral(", "));
}

void TResultPanel::DrawPanelGrid(const QColor &background) {
  // Two colours, so one bit a pixel: the table's background and its black rules.
  QImage canvas(Image1->width(), Image1->height(), QImage::Format_Mono);
  canvas.setColorTable({background.rgb(), qRgb(0, 0, 0)});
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
  Image1->SetCanvas(canvas);
  Image3->SetCanvas(recordShown_);
}

void TResultPanel::ClearPanel() {
  for (size_t r = 0; r < kPanelRows; ++r) {
    rowIcons_[r]->hide();
    nameLabels_[r]->setText(QString());
    col2Labels_[r]->setText(QString());
    col3Labels_[r]->setText(QString());
  }
  Highlight(highlighted_);
}

void TResultPanel::ShowRows(const QList<TShownRow> &rows) {
  ClearPanel();
  for (const TShownRow &row : rows) {
    if (row.Row < 1 || row.Row > kPanelRows)
      continue;
    const size_t r = static_cast<size_t>(row.Row - 1);
    SetRowLabel(nameLabels_[r], LeftChars(DecodeBytes(row.Columns[0]), kNameChars), 0);
    SetRowLabel(col2Labels_[r], LeftChars(DecodeBytes(row.Columns[1]), kPhoneChars), 1);
    SetRowLabel(col3Labels_[r], LeftChars(DecodeBytes(row.Columns[2]), kPhoneChars), 2);
    rowIcons_[r]->SetCanvas(row.Marked ? pickedShown_ : recordShown_);
    rowIcons_[r]->show();
  }
  Highlight(highlighted_);
}

void TResultPanel::MarkPicked(int n) {
  if (n >= 1 && n <= kPanelRows)
    rowIcons_[static_cast<size_t>(n - 1)]->SetCanvas(pickedShown_);
}

void TResultPanel::SetHeaders(const THeaders &headers) {
  const auto write = [&headers](QLabel *label, const std::optional<QString> &text) {
    if (!text)
      return;
    if (headers.SizeToText)
      SetSizedText(label, *text);
    else
      label->setText(*text);
  };
  write(Label3, headers.Name);
  write(Label48, headers.Second);
  write(Label49, headers.Third);
}

} // namespace kel
