// The command line's set-up of a book's calendar against a real server (Radicale): --calendar
// names one of the user's calendars by its display name, its last path segment or its path, and
// the account keeps it and the notes sync with it (an event that cannot be read named in the
// output); a name discovery does not find fails the set-up with one line naming the calendars
// there, and nothing is written or sent.

#include "book/record_line.h"
#include "sync/caldav_protocol.h"
#include "sync/dav_client.h"
#include "sync/sync_state.h"
#include "tests/support/files.h"
#include "tests/support/radicale.h"
#include "tests/support/sync_fixture.h"
#include "tests/sync/ical_objects.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <algorithm>

using namespace kel;
using namespace kel::test;

class TstCalendarSetup : public QObject, public TSyncFixture {
  Q_OBJECT

  // Runs the program with the password on standard input; its exit code.
  int Run(const QStringList &arguments, QByteArray &out, QByteArray &err) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KEL_PROGRAM), arguments);
    program.write(QByteArray(TRadicale::kPassword) + '\n');
    program.closeWriteChannel();
    program.waitForFinished(120'000);
    out = program.readAllStandardOutput();
    err = program.readAllStandardError();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  }
  QStringList SetUp(const QString &calendar) {
    return {"--sync-setup",   server_->Url().toString(),
            TRadicale::kUser, "--calendar",
            calendar,         "--book",
            BookFile(),       "--password-stdin"};
  }
  // Whether the book holds a record whose line has text.
  bool BookHolds(const QByteArray &text) {
    const QList<QByteArray> records = Records(BookFile());
    return std::any_of(records.begin(), records.end(),
                       [&](const QByteArray &line) { return line.contains(text); });
  }

private slots:
  void setUp_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("calendar"); // the one the account gets; empty: the set-up fails
    QTest::addColumn<QStringList>("components");
    QTest::newRow("display name") << "Personal"
                                  << "personal" << QStringList{"VEVENT", "VJOURNAL"};
    QTest::newRow("last segment") << "work-events"
                                  << "work-events" << QStringList{"VEVENT"};
    QTest::newRow("path") << "/ann/personal/"
                          << "personal" << QStringList{"VEVENT", "VJOURNAL"};
    QTest::newRow("unknown") << "Work"
                             << "" << QStringList();
    QTest::newRow("the address book") << "Contacts"
                                      << "" << QStringList();
  }

  void setUp() {
    QFETCH(QString, named);
    QFETCH(QString, calendar);
    QFETCH(QStringList, components);
    Start({"3*Ann Lee*+1 555 1000******ann@example.com**#"});
    QVERIFY2(server_->MakeCalendar("personal", "Personal", {"VEVENT", "VJOURNAL"}),
             qPrintable(server_->Error()));
    QVERIFY2(server_->MakeCalendar("work-events", "Meetings", {"VEVENT"}),
             qPrintable(server_->Error()));
    TDavAccount dav;
    dav.Server = server_->Url();
    dav.User = TRadicale::kUser;
    dav.Password = TRadicale::kPassword;
    TDavError error;
    TDavClient client(dav, CalDavProtocol());
    const QString personal = server_->CalendarUrl("personal").path();
    client.Put(personal + "birthday.ics", kAllDay, {}, error);
    QVERIFY2(!error, qPrintable(error.Message));
    // An event with nothing to file it by: left alone, and named in the output.
    client.Put(personal + "untitled.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\n"
               "UID:untitled-1\r\nDTSTAMP:20260110T081500Z\r\nDTSTART;VALUE=DATE:20260115\r\n"
               "END:VEVENT\r\nEND:VCALENDAR\r\n",
               {}, error);
    QVERIFY2(!error, qPrintable(error.Message));
    const QMap<QString, QByteArray> before = Snapshot(dir_->path());

    QByteArray out, err;
    const int exitCode = Run(SetUp(named), out, err);
    if (calendar.isEmpty()) {
      // One line naming the calendars found (in the server's order), no file beside the book,
      // no card sent.
      QCOMPARE(exitCode, 1);
      QCOMPARE(out, QByteArray());
      const QByteArray start = "kelvadore: sync failed: no calendar \"" + named.toUtf8() +
                               "\" at the server; its "
                               "calendars: ";
      QVERIFY2(err.startsWith(start) && err.count('\n') == 1 && err.endsWith('\n'), err);
      const QList<QByteArray> names = err.mid(start.size()).trimmed().split(',');
      QList<QByteArray> sorted;
      for (const QByteArray &name : names)
        sorted << name.trimmed();
      std::sort(sorted.begin(), sorted.end());
      QCOMPARE(sorted, (QList<QByteArray>{"\"Meetings\"", "\"Personal\""}));
      QCOMPARE(Snapshot(dir_->path()), before);
      QCOMPARE(ServerNames(), QList<QByteArray>());
      return;
    }
    QVERIFY2(exitCode == 0, err);
    QCOMPARE(err, QByteArray());
    TSyncAccount account;
    QCOMPARE(ReadAccount(AccountPath(BookFile()), account), TStateRead::srRead);
    QCOMPARE(account.Collection, Collection());
    QCOMPARE(account.Calendar, server_->CalendarUrl(calendar));
    QStringList kept = account.CalendarComponents;
    kept.sort();
    QCOMPARE(kept, components);
    QVERIFY(account.CalendarChosen);
    QCOMPARE(ServerNames(), QList<QByteArray>{"Ann Lee"});
    // The event of the calendar chosen became a note; the other calendar's event did not.
    const bool chosen = calendar == "personal";
    QCOMPARE(BookHolds("Ölund birthday"), chosen);
    QCOMPARE(out.contains("1 note fetched from the calendar"), chosen);
    const QByteArray untitled = "\n  " + (personal + "untitled.ics").toUtf8() +
                                ": the event has no summary to file it by\n";
    QVERIFY2(out.contains(untitled) == chosen, out);
    QVERIFY(QFile::exists(StatePath(BookFile(), CalendarAccount(account))));

    // --sync syncs both, and with nothing changed on either side has nothing to do (the
    // unreadable event, unchanged, is not listed again).
    const QByteArray book = ReadBytes(BookFile());
    QCOMPARE(Run({"--sync", "--book", BookFile(), "--password-stdin"}, out, err), 0);
    QCOMPARE(out, QByteArray("The book and the server already agreed\n"));
    QCOMPARE(ReadBytes(BookFile()), book);
  }

  // Without --calendar the account has none and is not marked as offered: the window offers
  // the calendars at its next sync, and the notes stay here meanwhile.
  void setUpWithoutCalendar() {
    Start({"3*Ann Lee*+1 555 1000******ann@example.com**#"});
    QVERIFY2(server_->MakeCalendar("personal", "Personal", {"VEVENT", "VJOURNAL"}),
             qPrintable(server_->Error()));
    QByteArray out, err;
    QCOMPARE(Run({"--sync-setup", server_->Url().toString(), TRadicale::kUser, "--book", BookFile(),
                  "--password-stdin"},
                 out, err),
             0);
    TSyncAccount account;
    QCOMPARE(ReadAccount(AccountPath(BookFile()), account), TStateRead::srRead);
    QCOMPARE(account.Collection, Collection());
    QVERIFY(account.Calendar.isEmpty());
    QVERIFY(!account.CalendarChosen);
    QVERIFY2(!out.contains("calendar"), out);
  }
};

QTEST_GUILESS_MAIN(TstCalendarSetup)
#include "tst_calendar_setup.moc"
