// File, "Sync Address Book..." in the real main window, up to the server: the menu item, the
// first-time dialog and its Cancel, the password dialog where no secret store answers (the test
// has no D-Bus session bus), the plain HTTP and certificate questions, and that the password
// lands in no file beside the book. The server itself is one that refuses connections, or a
// TLS listener with a self-signed certificate; the syncs against a real server are the
// engine's tests.

#include "organizer/main_window.h"
#include "sync/sync_state.h"
#include "tests/support/main_window_fixture.h"
#include "ui/messages.h"
#include "ui/sync_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QtTest>

using namespace kel;
using namespace kel::test;

namespace {

const QString kPassword = QStringLiteral("Pw-7f3a-never-in-a-file");

// The form's label of a field, as shown.
QString LabelOf(QDialog &dialog, const char *field) {
  auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(field));
  auto *form = dialog.findChild<QFormLayout *>();
  auto *label = form ? qobject_cast<QLabel *>(form->labelForField(edit)) : nullptr;
  return label ? Caption(label->text()) : QString();
}

} // namespace

class TstAddressSync : public QObject {
  Q_OBJECT

  TMainWindowFixture window_;

  QString Book() const { return window_.DataPath(QStringLiteral("Test.txt")); }
  void Trigger() { window_.Control<QAction>("Sync1")->trigger(); }
  // The files of the data folder, and below it, that hold the text.
  QStringList FilesHolding(const QString &text) {
    QStringList found;
    QDirIterator it(window_.DataDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QByteArray bytes = ReadBytes(path);
      if (bytes.contains(text.toUtf8()) || bytes.contains(text.toUtf8().toBase64()))
        found << path;
    }
    return found;
  }
  // Fills the first-time dialog and accepts it.
  static void QueueAccount(const QString &server, const QString &user, const QString &password) {
    MessageSeam::QueueDialog([=](QDialog &dialog) {
      dialog.findChild<QLineEdit *>(QStringLiteral("ServerEdit"))->setText(server);
      dialog.findChild<QLineEdit *>(QStringLiteral("UserEdit"))->setText(user);
      dialog.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))->setText(password);
      dialog.accept();
    });
  }

private slots:
  void initTestCase() {
    // No secret store: the keychain must say so at once rather than wait for one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8() + "/kel-no-bus-here");
  }
  void init() {
    QVERIFY(window_.Prepare());
    QVERIFY(WriteBytes(Book(), Serialize(TemplateLines())));
    window_.Open();
  }
  void cleanup() { window_.Close(); }

  // The item and its key (its place and its mnemonic among the File menu's: tst_main_window).
  void menuItem() {
    QAction *sync = window_.Control<QAction>("Sync1");
    QCOMPARE(sync->text(), QStringLiteral("S&ync Address Book..."));
    QCOMPARE(sync->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    QVERIFY(sync->isEnabled());
  }

  // The first-time dialog: its three fields with their labels, the password masked, no
  // keyring check box without a store; Cancel keeps nothing.
  void accountDialogCancelled() {
    bool seen = false;
    MessageSeam::QueueDialog([&](QDialog &dialog) {
      seen = true;
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Sync Address Book"));
      QCOMPARE(LabelOf(dialog, "ServerEdit"), QStringLiteral("Server address:"));
      QCOMPARE(LabelOf(dialog, "UserEdit"), QStringLiteral("User name:"));
      QCOMPARE(LabelOf(dialog, "PasswordEdit"), QStringLiteral("Password:"));
      auto *server = dialog.findChild<QLineEdit *>(QStringLiteral("ServerEdit"));
      QVERIFY(server->placeholderText().startsWith(QStringLiteral("https://")));
      QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))->echoMode(),
               QLineEdit::Password);
      QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("RememberBox")));
      auto *buttons = dialog.findChild<QDialogButtonBox *>();
      QVERIFY(!buttons->button(QDialogButtonBox::Ok)->isEnabled()); // nothing typed yet
      server->setText(QStringLiteral("https://dav.example.com"));
      dialog.findChild<QLineEdit *>(QStringLiteral("UserEdit"))->setText(QStringLiteral("ann"));
      QVERIFY(buttons->button(QDialogButtonBox::Ok)->isEnabled());
      buttons->button(QDialogButtonBox::Cancel)->click();
    });
    Trigger();
    QVERIFY(seen);
    QVERIFY(!QFile::exists(AccountPath(Book())));
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(MessageSeam::Notices(), QStringList());
  }

  // Plain HTTP to another machine asks first; No sends nothing and keeps nothing.
  void plainHttpQuestion() {
    QueueAccount(QStringLiteral("http://dav.example.com/"), QStringLiteral("ann"), kPassword);
    MessageSeam::QueueAnswer(false);
    Trigger();
    QCOMPARE(MessageSeam::Questions().size(), 1);
    const QString question = MessageSeam::Questions().value(0);
    QVERIFY2(question.contains(QStringLiteral("unencrypted to dav.example.com")),
             qPrintable(question));
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QVERIFY(!QFile::exists(AccountPath(Book())));
  }

  // With no secret store: the first sync fails at the refused connection with the error box;
  // then, with an account kept, the password is asked in its masked dialog (no keyring box)
  // and the sync's failure is shown. The password is in no file of the folder afterwards.
  void noSecretStore() {
    const QString server = QStringLiteral("http://127.0.0.1:1/");
    QueueAccount(server, QStringLiteral("ann"), kPassword);
    Trigger();
    QCOMPARE(MessageSeam::Questions(), QStringList()); // loopback: no plain HTTP question
    QCOMPARE(MessageSeam::Errors().size(), 1);
    QVERIFY2(MessageSeam::Errors().value(0).startsWith(
                 QStringLiteral("Cannot find the address books at %1: ").arg(server)),
             qPrintable(MessageSeam::Errors().value(0)));
    QVERIFY(!QFile::exists(AccountPath(Book())));

    MessageSeam::Reset();
    TSyncAccount account;
    account.Server = QUrl(server);
    account.User = QStringLiteral("ann");
    account.Collection = QUrl(server + QStringLiteral("ann/book/"));
    WriteAccount(AccountPath(Book()), account);
    const QByteArray book = ReadBytes(Book());
    bool asked = false;
    MessageSeam::QueueDialog([&](QDialog &dialog) {
      asked = true;
      QCOMPARE(dialog.objectName(), QStringLiteral("PasswordDialog"));
      auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"));
      QCOMPARE(password->echoMode(), QLineEdit::Password);
      QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("RememberBox")));
      QVERIFY(dialog.findChild<QLabel *>()->text().contains(QStringLiteral("ann")));
      password->setText(kPassword);
      dialog.accept();
    });
    Trigger();
    QVERIFY(asked);
    QCOMPARE(MessageSeam::Errors().size(), 1);
    QVERIFY2(MessageSeam::Errors().value(0).startsWith(QStringLiteral("The sync failed: ")),
             qPrintable(MessageSeam::Errors().value(0)));
    QCOMPARE(ReadBytes(Book()), book);
    QCOMPARE(FilesHolding(kPassword), QStringList());

    // Cancelling the password dialog ends the command before anything is tried.
    MessageSeam::Reset();
    Trigger();
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(MessageSeam::Notices(), QStringList());
  }

  // A damaged account file is named in the question; No leaves it as it is.
  void damagedAccount() {
    QVERIFY(WriteBytes(AccountPath(Book()), "{\"format\": 3"));
    MessageSeam::QueueAnswer(false);
    Trigger();
    QCOMPARE(MessageSeam::Questions().size(), 1);
    QVERIFY2(
        MessageSeam::Questions().value(0).contains(QDir::toNativeSeparators(AccountPath(Book()))),
        qPrintable(MessageSeam::Questions().value(0)));
    QCOMPARE(ReadBytes(AccountPath(Book())), QByteArray("{\"format\": 3"));
  }

  // A server whose certificate the system does not trust: the question shows its SHA-256
  // fingerprint grouped as AA:BB:...; No ends the setup with nothing kept.
  void certificateQuestion() {
    const QString dir = window_.DataPath(QStringLiteral("tls"));
    QVERIFY(QDir().mkpath(dir));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   dir + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                   dir + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
      QSKIP("openssl cannot make a certificate here");
    const QList<QSslCertificate> certs =
        QSslCertificate::fromPath(dir + QStringLiteral("/cert.pem"));
    QCOMPARE(certs.size(), 1);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certs.front());
    tls.setPrivateKey(QSslKey(ReadBytes(dir + QStringLiteral("/key.pem")), QSsl::Rsa));
    QSslServer listener;
    listener.setSslConfiguration(tls);
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString grouped =
        GroupedFingerprint(certs.front().digest(QCryptographicHash::Sha256).toHex());
    QCOMPARE(grouped.size(), 32 * 3 - 1);
    QVERIFY(grouped.at(2) == u':' && grouped.toUpper() == grouped);

    QueueAccount(QStringLiteral("https://127.0.0.1:%1/").arg(listener.serverPort()),
                 QStringLiteral("ann"), kPassword);
    MessageSeam::QueueAnswer(false);
    Trigger();
    QCOMPARE(MessageSeam::Questions().size(), 1);
    const QString question = MessageSeam::Questions().value(0);
    // Two lines of 16 bytes each.
    QVERIFY2(question.contains(grouped.left(47) + u'\n' + grouped.mid(48)), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Trust this certificate for this server?")),
             qPrintable(question));
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QVERIFY(!QFile::exists(AccountPath(Book())));
  }
};

QTEST_MAIN(TstAddressSync)
#include "tst_address_sync.moc"
