#pragma once
// Window activation as the program means it: one of its forms becoming the program's active
// form, coming from another form or at start. Coming back from a message box or file dialog
// that the same form opened, or from another program, is not an activation.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kel {

class TActivationTracker : public QObject {
  Q_OBJECT
public:
  static TActivationTracker &Instance();

  // Calls onActivate whenever form becomes the active form after another form (or none) was.
  void Register(QWidget *form, std::function<void()> onActivate);
  void Unregister(QWidget *form);
  // What a WindowActivate event of a registered form leads to; tests call it directly, since
  // an offscreen platform does not move the focus between windows.
  void WindowActivated(QWidget *form);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TActivationTracker();
  struct TEntry {
    QPointer<QWidget> Form;
    std::function<void()> OnActivate;
  };
  QList<TEntry> entries_;
  QPointer<QWidget> lastForm_;
};

} // namespace kel
