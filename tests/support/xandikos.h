#pragma once
// A second real CalDAV server for the sync tests: Xandikos on a free port of 127.0.0.1, its
// storage in a temporary folder, the user "ann" its principal (/ann/) with her calendar home
// /ann/calendars/ and a first calendar there, "calendar". Xandikos asks for no password (it
// leaves that to a proxy in front of it) and takes any credentials the client sends. Its
// calendars take every component (VEVENT, VTODO, VJOURNAL, VFREEBUSY): this version sets no
// other supported-calendar-component-set.

#include "tests/support/dav_server.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace kel::test {

class TXandikos {
public:
  static constexpr const char *kUser = "ann";

  TXandikos();
  ~TXandikos();
  TXandikos(const TXandikos &) = delete;
  TXandikos &operator=(const TXandikos &) = delete;

  // Whether Xandikos is installed here; tests QSKIP when it is not.
  static bool Installed();

  // Starts the server and waits until its port answers; false (and Error() says why) when it
  // did not come up.
  bool Start();
  void Stop();
  QString Error() const { return Why; }

  // http://127.0.0.1:PORT/
  QUrl Url() const;
  // /ann/calendars/NAME/
  QUrl CalendarUrl(const QString &name) const;
  // Makes a calendar NAME of the user (MKCALENDAR) asking for these components; false when
  // the server refused it.
  bool MakeCalendar(const QString &name, const QString &displayName, const QStringList &components);

private:
  QTemporaryDir Dir;
  TDavServer Server{QStringLiteral("xandikos")};
  QString Why;
};

} // namespace kel::test
