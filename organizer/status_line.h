#pragma once
// The main window's status bar (StatusBar1) along the bottom of the client area, with its one
// panel: the book in use, the record kind chosen, "Game", the help file handed on.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

namespace kel {

class TStatusLine : public QObject {
  Q_OBJECT
public:
  explicit TStatusLine(QWidget *client);

  void Show(const QString &text);
  // Puts the bar over the controls made after it: it lies over the bottom pixel row of the
  // "Game" button.
  void StackOnTop();

private:
  QStatusBar *StatusBar1 = nullptr;
  QLabel *StatusPanel = nullptr;
};

} // namespace kel
