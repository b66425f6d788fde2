// Tests of the discovery of calendars against real servers run on 127.0.0.1: Radicale with a
// calendar that takes events only, one that takes events and journals, one of tasks alone (not
// offered) and an address book; Xandikos, whose calendars take every component. And the
// component names a multistatus answer gives, as servers write them.

#include "sync/caldav_protocol.h"
#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "sync/multistatus.h"
#include "tests/support/radicale.h"
#include "tests/support/xandikos.h"

#include <QTest>

#include <map>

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

// The calendars found, by URL: their display names and components.
std::map<QString, QStringList> ByUrl(const std::vector<TDavCollection> &found) {
  std::map<QString, QStringList> calendars;
  for (const TDavCollection &calendar : found)
    calendars[calendar.Url.toString()] = QStringList{calendar.DisplayName} + calendar.Components;
  return calendars;
}

} // namespace

class TestCalDavDiscovery : public QObject {
  Q_OBJECT

private slots:
  // Component sets as servers write them (prefixes of their own, other namespaces beside),
  // read and written back.
  void componentNames() {
    const QByteArray answer =
        "<d:multistatus xmlns:d=\"DAV:\" xmlns:cal=\"urn:ietf:params:xml:ns:caldav\" "
        "xmlns:cs=\"http://calendarserver.org/ns/\"><d:response><d:href>/cal/ann/work/</d:href>"
        "<d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>"
        "<cal:supported-calendar-component-set>\n  <cal:comp name=\"VEVENT\"/>\n"
        "  <cal:comp name=\"VJOURNAL\"></cal:comp></cal:supported-calendar-component-set>"
        "<cs:getctag>42</cs:getctag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
        "</d:response></d:multistatus>";
    const std::optional<TMultistatus> read = ReadMultistatus(answer);
    QVERIFY(read && read->Responses.size() == 1);
    const TDavResponse &calendar = read->Responses[0];
    QCOMPARE(CalDavProtocol().Components(calendar), (QStringList{"VEVENT", "VJOURNAL"}));
    QVERIFY(CalDavProtocol().Offers(calendar));
    QCOMPARE(calendar.Value({"http://calendarserver.org/ns/", "getctag"}), QByteArray("42"));
    const std::optional<TMultistatus> again = ReadMultistatus(WriteMultistatus(*read));
    QVERIFY(again);
    QCOMPARE(again->Responses[0].Values, calendar.Values);

    TDavResponse tasks = calendar;
    tasks.Values[0].Names = {"VTODO"};
    QVERIFY(!CalDavProtocol().Offers(tasks));
    TDavResponse silent = calendar;
    silent.Values.erase(silent.Values.begin());
    QVERIFY(CalDavProtocol().Offers(silent));
    QVERIFY(TakesComponent({{}, {}, {}}, "VJOURNAL"));
    QVERIFY(!TakesComponent({{}, {}, {"VEVENT"}}, "VJOURNAL"));
  }

  void radicale() {
    if (!TRadicale::Installed())
      QSKIP("radicale is not installed");
    TRadicale server;
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY2(server.MakeCalendar("events", "Events", {"VEVENT"}), qPrintable(server.Error()));
    QVERIFY2(server.MakeCalendar("notes", "Notes", {"VEVENT", "VJOURNAL"}),
             qPrintable(server.Error()));
    QVERIFY2(server.MakeCalendar("tasks", "Tasks", {"VTODO"}), qPrintable(server.Error()));
    QVERIFY2(server.MakeAddressBook("book", "Book"), qPrintable(server.Error()));

    TDavError error;
    TDavClient client(Account(server.Url()), CalDavProtocol());
    const std::map<QString, QStringList> expected{
        {server.CalendarUrl("events").toString(), {"Events", "VEVENT"}},
        {server.CalendarUrl("notes").toString(), {"Notes", "VEVENT", "VJOURNAL"}}};
    QCOMPARE(ByUrl(client.Discover(error)), expected);
    QVERIFY2(!error, qPrintable(error.Message));

    // From a path the server does not know, through the well-known address.
    TDavClient lost(Account(server.Url().resolved(QUrl("/nowhere/"))), CalDavProtocol());
    QCOMPARE(ByUrl(lost.Discover(error)), expected);

    // A calendar's own URL: that one, with its components.
    TDavClient direct(Account(server.CalendarUrl("events")), CalDavProtocol());
    const std::vector<TDavCollection> found = direct.Discover(error);
    QVERIFY2(!error, qPrintable(error.Message));
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0].Components, QStringList{"VEVENT"});
    QVERIFY(!TakesComponent(found[0], "VJOURNAL"));

    // The address book's discovery offers no calendar.
    TDavClient cards(Account(server.Url()), CardDavProtocol());
    const std::vector<TDavCollection> books = cards.Discover(error);
    QCOMPARE(books.size(), size_t(1));
    QCOMPARE(books[0].Url, server.AddressBookUrl("book"));
  }

  void xandikos() {
    if (!TXandikos::Installed())
      QSKIP("xandikos is not installed");
    TXandikos server;
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY2(server.MakeCalendar("events", "Events", {"VEVENT"}), qPrintable(server.Error()));
    QVERIFY2(server.MakeCalendar("notes", "Notes", {"VEVENT", "VJOURNAL"}),
             qPrintable(server.Error()));

    TDavError error;
    TDavClient client(Account(server.Url()), CalDavProtocol());
    const std::vector<TDavCollection> found = client.Discover(error);
    QVERIFY2(!error, qPrintable(error.Message));
    const std::map<QString, QStringList> calendars = ByUrl(found);
    QCOMPARE(calendars.size(), size_t(3)); // with the calendar Xandikos makes at its start
    for (const char *name : {"calendar", "events", "notes"}) {
      const auto calendar =
          calendars.find(server.CalendarUrl(QString::fromLatin1(name)).toString());
      QVERIFY2(calendar != calendars.end(), qPrintable(name));
      for (const char *component : {"VEVENT", "VJOURNAL"})
        QVERIFY2(calendar->second.contains(component), qPrintable(calendar->second.join(' ')));
    }
    QCOMPARE(calendars.at(server.CalendarUrl("notes").toString()).front(), QString("Notes"));

    TDavClient lost(Account(server.Url().resolved(QUrl("/nowhere/"))), CalDavProtocol());
    QCOMPARE(ByUrl(lost.Discover(error)), calendars);
    QVERIFY2(!error, qPrintable(error.Message));
  }
};

QTEST_GUILESS_MAIN(TestCalDavDiscovery)
#include "tst_caldav_discovery.moc"
