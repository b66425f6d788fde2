#pragma once
// The sync's password in the system's secret store, in the sync module (QtKeychain: the Secret
// Service, KWallet, the macOS keychain, the Windows credential store), under the service
// "Kelvadore". Nothing here ever writes the password anywhere else: no file, no settings, no log.
// The calls block in a local event loop; where no secret store can answer (no D-Bus session bus)
// they fail at once instead of waiting.

#include "sync/sync_service.h"

#include <QString>

namespace kel {

// The password kept under key: srNone when the store has none, srNoStore when there is no
// store or it failed.
TSecretRead ReadSecret(const QString &key, QString &password);
// Keeps the password under key; false when the store could not.
bool WriteSecret(const QString &key, const QString &password);
// Whether a secret store answers at all.
bool SecretStoreAvailable();

} // namespace kel
