// File, "Sync..." in the real main window, up to the server: the menu item, the first-time
// dialog and its Cancel, the password dialog where no secret store answers (the test has no
// D-Bus session bus), the plain HTTP and certificate questions, and that the password lands in
// no file beside the book. The server itself is one that refuses connections, or a TLS listener
// with a self-signed certificate; the syncs against a real server are the engine's tests, but
// for the offer of the calendars, made against Radicale: one chosen, none, cancelled, a server
// without calendars and a discovery that fails.

#include "organizer/main_window.h"
#include "sync/caldav_protocol.h"
#include "sync/dav_client.h"
#include "sync/sync_state.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/radicale.h"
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
  // Fills the password dialog and accepts it.
  static void QueuePassword(const QString &password) {
    MessageSeam::QueueDialog([=](QDialog &dialog) {
      dialog.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))->setText(password);
      dialog.accept();
    });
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

  // Radicale with an address book "contacts" and, when asked, a calendar "Personal" of events
  // and journals that holds one all-day event, "Dentist Weiss".
  static void StartServer(TRadicale &server, bool withCalendar) {
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY2(server.MakeAddressBook(QStringLiteral("contacts")), qPrintable(server.Error()));
    if (!withCalendar)
      return;
    QVERIFY2(server.MakeCalendar("personal", "Personal", {"VEVENT", "VJOURNAL"}),
             qPrintable(server.Error()));
    TDavAccount dav;
    dav.Server = server.Url();
    dav.User = TRadicale::kUser;
    dav.Password = TRadicale::kPassword;
    TDavError error;
    TDavClient(dav, CalDavProtocol())
        .Put(server.CalendarUrl("personal").path() + "dentist.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\n"
             "UID:dentist-1\r\nDTSTAMP:20260110T081500Z\r\nSUMMARY:Dentist Weiss\r\n"
             "DTSTART;VALUE=DATE:20260115\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
             {}, error);
    QVERIFY2(!error, qPrintable(error.Message));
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
    QCOMPARE(sync->text(), QStringLiteral("S&ync..."));
    QCOMPARE(sync->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    QVERIFY(sync->isEnabled());
  }

  // The first-time dialog: its three fields with their labels, the password masked, no
  // keyring check box without a store; Cancel keeps nothing.
  void accountDialogCancelled() {
    bool seen = false;
    MessageSeam::QueueDialog([&](QDialog &dialog) {
      seen = true;
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Sync"));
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

  // The calendars offered at the first sync, or at the sync of an account never offered them:
  // the list of the server's calendars and "None"; the pick kept with the account and synced;
  // Cancel syncs nothing. A server without calendars asks nothing and says so; a discovery that
  // fails syncs the address book alone and offers the calendars again next time.
  void calendarOffer_data() {
    QTest::addColumn<int>("answer"); // the row picked: 0 the calendar, 1 None, -1 Cancel
    QTest::addColumn<bool>("firstSync");
    QTest::addColumn<QString>("calendars"); // "one", "none", or "unreachable"
    QTest::newRow("chosen at the first sync") << 0 << true << "one";
    QTest::newRow("chosen") << 0 << false << "one";
    QTest::newRow("none") << 1 << false << "one";
    QTest::newRow("cancelled") << -1 << false << "one";
    QTest::newRow("cancelled at the first sync") << -1 << true << "one";
    QTest::newRow("no calendar at the server") << -1 << false << "none";
    QTest::newRow("discovery fails") << -1 << false << "unreachable";
  }
  void calendarOffer() {
    QFETCH(int, answer);
    QFETCH(bool, firstSync);
    QFETCH(QString, calendars);
    if (!TRadicale::Installed())
      QSKIP("Radicale is not installed (scripts/test installs it)");
    TRadicale server;
    StartServer(server, calendars != u"none");
    if (QTest::currentTestFailed())
      return;
    const QString password = QString::fromLatin1(TRadicale::kPassword);
    TSyncAccount account;
    // A server address that refuses connections fails the discovery; the address book is
    // synced at its own address all the same.
    account.Server =
        calendars == u"unreachable" ? QUrl(QStringLiteral("http://127.0.0.1:1/")) : server.Url();
    account.User = QString::fromLatin1(TRadicale::kUser);
    account.Collection = server.AddressBookUrl(QStringLiteral("contacts"));
    if (firstSync) {
      QueueAccount(server.Url().toString(), account.User, password);
    } else {
      WriteAccount(AccountPath(Book()), account);
      QueuePassword(password);
    }
    if (calendars == u"one")
      MessageSeam::QueueChoice(answer);
    const QByteArray before = ReadBytes(Book());
    const QByteArray accountBefore = ReadBytes(AccountPath(Book()));
    Trigger();
    QCOMPARE(MessageSeam::Errors(), QStringList());

    const QList<TChoiceRequest> offered = MessageSeam::Choices();
    QCOMPARE(offered.size(), calendars == u"one" ? 1 : 0);
    if (calendars == u"one") {
      const QList<QStringList> rows = offered[0].Rows;
      QCOMPARE(rows.size(), 2);
      QCOMPARE(rows[0].value(0), QStringLiteral("Personal"));
      QCOMPARE(rows[0].last(), server.CalendarUrl("personal").toDisplayString());
      QCOMPARE(rows[1].value(0), QStringLiteral("None"));
      QVERIFY(rows[1].last().contains(QStringLiteral("stay on this machine")));
    }
    if (answer < 0 && calendars == u"one") {
      // Nothing synced, nothing kept: the book, the account file (none at a first sync) and no
      // state.
      QCOMPARE(MessageSeam::Notices(), QStringList());
      QCOMPARE(ReadBytes(Book()), before);
      QCOMPARE(ReadBytes(AccountPath(Book())), accountBefore);
      QCOMPARE(QFile::exists(AccountPath(Book())), !firstSync);
      QVERIFY(!QFile::exists(StatePath(Book(), account)));
      return;
    }
    TSyncAccount kept;
    QCOMPARE(ReadAccount(AccountPath(Book()), kept), TStateRead::srRead);
    QCOMPARE(kept.Collection, account.Collection);
    QCOMPARE(kept.CalendarChosen, calendars != u"unreachable");
    QCOMPARE(kept.Calendar, answer == 0 ? server.CalendarUrl("personal") : QUrl());
    const QStringList components{"VEVENT", "VJOURNAL"};
    QCOMPARE(kept.CalendarComponents, answer == 0 ? components : QStringList());
    QVERIFY(QFile::exists(StatePath(Book(), account))); // the address book synced
    QCOMPARE(ReadBytes(Book()).contains("Dentist Weiss"), answer == 0);
    QCOMPARE(MessageSeam::Notices().size(), 1);
    const QString notice = MessageSeam::Notices().value(0);
    QCOMPARE(notice.contains(QStringLiteral("1 note fetched from the calendar")), answer == 0);
    QCOMPARE(notice.contains(
                 QStringLiteral("The server has no calendar: the notes stay on this machine.")),
             calendars == u"none");
    QCOMPARE(notice.contains(QStringLiteral("The calendars could not be found: ")),
             calendars == u"unreachable");

    // The next sync offers the calendars again only when none could be found.
    MessageSeam::Reset();
    QueuePassword(password);
    Trigger();
    QCOMPARE(MessageSeam::Choices().size(), 0);
    QCOMPARE(MessageSeam::Errors(), QStringList());
    if (calendars == u"unreachable") {
      QCOMPARE(MessageSeam::Notices().size(), 1);
      QVERIFY2(MessageSeam::Notices().value(0).contains(QStringLiteral("could not be found")),
               qPrintable(MessageSeam::Notices().value(0)));
    }
  }
};

QTEST_MAIN(TstAddressSync)
#include "tst_address_sync.moc"
