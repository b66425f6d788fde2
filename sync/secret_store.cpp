#include "sync/secret_store.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace kel {
namespace {

const QString kService = QStringLiteral("Kelvadore");
// A store that has not answered by then (a keyring waiting long to be unlocked) counts as none.
constexpr int kStoreWaitMs = 60000;

// On Linux and the BSDs the stores are reached over the D-Bus session bus; with no bus to
// connect to (a test run, a bare session) asking would only wait for a timeout.
bool BusReachable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
#else
  return true;
#endif
}

// Runs the job to its end in a local event loop; false when it did not finish in time.
bool Finish(QKeychain::Job &job) {
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kStoreWaitMs, &loop, &QEventLoop::quit);
  job.start();
  if (!finished)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  return finished;
}

} // namespace

TSecretRead ReadSecret(const QString &key, QString &password) {
  if (!BusReachable())
    return TSecretRead::srNoStore;
  auto *job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  const bool finished = Finish(*job);
  TSecretRead read = TSecretRead::srNoStore;
  if (finished && job->error() == QKeychain::NoError) {
    password = job->textData();
    read = TSecretRead::srFound;
  } else if (finished && job->error() == QKeychain::EntryNotFound) {
    read = TSecretRead::srNone;
  }
  // A job that never finished may still call back: it goes once it has.
  if (finished)
    delete job;
  else
    job->setAutoDelete(true);
  return read;
}

bool WriteSecret(const QString &key, const QString &password) {
  if (!BusReachable())
    return false;
  auto *job = new QKeychain::WritePasswordJob(kService);
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  job->setTextData(password);
  const bool finished = Finish(*job);
  const bool written = finished && job->error() == QKeychain::NoError;
  if (finished)
    delete job;
  else
    job->setAutoDelete(true);
  return written;
}

bool SecretStoreAvailable() {
  QString ignored;
  return ReadSecret(QStringLiteral("store check"), ignored) != TSecretRead::srNoStore;
}

} // namespace kel
