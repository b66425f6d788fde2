#include "ui/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kel {

QFont FormFont(int pixels, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int left,
                        int top, int width, int height, const QFont *font) {
  auto *button = Place(new QPushButton(caption, parent), name, left, top, width, height);
  if (font)
    button->setFont(*font);
  return button;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                  const QFont &font, int width, int height) {
  auto *label = new QLabel(text, parent);
  label->setFont(font);
  const QSize hint = label->sizeHint();
  return Place(label, name, left, top, width > 0 ? width : hint.width(),
               height > 0 ? height : hint.height());
}

QLabel *MakePanel(QWidget *parent, const char *name, const QString &caption, int left, int top,
                  int width, int height, Qt::Alignment alignment, const QFont &font) {
  auto *panel = Place(new QLabel(caption, parent), name, left, top, width, height);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setAlignment(alignment | Qt::AlignVCenter);
  panel->setAutoFillBackground(true);
  panel->setBackgroundRole(QPalette::Button);
  panel->setFont(font);
  return panel;
}

QComboBox *MakeComboBox(QWidget *parent, const char *name, const QStringList &items, int left,
                        int top, int width, int height) {
  auto *box = Place(new QComboBox(parent), name, left, top, width, height);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  return box;
}

} // namespace kel
