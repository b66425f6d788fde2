#include "ui/controls.h"

#include "ui/guard.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace kel {
namespace {

class TClickFilter : public QObject {
public:
  TClickFilter(QWidget *widget, std::function<void()> click, std::function<void()> doubleClick)
      : QObject(widget), click_(std::move(click)), doubleClick_(std::move(doubleClick)) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
      pressed_ = true;
      return true;
    case QEvent::MouseButtonDblClick:
      pressed_ = false;
      if (doubleClick_)
        RunGuarded(doubleClick_);
      return true;
    case QEvent::MouseButtonRelease: {
      const bool inside =
          widget->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
      if (pressed_ && inside && click_)
        RunGuarded(click_);
      pressed_ = false;
      return true;
    }
    default:
      return false;
    }
  }

private:
  std::function<void()> click_;
  std::function<void()> doubleClick_;
  bool pressed_ = false;
};

} // namespace

const QString &FormFontFamily() {
  // Looked up once: a family that is missing would send every font of the windows through the
  // substitution list again, and the start would pay for each of them.
  static const QString family = [] {
    const QString named = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::hasFamily(named))
      return named;
    for (const QString &substitute : QFont::substitutes(named)) {
      if (QFontDatabase::hasFamily(substitute))
        return substitute;
    }
    return named;
  }();
  return family;
}

QFont FormFont(int pixels, bool bold) {
  QFont font(FormFontFamily());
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

QAction *MakeMenuItem(QMenu *menu, const char *name, const QString &caption,
                      const QKeySequence &shortcut) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  return action;
}

void OnClicks(QWidget *widget, std::function<void()> click, std::function<void()> doubleClick) {
  widget->installEventFilter(new TClickFilter(widget, std::move(click), std::move(doubleClick)));
}

void NameScrollBars(QAbstractScrollArea *area) {
  const auto name = [](QScrollBar *bar, const QString &text) {
    bar->setAccessibleName(text);
    if (QWidget *strip = bar->parentWidget(); strip && strip != bar->window())
      strip->setAccessibleName(text);
  };
  name(area->verticalScrollBar(), QStringLiteral("Vertical scroll bar"));
  name(area->horizontalScrollBar(), QStringLiteral("Horizontal scroll bar"));
}

void NameBox(QComboBox *box, const QString &name) {
  box->setAccessibleName(name);
  if (QLineEdit *edit = box->lineEdit())
    edit->setAccessibleName(name);
}

} // namespace kel
