#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kel {

void CenterOnScreen(QWidget *window) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

} // namespace kel
