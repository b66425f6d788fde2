#pragma once
// Input as the window system hands it over, for tests that must go the way a user's click goes
// (Qt turns a quick second press on the same spot into a double click), and the program's
// notion of the active form.

#include <QPoint>
#include <QPointF>
#include <Qt>

class QWidget;
class QWindow;

namespace kel::test {

// A click at a point of the window (its own coordinates), `after` milliseconds after the
// previous one; events are processed before it returns.
void ClickInWindow(QWindow *window, QPointF local, int after,
                   Qt::MouseButton button = Qt::LeftButton);
// The same at a point of a widget, through the window that holds it.
void ClickThroughWindow(QWidget *widget, QPoint at, int after,
                        Qt::MouseButton button = Qt::LeftButton);
// Makes form the program's active form as a click into it after another window would.
void ActivateForm(QWidget *form);

} // namespace kel::test
