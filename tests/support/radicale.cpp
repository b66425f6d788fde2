/*
 * Runs Radicale for a test through TDavServer and fills it over HTTP. Start hands the server a
 * callback that writes the users file and the configuration and returns the command line; the Make
 * methods then send requests as the one user, so they need a running server. Dir holds
 * configuration, users and storage and outlives each Stop, while Why carries the failure text of
 * Start and of the Make methods.
 */
#include "tests/support/radicale.h"

#include "sync/carddav_protocol.h"
#include "sync/multistatus.h"

#include <QFile>

namespace kel::test {

namespace {

bool WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TRadicale::TRadicale() = default;

// Ends the server before the members go, so the temporary folder is not removed under a running
// process.
TRadicale::~TRadicale() { Stop(); }

bool TRadicale::Installed() { return TDavServer::Installed(QStringLiteral("radicale")); }

bool TRadicale::Start() {
  Why.clear();
  if (!Dir.isValid()) {
    Why = QStringLiteral("no temporary folder");
    return false;
  }
  const QString users = Dir.filePath(QStringLiteral("users"));
  const QString config = Dir.filePath(QStringLiteral("config"));
  // The configuration names the port: written again for each port tried.
  const auto arguments = [&](quint16 port, QString &why) -> std::optional<QStringList> {
    // The port fills %1 first; the two-argument arg() then fills %2 and %3 in one pass, so a
    // percent sign in the users path is not taken for a place marker.
    const QByteArray settings = QStringLiteral("[server]\n"
                                               "hosts = 127.0.0.1:%1\n"
                                               "[auth]\n"
                                               "type = htpasswd\n"
                                               "htpasswd_filename = %2\n"
                                               "htpasswd_encryption = plain\n"
                                               "delay = 0\n"
                                               "[rights]\n"
                                               "type = owner_only\n"
                                               "[storage]\n"
                                               "filesystem_folder = %3\n"
                                               "[logging]\n"
                                               "level = warning\n")
                                    .arg(port)
                                    .arg(users, Dir.filePath(QStringLiteral("collections")))
                                    .toUtf8();
    // The users line joins name and password with a colon in clear text, as the plain encryption
    // setting expects.
    if (!WriteFile(users, QByteArray(kUser) + ':' + kPassword + '\n') ||
        !WriteFile(config, settings)) {
      why = QStringLiteral("cannot write the configuration");
      return std::nullopt;
    }
    return QStringList{QStringLiteral("--config"), config};
  };
  const bool up = Server.Start(arguments);
  Why = Server.Error();
  return up;
}

void TRadicale::Stop() { Server.Stop(); }

bool TRadicale::Running() const { return Server.Running(); }

QUrl TRadicale::Url() const { return Server.Url(); }

// The leading slash replaces the whole path of Url(), so "friends" gives /ann/friends/ on the same
// host and port.
QUrl TRadicale::AddressBookUrl(const QString &name) const {
  return Url().resolved(QUrl(QStringLiteral("/%1/%2/").arg(QLatin1String(kUser), name)));
}

// The first folder must match filesystem_folder in the configuration; Radicale keeps
// collection-root below it.
QString TRadicale::StorageFolder(const QString &name) const {
  return Dir.filePath(
      QStringLiteral("collections/collection-root/%1/%2/").arg(QLatin1String(kUser), name));
}

bool TRadicale::MakeAddressBook(const QString &name, const QString &displayName) {
  const int status = SendToServer(
      AddressBookUrl(name), "MKCOL",
      MakeCollectionBody(CardDavProtocol().CollectionType(), displayName), kUser, kPassword);
  // Only 201 (Created) counts as success, and success leaves Why as it was, so its text matters
  // only after a false.
  if (status != 201)
    Why = QStringLiteral("MKCOL %1 answered %2").arg(name).arg(status);
  return status == 201;
}

bool TRadicale::MakeCalendar(const QString &name, const QString &displayName,
                             const QStringList &components) {
  const int status = SendToServer(CalendarUrl(name), "MKCALENDAR",
                                  MakeCalendarBody(displayName, components), kUser, kPassword);
  if (status != 201)
    Why = QStringLiteral("MKCALENDAR %1 answered %2").arg(name).arg(status);
  return status == 201;
}

} // namespace kel::test
