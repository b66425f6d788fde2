// The note objects through real CalDAV servers run on 127.0.0.1 (Radicale and Xandikos): objects
// as phones and other clients write them, stored, fetched back (the multiget's XML turns their
// CR LF into LF) and read as the notes they were; a note's change merged into the fetched
// object, stored with its ETag, fetched again: the note changed, the alarm, the phone's own
// properties and the repetition's override still there.

#include "sync/caldav_protocol.h"
#include "sync/dav_client.h"
#include "sync/ical_merge.h"
#include "sync/ical_note.h"
#include "tests/support/radicale.h"
#include "tests/support/records.h"
#include "tests/support/xandikos.h"
#include "tests/sync/ical_objects.h"

#include <QTest>

#include <ctime>
#include <map>
#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

TDavAccount Account(const QUrl &server) {
  TDavAccount account;
  account.Server = server;
  account.User = TRadicale::kUser;
  account.Password = TRadicale::kPassword;
  return account;
}

const std::map<QString, QByteArray> &Objects() {
  static const std::map<QString, QByteArray> objects{
      {"davx5.ics", kDavx5},      {"recurring.ics", kRecurring}, {"all-day.ics", kAllDay},
      {"new-york.ics", kNewYork}, {"journal.ics", kJournal},     {"task.ics", kTodo}};
  return objects;
}

// The kept lines of each object: they must outlive every change the book makes.
const std::map<QString, QByteArrayList> &Kept() {
  static const std::map<QString, QByteArrayList> kept{
      {"davx5.ics", {"X-DAVX5-COLOR:#FF3366", "TRIGGER:-PT15M", "CATEGORIES:Health,Family"}},
      {"recurring.ics",
       {"RRULE:FREQ=WEEKLY;BYDAY=MO", "RECURRENCE-ID;TZID=Europe/Berlin:20260112T180000"}},
      {"new-york.ics", {"X-GOOGLE-CONFERENCE:https://meet.example.com/abc-defg-hij"}},
      {"journal.ics", {"X-JTX-COLOR:-16711936", "seven"}}};
  return kept;
}

} // namespace

class TestCalDavObjects : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  void throughServers_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("radicale") << "radicale";
    QTest::newRow("xandikos") << "xandikos";
  }

  void throughServers() {
    QFETCH(QString, server);
    std::unique_ptr<TRadicale> radicale;
    std::unique_ptr<TXandikos> xandikos;
    QUrl calendar, url;
    if (server == "radicale") {
      if (!TRadicale::Installed())
        QSKIP("radicale is not installed");
      radicale = std::make_unique<TRadicale>();
      QVERIFY2(radicale->Start(), qPrintable(radicale->Error()));
      QVERIFY2(radicale->MakeCalendar("notes", "Notes", {"VEVENT", "VJOURNAL", "VTODO"}),
               qPrintable(radicale->Error()));
      calendar = radicale->CalendarUrl("notes");
      url = radicale->Url();
    } else {
      if (!TXandikos::Installed())
        QSKIP("xandikos is not installed");
      xandikos = std::make_unique<TXandikos>();
      QVERIFY2(xandikos->Start(), qPrintable(xandikos->Error()));
      calendar = xandikos->CalendarUrl("calendar");
      url = xandikos->Url();
    }
    TDavClient client(Account(url), CalDavProtocol());
    TDavError error;
    QStringList hrefs;
    std::map<QString, QByteArray> etags;
    for (const auto &[name, object] : Objects()) {
      const QString href = calendar.path() + name;
      client.Put(href, object, {}, error);
      QVERIFY2(!error, qPrintable(name + ": " + error.Message));
      hrefs << href;
    }
    const QString mine = calendar.path() + HrefNameOfNote("kel-1");
    client.Put(mine, NewNoteObject(Fields({"Tea", "3.3.2026", "16:00", "with Bo"}), "kel-1"), {},
               error);
    QVERIFY2(!error, qPrintable(error.Message));
    hrefs << mine;

    std::vector<TDavResource> fetched = client.Fetch(calendar, hrefs, error);
    QVERIFY2(!error, qPrintable(error.Message));
    QCOMPARE(fetched.size(), size_t(hrefs.size()));
    for (const TDavResource &resource : fetched) {
      const QString name = resource.Href.section(u'/', -1);
      const std::optional<TNoteObject> read = ReadNoteObject(resource.Data);
      if (name == "task.ics") {
        QVERIFY(!read);
        continue;
      }
      QVERIFY2(read, qPrintable(name));
      const QByteArray &original =
          name == HrefNameOfNote("kel-1")
              ? NewNoteObject(Fields({"Tea", "3.3.2026", "16:00", "with Bo"}), "kel-1")
              : Objects().at(name);
      QCOMPARE(FieldList(read->Fields), FieldList(ReadNoteObject(original)->Fields));

      // A change of title and a line, stored over the fetched object with its ETag.
      TRecordFields changed = read->Fields;
      changed[0] += " (moved)";
      changed[4] = "second line";
      client.Put(resource.Href, MergeIntoNoteObject(resource.Data, changed), resource.ETag, error);
      QVERIFY2(!error, qPrintable(name + ": " + error.Message));
      const std::vector<TDavResource> again = client.Fetch(calendar, {resource.Href}, error);
      QVERIFY2(!error && again.size() == 1, qPrintable(name));
      QCOMPARE(FieldList(ReadNoteObject(again[0].Data)->Fields), FieldList(FiledNote(changed)));
      const auto kept = Kept().find(name);
      for (const QByteArray &line : kept == Kept().end() ? QByteArrayList() : kept->second)
        QVERIFY2(again[0].Data.contains(line), qPrintable(name + ": lost " + line));
    }
  }
};

QTEST_GUILESS_MAIN(TestCalDavObjects)
#include "tst_caldav_objects.moc"
