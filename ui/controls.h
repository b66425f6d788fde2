#pragma once
// The one control factory both windows build their controls with: each control gets its
// component name and its place in pixels (no layout managers: positions are part of the
// product), and the windows' one font family.

#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QAbstractScrollArea;
class QAction;
class QComboBox;
class QKeySequence;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace kel {

// The windows' font family: "MS Sans Serif", or where it is missing the first of its
// substitutes (InstallFontSubstitutes) that the system has.
const QString &FormFontFamily();
// The windows' font at a pixel size.
QFont FormFont(int pixels, bool bold);

// Names a widget after its component and puts it at its place.
template <class W> W *Place(W *widget, const char *name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// A push button; font, when given, replaces the parent's.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int left,
                        int top, int width, int height, const QFont *font = nullptr);

// A label as wide and high as its text at the start unless a width or height is given (labels
// whose text changes get room up to the next column).
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                  const QFont &font, int width = 0, int height = 0);

// A raised panel with a caption.
QLabel *MakePanel(QWidget *parent, const char *name, const QString &caption, int left, int top,
                  int width, int height, Qt::Alignment alignment, const QFont &font);

// An editable drop-down box that never adds typed texts to its list.
QComboBox *MakeComboBox(QWidget *parent, const char *name, const QStringList &items, int left,
                        int top, int width, int height);

// A menu item with its component name; the caption's "&" only underlines the mnemonic letter.
// Names a scroll area's scroll bars, and the strips that hold them, for screen readers.
void NameScrollBars(QAbstractScrollArea *area);

// Names a combo box and its text field for screen readers.
void NameBox(QComboBox *box, const QString &name);

QAction *MakeMenuItem(QMenu *menu, const char *name, const QString &caption,
                      const QKeySequence &shortcut);

// Makes a widget that has no click signal of its own (a label) report clicks: click runs on the
// release of a press inside it, doubleClick (when given) on the second press of a double
// click, whose release then runs nothing. Both run guarded; the widget owns the filter.
void OnClicks(QWidget *widget, std::function<void()> click, std::function<void()> doubleClick = {});

} // namespace kel
