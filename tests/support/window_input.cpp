/*
 * Feeds mouse presses and releases to Qt at window level with timestamps of its own, and switches
 * the tracked active form.
 */
#include "tests/support/window_input.h"

#include "ui/activation.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace kel::test {

void ClickInWindow(QWindow *window, QPointF local, int after, Qt::MouseButton button) {
  const QPointF global = window->mapToGlobal(local);
  // The clock is QTest's own and runs on between calls. As each release adds 40, a click with
  // after = 100 presses 140 ms after the previous press.
  QTest::lastMouseTimestamp += after;
  qt_handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress,
                      Qt::NoModifier, QTest::lastMouseTimestamp);
  QTest::lastMouseTimestamp += 40;
  qt_handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease,
                      Qt::NoModifier, QTest::lastMouseTimestamp);
  QCoreApplication::processEvents();
}

void ClickThroughWindow(QWidget *widget, QPoint at, int after, Qt::MouseButton button) {
  // The top-level widget needs its native window by now, or windowHandle() is null.
  QWidget *top = widget->window();
  ClickInWindow(top->windowHandle(), widget->mapTo(top, at), after, button);
}

void ActivateForm(QWidget *form) {
  // Being static, it outlives the call, so its address stays valid.
  static QWidget other;
  TActivationTracker::Instance().WindowActivated(&other);
  TActivationTracker::Instance().WindowActivated(form);
}

} // namespace kel::test
