#include "ui/screen.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kel {

void CenterOnScreen(QWidget *window) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  // move() places the corner of the outer frame, so the centring is worked out on the frame
  // rectangle, title bar included.
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                              QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                              QStringLiteral("DejaVu Sans")});
}

} // namespace kel
