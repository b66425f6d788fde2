/*
 * Builds two modal forms from shared helpers and returns what was typed, or nothing unless the
 * dialog was accepted. AskAccount and AskPassword each keep the dialog on the stack, lay it out
 * from top to bottom, and pass it to Run; the fields are read after Run returns true, while the
 * dialog still lives. Run either opens a modal loop or takes one function from the queue that
 * QueueDialog fills, so fillers must be queued beforehand, in the order the dialogs will come.
 */
#include "ui/sync_dialogs.h"

#include "ui/messages.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QVBoxLayout>

namespace kel {
namespace {

const QString kCaption = QStringLiteral("Sync");
const QString kRememberText = QStringLiteral("Remember in the system's keyring");

// The queue is made on the first call and lasts until the program ends, so a filler that no dialog
// has used waits for the next one.
QQueue<std::function<void(QDialog &)>> &Fillers() {
  static QQueue<std::function<void(QDialog &)>> fillers;
  return fillers;
}

// Opens the dialog, or with the seam on hands it to the next filler; true for OK.
bool Run(QDialog &dialog) {
  if (MessageSeam::Enabled()) {
    // The filler leaves the queue before it runs. If it does not call accept(), the result stays
    // at its initial value, Rejected, and the caller sees a cancel.
    if (!Fillers().isEmpty())
      Fillers().dequeue()(dialog);
    return dialog.result() == QDialog::Accepted;
  }
  dialog.setMinimumWidth(CaptionNeededWidth(dialog.windowTitle()));
  return dialog.exec() == QDialog::Accepted;
}

struct TDialogLayout {
  QVBoxLayout *Column = nullptr;
  QFormLayout *Form = nullptr;
};

// The dialog's name and caption, its text on top, and the form under it.
TDialogLayout Begin(QDialog &dialog, const char *name, const QString &text) {
  dialog.setObjectName(QLatin1String(name));
  dialog.setWindowTitle(kCaption);
  auto *layout = new QVBoxLayout(&dialog);
  auto *label = new QLabel(text, &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto *form = new QFormLayout;
  // The form is created without a parent; addLayout hands it to the column, and so to the dialog,
  // which deletes it.
  layout->addLayout(form);
  return {layout, form};
}

QDialogButtonBox *AddButtons(QDialog &dialog, QVBoxLayout *layout) {
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->setObjectName(QStringLiteral("Buttons"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

QLineEdit *AddEdit(QDialog &dialog, QFormLayout *form, const QString &label, const char *name,
                   const QString &text) {
  auto *edit = new QLineEdit(text, &dialog);
  edit->setObjectName(QLatin1String(name));
  // addRow makes the label and ties it to the edit, so the & in "&User name:" gives the field a
  // keyboard shortcut.
  form->addRow(label, edit);
  return edit;
}

QCheckBox *AddRemember(QDialog &dialog, QVBoxLayout *layout, bool storeAvailable) {
  // Without a store there is no box, and the callers test the pointer first, so their Remember
  // comes out false.
  if (!storeAvailable)
    return nullptr;
  auto *remember = new QCheckBox(kRememberText, &dialog);
  remember->setObjectName(QStringLiteral("RememberBox"));
  remember->setChecked(true);
  layout->addWidget(remember);
  return remember;
}

} // namespace

std::optional<TAccountEntry> AskAccount(QWidget *parent, const TAccountEntry &initial,
                                        bool storeAvailable) {
  QDialog dialog(parent);
  const auto [layout, form] =
      Begin(dialog, "AccountDialog",
            QStringLiteral("The CardDAV and CalDAV server to keep this book's address "
                           "entries and notes in step with:"));
  QLineEdit *server =
      AddEdit(dialog, form, QStringLiteral("&Server address:"), "ServerEdit", initial.Server);
  server->setPlaceholderText(QStringLiteral("https://dav.example.com"));
  server->setMinimumWidth(320);
  QLineEdit *user = AddEdit(dialog, form, QStringLiteral("&User name:"), "UserEdit", initial.User);
  QLineEdit *password =
      AddEdit(dialog, form, QStringLiteral("&Password:"), "PasswordEdit", initial.Password);
  password->setEchoMode(QLineEdit::Password);
  QCheckBox *remember = AddRemember(dialog, layout, storeAvailable);
  QDialogButtonBox *buttons = AddButtons(dialog, layout);
  // OK once there is an address and a user to try.
  const auto enable = [=] {
    // An entry of spaces alone counts as empty here, because the same trimming is applied when the
    // result is read.
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!server->text().trimmed().isEmpty() && !user->text().trimmed().isEmpty());
  };
  QObject::connect(server, &QLineEdit::textChanged, &dialog, enable);
  QObject::connect(user, &QLineEdit::textChanged, &dialog, enable);
  // The initial texts were set before the signals were connected, so the button needs this one
  // call to start in the right state.
  enable();
  if (!Run(dialog))
    return std::nullopt;
  TAccountEntry entry;
  entry.Server = server->text().trimmed();
  entry.User = user->text().trimmed();
  // The password is taken exactly as typed, since spaces may belong to it.
  entry.Password = password->text();
  entry.Remember = remember && remember->isChecked();
  return entry;
}

std::optional<TPasswordAnswer> AskPassword(QWidget *parent, const QString &prompt,
                                           bool storeAvailable) {
  QDialog dialog(parent);
  const auto [layout, form] = Begin(dialog, "PasswordDialog", prompt);
  QLineEdit *password =
      AddEdit(dialog, form, QStringLiteral("&Password:"), "PasswordEdit", QString());
  password->setEchoMode(QLineEdit::Password);
  password->setMinimumWidth(240);
  QCheckBox *remember = AddRemember(dialog, layout, storeAvailable);
  AddButtons(dialog, layout);
  if (!Run(dialog))
    return std::nullopt;
  return TPasswordAnswer{password->text(), remember && remember->isChecked()};
}

QString GroupedFingerprint(const QByteArray &hex) {
  QStringList pairs;
  const QByteArray upper = hex.toUpper();
  // Steps through two digits at a time: "ab12cd" gives "AB", "12" and "CD". mid() stops at the
  // end, so an odd "ab1" gives "AB:1", and empty input gives an empty string.
  for (qsizetype i = 0; i < upper.size(); i += 2)
    pairs << QString::fromLatin1(upper.mid(i, 2));
  return pairs.join(QLatin1Char(':'));
}

namespace MessageSeam {
void QueueDialog(std::function<void(QDialog &dialog)> fill) { Fillers().enqueue(std::move(fill)); }
} // namespace MessageSeam

} // namespace kel
