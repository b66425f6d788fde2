// The reminders as the user meets them: desktop notifications through a real freedesktop
// notification daemon (dunst) on the test's own session bus, their "Open" action, the
// notification of the notes missed while the program was closed, and the Reminders window when
// no daemon answers. Run by CTest inside dbus-run-session and xvfb-run (dunst needs a display).
#include "book/reminders.h"
#include "calendar/today.h"
#include "organizer/reminder_part.h"
#include "organizer/reminder_window.h"
#include "tests/support/main_window_fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace kel;
using namespace kel::test;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

QDateTime Local(const char *text) {
  return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

void WriteBook(const QString &path, const QList<TRecordFields> &notes) {
  TRecordBook book;
  book.SetLines(TemplateLines());
  for (const TRecordFields &fields : notes)
    book.InsertRecord(SectionKey(kNoteKind, fields[0]), MakeRecordLine(fields));
  book.SaveBook(path);
}

QString Dunstctl(const QStringList &arguments) {
  QProcess process;
  process.start(QStringLiteral("dunstctl"), arguments);
  if (!process.waitForFinished(10000))
    return QString();
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// What the daemon was given: {summary, body} of every notification, oldest first. The shown
// ones are closed into the daemon's history first.
QList<QStringList> Received() {
  Dunstctl({QStringLiteral("close-all")});
  QTest::qWait(200);
  const QJsonArray history = QJsonDocument::fromJson(Dunstctl({QStringLiteral("history")}).toUtf8())
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toArray()
                                 .at(0)
                                 .toArray();
  QList<QStringList> received;
  for (const QJsonValue &entry : history) {
    const QJsonObject notice = entry.toObject();
    received.prepend(
        {notice[QStringLiteral("summary")].toObject()[QStringLiteral("data")].toString(),
         notice[QStringLiteral("body")].toObject()[QStringLiteral("data")].toString()});
  }
  return received;
}

int ListedRows(TForm3 &form) {
  TReminderWindow *window = form.Reminders().Window();
  if (!window || !window->isVisible())
    return 0;
  return window->findChild<QTreeWidget *>(QStringLiteral("ReminderList"))->topLevelItemCount();
}

} // namespace

class TstReminderNotices : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void cleanup();
  void FallbackWindowWithoutService();
  void NotificationThroughDaemon();
  void OpenActionLoadsTheNote();
  void MissedGatheredIntoOne();

private:
  void StartDaemon();
  // The window over a book of two notes on 18.12.2026 (09:00 and 12:00), the kept instant at
  // kept (none when invalid), started at now.
  void OpenAt(const QDateTime &kept, const QDateTime &now);

  TMainWindowFixture fixture_;
  QProcess *daemon_ = nullptr;
};

void TstReminderNotices::initTestCase() {
  // Only on a private session bus (or with none at all): never show test notices on a real
  // desktop.
  const QString bus = qEnvironmentVariable("KEL_PRIVATE_BUS");
  if (bus == QLatin1String("none")) {
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    return;
  }
  if (bus != QLatin1String("1"))
    QSKIP("needs the private session bus that CTest's run of this test sets up");
  QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TstReminderNotices::init() { QVERIFY(fixture_.Prepare()); }

void TstReminderNotices::cleanup() {
  fixture_.Close();
  DateSeam::Reset();
  if (daemon_) {
    daemon_->terminate();
    daemon_->waitForFinished(5000);
    delete daemon_;
    daemon_ = nullptr;
  }
  // Wait until the name is free again, so the next test starts without a service.
  if (QDBusConnection::sessionBus().isConnected())
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
}

void TstReminderNotices::StartDaemon() {
  daemon_ = new QProcess;
  daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  daemon_->start(QStringLiteral("dunst"), QStringList());
  QVERIFY2(daemon_->waitForStarted(10000), "dunst does not start");
  QTRY_VERIFY_WITH_TIMEOUT(
      QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(), 10000);
}

void TstReminderNotices::OpenAt(const QDateTime &kept, const QDateTime &now) {
  const QString book = fixture_.DataPath(QStringLiteral("Test.txt"));
  WriteBook(book, {{"Dentist", "18.12.2026", "09:00", "Bring the card"},
                   {"Lunch", "18.12.2026", "12:00", "With Ann"}});
  if (kept.isValid())
    WriteRemindedInstant(ReminderFilePath(book), kept);
  DateSeam::SetNow(now);
  QVERIFY(fixture_.Open());
  fixture_.Form().Reminders().Tick(); // the first tick: the start's check
}

void TstReminderNotices::FallbackWindowWithoutService() {
  OpenAt(Local("2026-12-18 08:00"), Local("2026-12-18 08:59"));
  QCOMPARE(ListedRows(fixture_.Form()), 0);
  QWidget *typing = fixture_.Control<QTableWidget>("StringGrid1");
  typing->setFocus();
  DateSeam::SetNow(Local("2026-12-18 09:00"));
  fixture_.Form().Reminders().Tick();
  // The bus answers that nobody owns the name (or there is no bus): the note goes to the
  // Reminders window.
  QTRY_COMPARE(ListedRows(fixture_.Form()), 1);
  auto *list = fixture_.Form().Reminders().Window()->findChild<QTreeWidget *>(
      QStringLiteral("ReminderList"));
  const QTreeWidgetItem *row = list->topLevelItem(0);
  QCOMPARE(QStringList({row->text(0), row->text(1), row->text(2), row->text(3)}),
           QStringList({"18.12.2026", "09:00", "Dentist", "Bring the card"}));
  QVERIFY(!QApplication::activeModalWidget());
  QVERIFY(fixture_.Form().Reminders().Window()->testAttribute(Qt::WA_ShowWithoutActivating));
  // Its Open loads the note into the editor as a note.
  fixture_.Form()
      .Reminders()
      .Window()
      ->findChild<QPushButton *>(QStringLiteral("ReminderOpen"))
      ->click();
  QCOMPARE(fixture_.Session().RecordKind, kNoteKind);
  QCOMPARE(fixture_.Control<QTableWidget>("StringGrid1")->item(0, 1)->text(),
           QStringLiteral("Dentist"));
  // The same minute again reminds nothing more.
  fixture_.Form().Reminders().Tick();
  QTest::qWait(200);
  QCOMPARE(ListedRows(fixture_.Form()), 1);
}

void TstReminderNotices::NotificationThroughDaemon() {
  StartDaemon();
  OpenAt(Local("2026-12-18 08:00"), Local("2026-12-18 08:59"));
  DateSeam::SetNow(Local("2026-12-18 09:00"));
  fixture_.Form().Reminders().Tick();
  QTRY_COMPARE(Dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}),
               QStringLiteral("1"));
  // The clock's own tick (once a second) finds the next minute's note.
  DateSeam::SetNow(Local("2026-12-18 12:00"));
  QTRY_COMPARE(Dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}),
               QStringLiteral("2"));
  const QList<QStringList> expected{{"Dentist", "18.12.2026 09:00\nBring the card"},
                                    {"Lunch", "18.12.2026 12:00\nWith Ann"}};
  QCOMPARE(Received(), expected);
  QCOMPARE(ListedRows(fixture_.Form()), 0); // the daemon took them: no window
}

void TstReminderNotices::OpenActionLoadsTheNote() {
  StartDaemon();
  OpenAt(Local("2026-12-18 10:00"), Local("2026-12-18 10:30"));
  fixture_.Reactivate();
  DateSeam::SetNow(Local("2026-12-18 12:00"));
  fixture_.Form().Reminders().Tick();
  QTRY_COMPARE(Dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}),
               QStringLiteral("1"));
  // The notification's default action, as a click on it gives, is our "Open".
  Dunstctl({QStringLiteral("action"), QStringLiteral("0")});
  QTRY_COMPARE(fixture_.Session().RecordKind, kNoteKind);
  QTRY_COMPARE(fixture_.Control<QTableWidget>("StringGrid1")->item(0, 1)->text(),
               QStringLiteral("Lunch"));
  QVERIFY(fixture_.Session().RecordSelected);
  QVERIFY(fixture_.Session().SelectedText.startsWith("3*Lunch*"));
}

void TstReminderNotices::MissedGatheredIntoOne() {
  StartDaemon();
  // Last run ended at 08:00; started again at 12:30: both notes came due while closed.
  OpenAt(Local("2026-12-18 08:00"), Local("2026-12-18 12:30"));
  QTRY_COMPARE(Dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}),
               QStringLiteral("1"));
  const QList<QStringList> expected{{"2 reminders while Kelvadore was closed",
                                     "18.12.2026 09:00 Dentist\n18.12.2026 12:00 Lunch"}};
  QCOMPARE(Received(), expected);
  QCOMPARE(ListedRows(fixture_.Form()), 2);
  QCOMPARE(fixture_.Form()
               .Reminders()
               .Window()
               ->findChild<QLabel *>(QStringLiteral("ReminderHeading"))
               ->text(),
           QStringLiteral("2 reminders while Kelvadore was closed"));
  QCOMPARE(TReminderPart::MissedSummary(1),
           QStringLiteral("1 reminder while Kelvadore was closed"));
  // Once: the next tick gathers nothing more.
  DateSeam::SetNow(Local("2026-12-18 12:31"));
  fixture_.Form().Reminders().Tick();
  QTest::qWait(300);
  QCOMPARE(Dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("0"));
}

QTEST_MAIN(TstReminderNotices)
#include "tst_reminder_notices.moc"
