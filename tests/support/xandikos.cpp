/*
 * Runs a Xandikos process through TDavServer on a temporary folder and creates calendars on it
 * over HTTP. Start has to succeed before the URLs or MakeCalendar are of use, and a failure in
 * either leaves its reason in Why.
 */
#include "tests/support/xandikos.h"

namespace kel::test {

TXandikos::TXandikos() = default;

// The server stops here, before the members are destroyed and the folder is removed under it.
TXandikos::~TXandikos() { Stop(); }

bool TXandikos::Installed() { return TDavServer::Installed(QStringLiteral("xandikos")); }

bool TXandikos::Start() {
  Why.clear();
  if (!Dir.isValid()) {
    Why = QStringLiteral("no temporary folder");
    return false;
  }
  // The port is known only once TDavServer calls back, so the arguments are built there.
  const bool up = Server.Start([this](quint16 port, QString &) -> std::optional<QStringList> {
    return QStringList{QStringLiteral("-d"),
                       Dir.path(),
                       QStringLiteral("-l"),
                       QStringLiteral("127.0.0.1"),
                       QStringLiteral("-p"),
                       QString::number(port),
                       QStringLiteral("--current-user-principal"),
                       QStringLiteral("/%1/").arg(QLatin1String(kUser)),
                       QStringLiteral("--defaults")};
  });
  Why = Server.Error();
  return up;
}

void TXandikos::Stop() { Server.Stop(); }

QUrl TXandikos::Url() const { return Server.Url(); }

QUrl TXandikos::CalendarUrl(const QString &name) const {
  return Url().resolved(QUrl(QStringLiteral("/%1/calendars/%2/").arg(QLatin1String(kUser), name)));
}

bool TXandikos::MakeCalendar(const QString &name, const QString &displayName,
                             const QStringList &components) {
  const int status = SendToServer(CalendarUrl(name), "MKCALENDAR",
                                  MakeCalendarBody(displayName, components), kUser, "any");
  // Just 201 counts as made, so any other status, even another 2xx, is reported as a failure.
  if (status != 201)
    Why = QStringLiteral("MKCALENDAR %1 answered %2").arg(name).arg(status);
  return status == 201;
}

} // namespace kel::test
