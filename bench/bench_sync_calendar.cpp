// The calendar case of bench_sync: the notes' CalDAV sync against vdirsyncer's calendar sync, on
// one calendar of the same Radicale holding 5 000 events.
//
// The events are as calendar apps write them, one object each: most at a time in a time zone
// (Europe/Berlin, some America/New_York) with its VTIMEZONE, some in UTC, about a third all-day;
// some with a DESCRIPTION of one to eight lines, a LOCATION, CATEGORIES, a VALARM, an RRULE or
// X- properties. They are written into the server's storage folder while it is stopped, so that
// the server serves the bytes made here (one PUT per event takes Radicale minutes at this size,
// and from a PUT of the whole calendar it builds each object anew from the events it splits
// out), then the server's cache is warmed by one untimed listing and multiget. Then, in turns
// (fresh book, local folder and status each run):
//   first sync    SyncBook into an empty book (the template) with the account's calendar set
//                 (events and journals; its address book empty), against `vdirsyncer sync` of the
//                 calendar into an empty filesystem storage (".ics" files);
//   no change     the same sync once more right after, on each side.
// Once more, untimed, through a proxy that keeps what our sync sends: the requests of a
// no-change sync, which should be one sync-collection REPORT to the calendar.

#include "bench/sync_bench.h"
#include "sync/caldav_protocol.h"
#include "sync/dav_client.h"
#include "sync/sync_leg.h"
#include "tests/support/book_maker.h"
#include "tests/support/radicale.h"
#include "tests/support/recording_proxy.h"

#include <QDate>
#include <QHash>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace kel::bench {
namespace {

using namespace kel::test;

const char *const kBerlin = "BEGIN:VTIMEZONE\r\n"
                            "TZID:Europe/Berlin\r\n"
                            "BEGIN:DAYLIGHT\r\n"
                            "TZOFFSETFROM:+0100\r\n"
                            "TZOFFSETTO:+0200\r\n"
                            "TZNAME:CEST\r\n"
                            "DTSTART:19700329T020000\r\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                            "END:DAYLIGHT\r\n"
                            "BEGIN:STANDARD\r\n"
                            "TZOFFSETFROM:+0200\r\n"
                            "TZOFFSETTO:+0100\r\n"
                            "TZNAME:CET\r\n"
                            "DTSTART:19701025T030000\r\n"
                            "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                            "END:STANDARD\r\n"
                            "END:VTIMEZONE\r\n";

const char *const kNewYork = "BEGIN:VTIMEZONE\r\n"
                             "TZID:America/New_York\r\n"
                             "BEGIN:DAYLIGHT\r\n"
                             "TZOFFSETFROM:-0500\r\n"
                             "TZOFFSETTO:-0400\r\n"
                             "TZNAME:EDT\r\n"
                             "DTSTART:20070311T020000\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                             "END:DAYLIGHT\r\n"
                             "BEGIN:STANDARD\r\n"
                             "TZOFFSETFROM:-0400\r\n"
                             "TZOFFSETTO:-0500\r\n"
                             "TZNAME:EST\r\n"
                             "DTSTART:20071104T020000\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
                             "END:STANDARD\r\n"
                             "END:VTIMEZONE\r\n";

const char *const kWhat[] = {"Meeting with", "Lunch with", "Call",   "Coffee with",
                             "Dinner at",    "Visit",      "Pick up"};
const char *const kAlone[] = {"Dentist",         "Team meeting", "Yoga class",   "Haircut",
                              "Car service",     "Tax return",   "Piano lesson", "Sprint review",
                              "Über-Stammtisch", "Ölwechsel"};

// A content line folded at 75 octets, as RFC 5545 asks (never inside a UTF-8 sequence).
QByteArray Folded(const QByteArray &line) {
  QByteArray out;
  qsizetype at = 0, width = 75;
  while (line.size() - at > width) {
    qsizetype cut = at + width;
    while ((static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
      --cut;
    out += line.mid(at, cut - at) + "\r\n ";
    at = cut;
    width = 74;
  }
  return out + line.mid(at) + "\r\n";
}

QByteArray Stamp(const QDate &day, int minute) {
  return day.toString(u"yyyyMMdd").toLatin1() + 'T' +
         QTime(0, 0).addSecs(minute * 60).toString(u"hhmmss").toLatin1();
}

// Seeded events: the same seed gives the same events.
class TEventMaker {
public:
  explicit TEventMaker(unsigned seed) : random_(seed) {}

  // The object of event number, and its file name.
  QByteArray Event(int number, QString &name) {
    const QByteArray uid =
        QByteArray::number(random_(), 16) + "-" + QByteArray::number(number) + "@phone.example.org";
    name = QString::fromLatin1(uid.left(uid.indexOf('@'))) + QStringLiteral(".ics");
    const QDate day = QDate(2026, 1, 1).addDays(Below(800) - 400);
    const int kind = Below(100); // < 60 Berlin, < 65 New York, < 70 UTC, else all-day
    const int minute = (7 + Below(14)) * 60 + 15 * Below(4);
    QByteArray zone, event = "BEGIN:VEVENT\r\nUID:" + uid + "\r\n";
    event += "DTSTAMP:20251201T101500Z\r\nCREATED:20251130T090000Z\r\n";
    event += "LAST-MODIFIED:20251201T101500Z\r\nSEQUENCE:" + QByteArray::number(Below(3)) + "\r\n";
    event += Folded("SUMMARY:" + Summary());
    if (kind < 65) {
      zone = kind < 60 ? kBerlin : kNewYork;
      const QByteArray tzid = kind < 60 ? "Europe/Berlin" : "America/New_York";
      event += "DTSTART;TZID=" + tzid + ":" + Stamp(day, minute) + "\r\n";
      event += "DTEND;TZID=" + tzid + ":" + Stamp(day, minute + 30 * (1 + Below(4))) + "\r\n";
    } else if (kind < 70) {
      event += "DTSTART:" + Stamp(day, minute) + "Z\r\nDURATION:PT1H\r\n";
    } else {
      event += "DTSTART;VALUE=DATE:" + day.toString(u"yyyyMMdd").toLatin1() + "\r\n";
      event += "DTEND;VALUE=DATE:" + day.addDays(1).toString(u"yyyyMMdd").toLatin1() + "\r\n";
      event += "TRANSP:TRANSPARENT\r\n";
    }
    if (Below(20) == 0)
      event += kind < 70 ? "RRULE:FREQ=WEEKLY;COUNT=10\r\n" : "RRULE:FREQ=YEARLY\r\n";
    if (Below(3) == 0)
      event += Folded("DESCRIPTION:" + Description());
    if (Below(4) == 0)
      event += Folded("LOCATION:" + QByteArray::number(1 + Below(200)) + " " + Pick(kStreets) +
                      "\\, " + Pick(kCities));
    if (Below(10) == 0)
      event += "CATEGORIES:" + QByteArray(Below(2) ? "Work" : "Personal") + "\r\n";
    if (Below(8) == 0)
      event += "X-MOZ-GENERATION:" + QByteArray::number(1 + Below(9)) + "\r\n";
    event += "STATUS:CONFIRMED\r\n";
    if (kind < 70 && Below(6) == 0)
      event += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\n"
               "TRIGGER:-PT15M\r\nX-WR-ALARMUID:" +
               QByteArray::number(random_(), 16) + "\r\nEND:VALARM\r\n";
    event += "END:VEVENT\r\n";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Phone Calendar 4.2//EN\r\n" +
           zone + event + "END:VCALENDAR\r\n";
  }

private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <size_t N> QByteArray Pick(const char *const (&list)[N]) {
    return QByteArray(list[random_() % N]);
  }
  QByteArray Summary() {
    if (Below(2) == 0)
      return Pick(kAlone);
    return Pick(kWhat) + " " + Pick(kFirstNames) + " " + Pick(kSurnames);
  }
  // Lines joined by an escaped line break, some longer than a fold.
  QByteArray Description() {
    QByteArrayList lines;
    const int count = 1 + Below(8);
    for (int l = 0; l < count; ++l) {
      QByteArray line = "Bring the " + Pick(kNoteTopics) + " for " + Pick(kFirstNames);
      for (int w = Below(12); w > 0; --w)
        line += " " + Pick(kNoteWords);
      lines << line;
    }
    return lines.join("\\n");
  }
  std::mt19937 random_;
};

// Makes the calendar (events and journals) and an empty address book, writes the events into
// the calendar's storage while the server is stopped, and warms the server's cache. Prints the
// time of the writing and the warming.
void PutEvents(TRadicale &server, const QString &calendar, const QString &book, int events) {
  if (!server.MakeCalendar(calendar, QStringLiteral("Events"),
                           {QStringLiteral("VEVENT"), QStringLiteral("VJOURNAL")}) ||
      !server.MakeAddressBook(book))
    Fail(qPrintable(server.Error()));
  server.Stop();
  const double writeMs = Time([&] {
    TEventMaker maker(2026u);
    for (int e = 0; e < events; ++e) {
      QString name;
      const QByteArray event = maker.Event(e, name);
      WriteFile(server.StorageFolder(calendar) + name, event);
    }
  });
  if (!server.Start())
    Fail(qPrintable(server.Error()));
  TDavAccount dav;
  dav.Server = server.Url();
  dav.User = QString::fromLatin1(TRadicale::kUser);
  dav.Password = kSyncPassword;
  TDavClient client(dav, CalDavProtocol());
  client.SetIdleTimeout(60 * 60 * 1000); // Radicale reads every new event on the first listing
  TDavError error;
  QStringList hrefs;
  std::size_t fetched = 0;
  const double warmMs = Time([&] {
    QByteArray token;
    for (const TDavItem &item : client.List(server.CalendarUrl(calendar), token, error))
      hrefs << item.Href;
    if (!error)
      fetched = client.Fetch(server.CalendarUrl(calendar), hrefs, error).size();
  });
  if (error || hrefs.size() != events || static_cast<int>(fetched) != events)
    Fail("the server does not list every event");
  std::printf("not in the figures below: the events written into the server's folder %.0f ms, "
              "the warming listing and multiget %.0f ms\n\n",
              writeMs, warmMs);
}

TSyncAccount CalendarAccountAt(const QUrl &server, const QString &calendar, const QString &book) {
  TSyncAccount account = AccountOf(
      server, server.resolved(QUrl(QStringLiteral("/%1/%2/").arg(TRadicale::kUser, book))));
  account.Calendar =
      server.resolved(QUrl(QStringLiteral("/%1/%2/").arg(TRadicale::kUser, calendar)));
  account.CalendarComponents = QStringList{QStringLiteral("VEVENT"), QStringLiteral("VJOURNAL")};
  account.CalendarChosen = true;
  return account;
}

// A first and a no-change sync of a fresh book through a proxy in front of the server; prints
// the requests of the no-change sync and whether the calendar got one sync-collection REPORT.
void CountNoChangeRequests(TRadicale &server, const QString &calendar, const QString &book) {
  test::TRecordingProxy proxy(static_cast<quint16>(server.Url().port()));
  if (!proxy.Listen())
    Fail("the proxy has no port");
  const TSyncAccount account = CalendarAccountAt(proxy.Url(), calendar, book);
  TBook books;
  CheckOk(books.Sync(account), "first sync through the proxy");
  // What the first sync sent, taken away from all: the no-change sync's requests (a kept-alive
  // connection carries both, so an index would not tell them apart).
  QHash<QByteArray, int> before;
  const auto key = [](const test::TRecordedRequest &r) {
    return r.Method + ' ' + r.Path.toUtf8() + ' ' + r.Body;
  };
  for (const test::TRecordedRequest &r : proxy.Requests())
    ++before[key(r)];
  CheckOk(books.Sync(account), "no-change sync through the proxy");
  int toCalendar = 0, syncReports = 0, all = 0;
  std::printf("requests of our no-change sync:");
  for (const test::TRecordedRequest &r : proxy.Requests()) {
    if (before.value(key(r)) > 0) {
      --before[key(r)];
      continue;
    }
    ++all;
    const bool report = r.Method == "REPORT" && r.Body.contains("sync-collection");
    std::printf(" %s %s%s;", r.Method.constData(), qPrintable(r.Path),
                report ? " (sync-collection)" : "");
    if (r.Path == account.Calendar.path()) {
      ++toCalendar;
      syncReports += report ? 1 : 0;
    }
  }
  std::printf("\n%d in all; to the calendar: %d, %s\n", all, toCalendar,
              toCalendar == 1 && syncReports == 1 ? "one sync-collection REPORT (target met)"
                                                  : "NOT one sync-collection REPORT");
}

// The server's own time for the one request a no-change sync of the calendar needs: a
// sync-collection REPORT from the current token (median of three), the floor of our figure.
double ServerFloor(const TSyncAccount &account) {
  TDavClient client(DavAccountOf(account, kSyncPassword), CalDavProtocol());
  TDavError error;
  QByteArray token;
  client.List(account.Calendar, token, error);
  if (error || token.isEmpty())
    Fail("the calendar gives no sync token");
  std::vector<double> times;
  for (int r = 0; r < 3; ++r) {
    std::vector<TDavItem> changed;
    QStringList removed;
    QByteArray after;
    times.push_back(
        Time([&] { client.Changes(account.Calendar, token, changed, removed, after, error); }));
    if (error || !changed.empty() || !removed.empty())
      Fail("the calendar changed while nobody wrote to it");
  }
  return Median(times);
}

} // namespace

void RunCalendarCase(TRadicale &server, const QString &vdirsyncer, int events, int runs) {
  const QString calendar = QStringLiteral("events");
  const QString bookName = QStringLiteral("events-cards");
  std::printf("Sync of %d events with Radicale on 127.0.0.1: ours (SyncBook, notes) against "
              "vdirsyncer (caldav; median of %d runs)\n",
              events, runs);
  PutEvents(server, calendar, bookName, events);
  const TSyncAccount account = CalendarAccountAt(server.Url(), calendar, bookName);
  std::vector<double> oursFirst, oursAgain, theirsFirst, theirsAgain, cpuFirst, cpuAgain;
  RunInterleaved(
      runs, {[&] {
               auto book = std::make_unique<TBook>();
               TSyncResult first, again;
               oursFirst.push_back(TimeWithCpu(cpuFirst, [&] { first = book->Sync(account); }));
               CheckOk(first, "first sync");
               oursAgain.push_back(TimeWithCpu(cpuAgain, [&] { again = book->Sync(account); }));
               CheckOk(again, "no-change sync");
               if (first.Notes.Fetched != events || book->Notes(account) != events) {
                 std::fprintf(stderr, "%s\n", qPrintable(first.Summary()));
                 Fail("the first sync did not file every event");
               }
               const TNoteSyncResult &notes = again.Notes;
               if (notes.Fetched != 0 || notes.Sent != 0 || notes.ChangedHere != 0)
                 Fail("the no-change sync changed something");
             },
             [&] {
               auto local = std::make_unique<QTemporaryDir>();
               if (!local->isValid())
                 Fail("cannot make a temporary folder");
               const QString folder = local->filePath(calendar);
               TVdirsyncer sync(vdirsyncer, account.Calendar, folder, QStringLiteral("caldav"),
                                QStringLiteral(".ics"));
               theirsFirst.push_back(Time([&] { sync.Sync(); }));
               if (CountFiles(folder, QStringLiteral("*.ics")) != events)
                 Fail("vdirsyncer did not write every event");
               theirsAgain.push_back(Time([&] { sync.Sync(); }));
             }});
  PrintHeader();
  PrintRow("first sync, server -> empty", Median(oursFirst), Median(theirsFirst), Median(cpuFirst));
  PrintRow("no-change sync right after", Median(oursAgain), Median(theirsAgain), Median(cpuAgain));
  PrintRuns("per run, ms: ours first", oursFirst);
  PrintRuns(", vdirsyncer first", theirsFirst);
  PrintRuns("\n             ours again", oursAgain);
  PrintRuns(", vdirsyncer again", theirsAgain);
  std::printf("\nRadicale's answer to that sync's one sync-collection REPORT of the calendar "
              "alone: %.0f ms\n",
              ServerFloor(account));
  std::printf("targets: first sync <= 1.00x, no-change sync <= 0.10x\n");
  CountNoChangeRequests(server, calendar, bookName);
}

} // namespace kel::bench
