#include "ui/activation.h"

#include <QApplication>
#include <QEvent>

namespace kel {

TActivationTracker &TActivationTracker::Instance() {
  static TActivationTracker *tracker = new TActivationTracker;
  return *tracker;
}

TActivationTracker::TActivationTracker() {}

void TActivationTracker::Register(QWidget *form, std::function<void()> onActivate) {
  form->installEventFilter(this);
  entries_.append({form, std::move(onActivate)});
}

void TActivationTracker::Unregister(QWidget *form) {
  form->removeEventFilter(this);
  entries_.removeIf([form](const TEntry &entry) { return entry.Form == form || !entry.Form; });
  if (lastForm_ == form)
    lastForm_ = nullptr;
}

void TActivationTracker::WindowActivated(QWidget *form) {
  if (lastForm_ == form)
    return; // back from a dialog of its own or from another program
  lastForm_ = form;
  for (const TEntry &entry : std::as_const(entries_)) {
    if (entry.Form == form) {
      entry.OnActivate();
      return;
    }
  }
}

bool TActivationTracker::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::WindowActivate)
    WindowActivated(static_cast<QWidget *>(watched));
  return QObject::eventFilter(watched, event);
}

} // namespace kel
