// Benchmark of the CardDAV and CalDAV sync against vdirsyncer, side by side in one run, with one
// Radicale (started on a free port in a temporary folder) holding the same items for both.
//
// Cards: 10 000 vCard 3.0 and 4.0 as phones and other clients write them: a name, one to three
// phones, an e-mail, an address, some with a note or an organisation; put on the server before
// any timing in one PUT of the whole address book (TDavClient::Put to the collection's URL,
// which Radicale takes as the collection's new content): Radicale scans its whole cache and
// history folders on every single PUT, so 10 000 PUTs one by one would take over an hour. The
// server's item cache is then warmed by one untimed listing and multiget. Then, in turns
// (fresh book, fresh local folder and status each run):
//   first sync    SyncBook into an empty book (the template) against `vdirsyncer sync` into
//                 an empty filesystem storage (".vcf" files), its `discover` done beforehand;
//   no change     the same sync once more right after, on each side;
//   upload        (once; --no-upload skips it) a book of the first 1 000 entries (--upload N)
//                 synced to an empty collection, against vdirsyncer uploading the same
//                 cards' .vcf files to another: fewer, because here Radicale's time per PUT
//                 grows with the collection (about 0.1 ms per card already in it), which both
//                 sides pay alike.
// Events: the calendar case of bench_sync_calendar.cpp (5 000 events, first and no-change sync).
// Printed: each time in ms (median of the runs), the ratio ours / vdirsyncer, the CPU time our
// process spent in it (the rest is waiting for the server), vdirsyncer's own
// start-up time (`vdirsyncer --version`) for scale, and this process's peak memory in KiB.
// Options: --cards N (default 10 000), --events N (default 5 000), --runs N (default 3),
// --upload N (default 1 000), --no-upload, --no-cards, --no-calendar.

#include "bench/sync_bench.h"
#include "exchange/contact_fields.h"
#include "sync/card_fields.h"
#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "tests/support/book_maker.h"
#include "tests/support/radicale.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace kel;
using namespace kel::bench;
using namespace kel::test;

namespace {

// Seeded cards: the same seed gives the same cards.
class TCardMaker {
public:
  explicit TCardMaker(unsigned seed) : random_(seed) {}

  QByteArray Card(int number) {
    const QByteArray given = Pick(kFirstNames);
    const QByteArray family = Pick(kSurnames);
    const QByteArray uid = "bench-" + QByteArray::number(number) + "-" +
                           QByteArray::number(random_(), 16) + "@example.org";
    const bool four = Below(2) == 0;
    QByteArray card = "BEGIN:VCARD\r\nVERSION:" + QByteArray(four ? "4.0" : "3.0") + "\r\n";
    card += "UID:" + uid + "\r\n";
    card += "FN:" + given + " " + family + "\r\n";
    card += "N:" + family + ";" + given + ";;;\r\n";
    const char *const types[] = {"CELL", "HOME", "WORK"};
    const int phones = 1 + Below(3);
    for (int p = 0; p < phones; ++p) {
      card += four ? "TEL;TYPE=" + QByteArray(types[p]).toLower() + ";VALUE=uri:tel:" + Phone()
                   : "TEL;TYPE=" + QByteArray(types[p]) + ",VOICE:" + Phone();
      card += "\r\n";
    }
    card += "EMAIL;TYPE=" + QByteArray(four ? "home" : "INTERNET,HOME") + ":" + given.toLower() +
            "." + family.toLower() + QByteArray::number(number) + "@mail.example.org\r\n";
    card += "ADR;TYPE=" + QByteArray(four ? "home" : "HOME") + ":;;" +
            QByteArray::number(Below(200) + 1) + " " + Pick(kStreets) + ";" + Pick(kCities) + ";;" +
            QByteArray::number(10000 + Below(89999)) + ";\r\n";
    if (Below(3) == 0)
      card += "ORG:" + Pick(kSurnames) + " & Sons\r\n";
    if (Below(4) == 0)
      card += "NOTE:met at the " + Pick(kNoteTopics) + "\r\n";
    card += "END:VCARD\r\n";
    return card;
  }

private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <size_t N> QByteArray Pick(const char *const (&list)[N]) {
    return QByteArray(list[random_() % N]);
  }
  QByteArray Phone() {
    return "+1-555-" + QByteArray::number(100 + Below(900)) + "-" +
           QByteArray::number(1000 + Below(9000));
  }
  std::mt19937 random_;
};

TDavAccount DavAccount(const TRadicale &server) {
  TDavAccount dav;
  dav.Server = server.Url();
  dav.User = QString::fromLatin1(TRadicale::kUser);
  dav.Password = kSyncPassword;
  return dav;
}

// Puts the cards in one PUT and warms the server's cache; prints the time of both.
void PutCards(const TRadicale &server, const QUrl &collection, int cards) {
  double putMs = 0, warmMs = 0;
  TCardMaker maker(2024u);
  QByteArray book;
  for (int c = 0; c < cards; ++c)
    book += maker.Card(c);
  TDavClient client(DavAccount(server), CardDavProtocol());
  client.SetIdleTimeout(60 * 60 * 1000); // Radicale answers the whole book's PUT at its end
  TDavError error;
  putMs = Time([&] { client.Put(collection.path(), book, {}, error); });
  if (error) {
    std::fprintf(stderr, "%s\n", qPrintable(error.Message));
    Fail("the server refused the address book");
  }
  QStringList hrefs;
  warmMs = Time([&] {
    QByteArray token;
    for (const TDavItem &item : client.List(collection, token, error))
      hrefs << item.Href;
    if (!error)
      client.Fetch(collection, hrefs, error);
  });
  if (error || hrefs.size() != cards)
    Fail("the server does not list every card");
  std::printf("not in the figures below: the cards put in one PUT %.0f ms, the warming listing "
              "and multiget %.0f ms\n\n",
              putMs, warmMs);
}

// The upload: the first cards filed in a book and synced to an empty address book, against
// vdirsyncer sending the same cards' .vcf files to another. Returns our time and vdirsyncer's.
std::pair<double, double> Upload(TRadicale &server, const QString &vdirsyncer, int cards,
                                 std::vector<double> &cpu) {
  if (!server.MakeAddressBook(QStringLiteral("up-ours")) ||
      !server.MakeAddressBook(QStringLiteral("up-theirs")))
    Fail("cannot make the address books to upload to");
  const QUrl oursTo = server.AddressBookUrl(QStringLiteral("up-ours"));
  const QUrl theirsTo = server.AddressBookUrl(QStringLiteral("up-theirs"));
  TBook book;
  QTemporaryDir local;
  const QString folder = local.filePath(QStringLiteral("up"));
  QDir().mkpath(folder);
  {
    TCardMaker maker(2024u);
    QList<TRecordFields> entries;
    for (int c = 0; c < cards; ++c) {
      const QByteArray card = maker.Card(c);
      entries.append(FieldsOfCard(card).value());
      WriteFile(folder + QStringLiteral("/card-%1.vcf").arg(c), card);
    }
    TRecordBook records;
    records.LoadBook(book.Path());
    QStringList skipped;
    FileAddressEntries(records, entries, skipped);
    records.SaveBook(book.Path());
    if (book.Entries() != cards)
      Fail("cannot make the book to upload");
  }
  TSyncResult sent;
  const double ours = TimeWithCpu(cpu, [&] { sent = book.Sync(AccountOf(server.Url(), oursTo)); });
  CheckOk(sent, "upload");
  if (sent.Sent != cards)
    Fail("the upload did not send every record");
  TVdirsyncer sync(vdirsyncer, theirsTo, folder);
  const double theirs = Time([&] { sync.Sync(); });
  TDavClient client(DavAccount(server), CardDavProtocol());
  TDavError error;
  QByteArray token;
  if (static_cast<int>(client.List(theirsTo, token, error).size()) != cards || error)
    Fail("vdirsyncer did not upload every card");
  return {ours, theirs};
}

void RunCardCase(TRadicale &server, const QString &vdirsyncer, int cards, int runs,
                 int uploadCards) {
  const QUrl collection = server.AddressBookUrl(QStringLiteral("contacts"));
  std::printf("Sync of %d cards with Radicale on 127.0.0.1: ours (SyncBook) against vdirsyncer "
              "(median of %d runs)\n",
              cards, runs);
  PutCards(server, collection, cards);
  // The peak from here on: the sync, not the making of the cards.
  std::ofstream("/proc/self/clear_refs") << "5";

  const TSyncAccount account = AccountOf(server.Url(), collection);
  std::vector<double> oursFirst, oursAgain, theirsFirst, theirsAgain;
  std::vector<double> cpuFirst, cpuAgain, cpuUp; // our own CPU time in each
  RunInterleaved(
      runs, {[&] {
               auto book = std::make_unique<TBook>();
               TSyncResult first, again;
               oursFirst.push_back(TimeWithCpu(cpuFirst, [&] { first = book->Sync(account); }));
               CheckOk(first, "first sync");
               oursAgain.push_back(TimeWithCpu(cpuAgain, [&] { again = book->Sync(account); }));
               CheckOk(again, "no-change sync");
               if (first.Fetched != cards || book->Entries() != cards)
                 Fail("the first sync did not file every card");
               if (again.Fetched != 0 || again.Sent != 0 || again.ChangedHere != 0)
                 Fail("the no-change sync changed something");
             },
             [&] {
               auto local = std::make_unique<QTemporaryDir>();
               if (!local->isValid())
                 Fail("cannot make a temporary folder");
               const QString folder = local->filePath(QStringLiteral("contacts"));
               TVdirsyncer sync(vdirsyncer, collection, folder);
               theirsFirst.push_back(Time([&] { sync.Sync(); }));
               if (CountFiles(folder, QStringLiteral("*.vcf")) != cards)
                 Fail("vdirsyncer did not write every card");
               theirsAgain.push_back(Time([&] { sync.Sync(); }));
             }});

  // Python's and vdirsyncer's start, part of each of its figures.
  std::vector<double> starts;
  for (int r = 0; r < 3; ++r)
    starts.push_back(Time([&] { RunProgram(vdirsyncer, {QStringLiteral("--version")}); }));
  const auto [oursUp, theirsUp] = uploadCards > 0 ? Upload(server, vdirsyncer, uploadCards, cpuUp)
                                                  : std::pair<double, double>(0, 0);

  PrintHeader();
  PrintRow("first sync, server -> empty", Median(oursFirst), Median(theirsFirst), Median(cpuFirst));
  PrintRow("no-change sync right after", Median(oursAgain), Median(theirsAgain), Median(cpuAgain));
  if (uploadCards > 0)
    PrintRow(qPrintable(QStringLiteral("upload %1 to an empty one").arg(uploadCards)), oursUp,
             theirsUp, cpuUp.front());
  PrintRuns("\nper run, ms: ours first", oursFirst);
  PrintRuns(", vdirsyncer first", theirsFirst);
  PrintRuns("\n             ours again", oursAgain);
  PrintRuns(", vdirsyncer again", theirsAgain);
  std::printf("\nvdirsyncer's start alone (--version): %.0f ms, in each of its figures\n",
              Median(starts));
  std::printf("our peak memory during the syncs (whole process, KiB): ");
  PrintPeakKiB();
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_sync";
  QCoreApplication app(argc, argv);
  int cards = 10000, events = 5000, runs = 3, uploadCards = 1000;
  bool cardCase = true, calendarCase = true;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--cards") && i + 1 < args.size())
      cards = args[++i].toInt();
    else if (args[i] == QLatin1String("--events") && i + 1 < args.size())
      events = args[++i].toInt();
    else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
      runs = args[++i].toInt();
    else if (args[i] == QLatin1String("--upload") && i + 1 < args.size())
      uploadCards = args[++i].toInt();
    else if (args[i] == QLatin1String("--no-upload"))
      uploadCards = 0;
    else if (args[i] == QLatin1String("--no-cards"))
      cardCase = false;
    else if (args[i] == QLatin1String("--no-calendar"))
      calendarCase = false;
    else
      Fail("usage: bench_sync [--cards N] [--events N] [--runs N] [--upload N] [--no-upload] "
           "[--no-cards] [--no-calendar]");
  }
  if (cards < 1 || events < 1 || runs < 1 || uploadCards < 0)
    Fail("--cards, --events, --runs and --upload take a number above 0");
  uploadCards = std::min(uploadCards, cards);
  if (!TRadicale::Installed())
    Fail("Radicale is not installed (scripts/bench installs it)");
  const QString vdirsyncer = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
  if (vdirsyncer.isEmpty())
    Fail("vdirsyncer is not installed (scripts/bench installs it)");

  static TRadicale server;
  // Fail() ends the process with std::exit: the server goes with it.
  std::atexit([] { server.Stop(); });
  if (!server.Start()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    Fail("Radicale did not start");
  }
  if (cardCase)
    RunCardCase(server, vdirsyncer, cards, runs, uploadCards);
  if (cardCase && calendarCase)
    std::printf("\n");
  if (calendarCase)
    RunCalendarCase(server, vdirsyncer, events, runs);
  server.Stop();
  return 0;
}
