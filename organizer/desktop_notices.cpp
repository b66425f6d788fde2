/*
 * Posts notices over D-Bus and turns the service's later signals back into the caller's tags. Send
 * starts a Notify call, Answered files the id from the reply in tags_, and the two signal slots
 * look ids up there to emit OpenRequested or Closed. The constructor subscribes only when the
 * session bus is connected at that moment, while Send checks the connection anew each time.
 */
#include "organizer/desktop_notices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace kel {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpenAction = QStringLiteral("open");
// The desktop entry and icon the program is installed with.
const QString kAppId = QStringLiteral("org.kelvadore.Kelvadore");
} // namespace

TDesktopNotices::TDesktopNotices(QObject *parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  // QtDBus matches these SLOT strings at run time, so the slots' parameters must stay in step with
  // the signals' D-Bus types: uint and string here, two uints below.
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(ActionInvoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(NotificationClosed(uint, uint)));
  // Whether the body is read as markup, asked once; until the answer comes text goes plain.
  auto *watcher = new QDBusPendingCallWatcher(
      bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                   QStringLiteral("GetCapabilities"))),
      this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    const QDBusPendingReply<QStringList> reply = *w;
    // An error reply counts as no markup, so the body then goes out unescaped.
    markup_ = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    w->deleteLater();
  });
}

void TDesktopNotices::Send(int tag, const QString &summary, const QString &body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Told after the caller has noted what it sent, as a reply from the bus would be.
    QTimer::singleShot(0, this, [this, tag] { emit Unanswered(tag); });
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The list alternates key and label. "default" is the key for a click on the notice itself, and
  // ActionInvoked treats it like the "open" button.
  const QStringList actions{QStringLiteral("default"), QStringLiteral("Open"), kOpenAction,
                            QStringLiteral("Open")};
  // The urgency hint has to travel as a D-Bus byte, hence the uchar; a plain 1 would go out as a
  // 32-bit integer.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), kAppId},
                          {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
  // Notify fixes the order and types of these arguments: uint(0) replaces no earlier notice and
  // int(-1) leaves the timeout to the service.
  call << QStringLiteral("Kelvadore") << uint(0) << kAppId << summary
       << (markup_ ? body.toHtmlEscaped() : body) << actions << hints << int(-1);
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  // The tag is captured by value because Send has returned by the time the reply comes, and
  // several calls may be pending at once.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, tag](QDBusPendingCallWatcher *w) { Answered(w, tag); });
}

void TDesktopNotices::Answered(QDBusPendingCallWatcher *watcher, int tag) {
  const QDBusPendingReply<uint> reply = *watcher;
  watcher->deleteLater();
  if (reply.isError()) {
    emit Unanswered(tag);
    return;
  }
  tags_.insert(reply.value(), tag);
  emit Shown(tag);
}

void TDesktopNotices::ActionInvoked(uint id, const QString &action) {
  const auto it = tags_.constFind(id);
  if (it == tags_.constEnd())
    return; // another program's notice
  // The entry stays in tags_ after an open; NotificationClosed removes it.
  if (action == kOpenAction || action == QLatin1String("default"))
    emit OpenRequested(it.value());
}

void TDesktopNotices::NotificationClosed(uint id, uint reason) {
  Q_UNUSED(reason);
  const auto it = tags_.constFind(id);
  if (it == tags_.constEnd())
    return;
  // The tag is copied out first, as erase makes the iterator invalid.
  const int tag = it.value();
  tags_.erase(it);
  emit Closed(tag);
}

} // namespace kel
