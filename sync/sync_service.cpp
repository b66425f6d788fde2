/*
 * The part of the sync that runs without its module: choosing a collection, naming a password's
 * key, and finding and loading the module itself. The loader tries a short list of places in order
 * and keeps the first service it gets, so later calls return the same object.
 */
#include "sync/sync_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace kel {
namespace {

// The module's file where the program finds it: beside itself (a build, the portable use), or
// where it is installed, from the program's folder.
QStringList ModulePlaces() {
  // The order is the order of the search, so a file named in the environment goes before the
  // installed ones.
  QStringList places;
  const QString named = qEnvironmentVariable("KELVADORE_SYNC_MODULE");
  if (!named.isEmpty())
    places << named;
  const QDir program(QCoreApplication::applicationDirPath());
  places << program.filePath(QStringLiteral(KEL_SYNC_MODULE_FILE))
         << program.filePath(QStringLiteral(KEL_SYNC_MODULE_FROM_PROGRAM "/" KEL_SYNC_MODULE_FILE));
  return places;
}

} // namespace

QUrl PickCollection(const std::vector<TDavCollection> &found, const QString &named, QString &why) {
  if (found.empty()) {
    why = QStringLiteral("The server has no address book for this user");
    return QUrl();
  }
  if (named.isEmpty()) {
    if (found.size() == 1)
      return found.front().Url;
    QStringList names;
    for (const TDavCollection &collection : found)
      names << collection.Url.toString();
    // The names go in last because an encoded URL can hold text such as %20, which a later arg
    // would take for a place marker.
    why = QStringLiteral("The server has %1 address books; name one of: %2")
              .arg(found.size())
              .arg(names.join(QStringLiteral(", ")));
    return QUrl();
  }
  const auto trimmed = [](QString path) {
    while (path.endsWith(QLatin1Char('/')))
      path.chop(1);
    return path;
  };
  const QString wanted = trimmed(named);
  for (const TDavCollection &collection : found) {
    // For a path of /dav/contacts/, both "/dav/contacts" and "contacts" match. The first match in
    // the server's order wins.
    const QString path = trimmed(collection.Url.path());
    if (collection.DisplayName == named || trimmed(collection.Url.toString()) == wanted ||
        path == wanted || path.section(QLatin1Char('/'), -1) == wanted)
      return collection.Url;
  }
  why = QStringLiteral("The server has no address book named \"%1\"").arg(named);
  return QUrl();
}

// Choosing a collection changes the key, so a password kept under the server's URL is not found
// under the new one.
QString SecretKey(const TSyncAccount &account) {
  const QUrl &where = account.Collection.isEmpty() ? account.Server : account.Collection;
  return account.User + QLatin1Char('@') + where.toString();
}

TSyncService *SyncService(QString *why) {
  // Only a success is remembered; after a failure the next call searches again.
  static TSyncService *service = nullptr;
  if (service)
    return service;
  QStringList failures;
  for (const QString &place : ModulePlaces()) {
    // A missing file is no failure, which lets the message below tell "not installed" from "cannot
    // be loaded".
    if (!QFileInfo::exists(place))
      continue;
    // The loader may go: the module stays loaded for the rest of the run.
    QPluginLoader loader(place);
    service = qobject_cast<TSyncService *>(loader.instance());
    if (service)
      return service;
    failures << (loader.errorString().isEmpty() ? QDir::toNativeSeparators(place)
                                                : loader.errorString());
  }
  if (why)
    *why = failures.isEmpty() ? QStringLiteral("the sync module %1 is not installed")
                                    .arg(QStringLiteral(KEL_SYNC_MODULE_FILE))
                              : QStringLiteral("the sync module cannot be loaded: %1")
                                    .arg(failures.join(QStringLiteral("; ")));
  return nullptr;
}

} // namespace kel
