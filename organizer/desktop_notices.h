#pragma once
// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications): each notice carries an "Open" action, and the service's
// answer comes back as signals. Where no service answers (no session bus, nobody owns the
// name, an error reply) the notice is handed back as unanswered, for the caller to show it
// another way. Nothing here waits on the bus: the calls go out and their replies come later.

#include <QHash>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace kel {

class TDesktopNotices : public QObject {
  Q_OBJECT
public:
  explicit TDesktopNotices(QObject *parent = nullptr);

  // Sends one notice; tag names it in the signals below.
  void Send(int tag, const QString &summary, const QString &body);

signals:
  void Shown(int tag);      // the service took the notice
  void Unanswered(int tag); // no service took it
  void OpenRequested(int tag);
  void Closed(int tag); // the notice is gone: it can no longer be opened

private slots:
  void ActionInvoked(uint id, const QString &action);
  void NotificationClosed(uint id, uint reason);

private:
  void Answered(QDBusPendingCallWatcher *watcher, int tag);

  QHash<uint, int> tags_; // the service's notice id -> tag
  bool markup_ = false;   // the service reads the body as markup: text is escaped
};

} // namespace kel
