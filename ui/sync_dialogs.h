#pragma once
// The dialogs of the sync with a server: the account asked for on the first sync (server
// address, user name, password), the password asked for when the system's secret store has
// none, and the SHA-256 fingerprint of a certificate as the trust question shows it. With the
// message seam on (ui/messages.h) no modal loop opens: each dialog is handed, built, to the
// next queued filler, which may fill it and accept it; with none queued it is cancelled.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace kel {

struct TAccountEntry {
  QString Server;
  QString User;
  QString Password;
  bool Remember = false; // keep the password in the system's secret store
};

// The first-time dialog: "Server address:", "User name:", "Password:" (masked) and, when the
// secret store can keep the password, the check box that keeps it (checked). Opens with
// initial's values. Nothing when cancelled.
std::optional<TAccountEntry> AskAccount(QWidget *parent, const TAccountEntry &initial,
                                        bool storeAvailable);

struct TPasswordAnswer {
  QString Password;
  bool Remember = false;
};
// The password dialog: prompt over a masked field, and the check box that keeps the password
// in the secret store only when there is one. Nothing when cancelled.
std::optional<TPasswordAnswer> AskPassword(QWidget *parent, const QString &prompt,
                                           bool storeAvailable);

// Lowercase hex "ab12cd..." as "AB:12:CD:...", for reading aloud and comparing by eye.
QString GroupedFingerprint(const QByteArray &hex);

namespace MessageSeam {
// Fills the next sync dialog (object names: ServerEdit, UserEdit, PasswordEdit, RememberBox,
// and the dialog's button box) before it would open; call accept() on it for OK.
void QueueDialog(std::function<void(QDialog &dialog)> fill);
} // namespace MessageSeam

} // namespace kel
