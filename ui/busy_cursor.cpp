#include "ui/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kel {

TBusyCursor::TBusyCursor(bool show)
    : shown_(show && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
  if (shown_)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyCursor::~TBusyCursor() {
  if (shown_)
    QGuiApplication::restoreOverrideCursor();
}

} // namespace kel
