// The sync module: the sync's network and keyring code behind the one interface the program
// loads on first use (sync_service.h).

#include "sync/dav_transport.h"
#include "sync/secret_store.h"
#include "sync/sync_engine.h"
#include "sync/sync_service.h"

#include <QObject>

namespace kel {

// Qt's plugin loader creates one object of this class, and SyncService casts it to TSyncService.
// The cast depends on Q_INTERFACES and on the IID the interface is declared with. The object keeps
// no state of its own, so what must last between calls comes in through the arguments.
class TSyncModule : public QObject, public TSyncService {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KEL_SYNC_SERVICE_IID)
  Q_INTERFACES(kel::TSyncService)

public:
  std::vector<TDavCollection> FindAddressBooks(const TSyncAccount &account, const QString &password,
                                               TDavError &error,
                                               const TSyncCallbacks &callbacks) override {
    // The kel:: is needed here and in the methods below: inside the class the bare name finds the
    // member first, so the method would call itself without end.
    return kel::FindAddressBooks(account, password, error, callbacks);
  }
  std::vector<TDavCollection> FindCalendars(const TSyncAccount &account, const QString &password,
                                            TDavError &error,
                                            const TSyncCallbacks &callbacks) override {
    return kel::FindCalendars(account, password, error, callbacks);
  }
  TSyncResult SyncBook(TBookSession &session, const TSyncAccount &account, const QString &password,
                       const TSyncCallbacks &callbacks, std::function<TAnswer()> retry) override {
    // retry came by value, so it is moved on rather than copied again.
    return kel::SyncBook(session, account, password, callbacks, std::move(retry));
  }
  bool IsLoopbackHost(const QString &host) override { return kel::IsLoopbackHost(host); }
  TSecretRead ReadSecret(const QString &key, QString &password) override {
    return kel::ReadSecret(key, password);
  }
  bool WriteSecret(const QString &key, const QString &password) override {
    return kel::WriteSecret(key, password);
  }
  bool SecretStoreAvailable() override { return kel::SecretStoreAvailable(); }
};

} // namespace kel

#include "sync_module.moc"
