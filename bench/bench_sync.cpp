// Benchmark of the CardDAV sync against vdirsyncer, side by side in one run, with one Radicale
// (started on a free port in a temporary folder) holding the same 10 000 cards for both.
//
// The cards are vCard 3.0 and 4.0 as phones and other clients write them: a name, one to three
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
// Printed: each time in ms (median of the runs), the ratio ours / vdirsyncer, the CPU time our
// process spent in it (the rest is waiting for the server), vdirsyncer's own
// start-up time (`vdirsyncer --version`) for scale, and this process's peak memory in KiB.
// Options: --cards N (default 10 000), --runs N (default 3), --upload N (default 1 000),
// --no-upload.

#include "bench/bench_support.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"
#include "sync/card_merge.h"
#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "tests/support/book_maker.h"
#include "tests/support/radicale.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

using namespace kel;
using namespace kel::bench;
using namespace kel::test;

namespace {

const QString kPassword = QString::fromLatin1(TRadicale::kPassword);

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

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    Fail("cannot write a file");
}

int CountFiles(const QString &dir, const QString &pattern) {
  return static_cast<int>(QDir(dir).entryList({pattern}, QDir::Files).size());
}

// Runs a program to its end; fails the bench unless it ends with 0.
void RunProgram(const QString &program, const QStringList &args) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, args);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    std::fprintf(stderr, "%s %s:\n%s\n", qPrintable(program), qPrintable(args.join(' ')),
                 process.readAll().constData());
    Fail("a program failed");
  }
}

// A vdirsyncer set-up in its own folder: the config, the status folder, the local storage.
class TVdirsyncer {
public:
  TVdirsyncer(const QString &program, const QUrl &collection, const QString &local)
      : program_(program) {
    if (!dir_.isValid())
      Fail("cannot make a temporary folder");
    config_ = dir_.filePath(QStringLiteral("config"));
    QDir().mkpath(local);
    const QByteArray text =
        QStringLiteral("[general]\n"
                       "status_path = \"%1\"\n\n"
                       "[pair bench]\n"
                       "a = \"bench_local\"\n"
                       "b = \"bench_remote\"\n"
                       "collections = null\n"
                       "conflict_resolution = \"b wins\"\n\n"
                       "[storage bench_local]\n"
                       "type = \"filesystem\"\n"
                       "path = \"%2\"\n"
                       "fileext = \".vcf\"\n\n"
                       "[storage bench_remote]\n"
                       "type = \"carddav\"\n"
                       "url = \"%3\"\n"
                       "username = \"%4\"\n"
                       "password = \"%5\"\n")
            .arg(dir_.filePath(QStringLiteral("status")), local, collection.toString(),
                 QString::fromLatin1(TRadicale::kUser), kPassword)
            .toUtf8();
    WriteFile(config_, text);
    RunProgram(program_, {QStringLiteral("-c"), config_, QStringLiteral("discover")});
  }
  void Sync() { RunProgram(program_, {QStringLiteral("-c"), config_, QStringLiteral("sync")}); }

private:
  QString program_;
  QTemporaryDir dir_;
  QString config_;
};

// A book session over a fresh folder whose book is the template (no entries), or a copy of
// from.
class TBook {
public:
  explicit TBook(const QString &from = {}) {
    if (!dir_.isValid())
      Fail("cannot make a temporary folder");
    session_.ResetBookPath(dir_.path() + QLatin1Char('/'));
    session_.RecordKind = kAddressKind;
    if (from.isEmpty()) {
      TRecordBook book;
      book.AppendTemplate();
      WriteFile(session_.BookPath, Serialize(book.Lines()));
    } else if (!QFile::copy(from, session_.BookPath)) {
      Fail("cannot copy the book");
    }
    QFile::setPermissions(session_.BookPath, QFile::ReadOwner | QFile::WriteOwner);
  }
  TSyncResult Sync(const TSyncAccount &account) {
    return SyncBook(session_, account, kPassword, {});
  }
  const QString &Path() const { return session_.BookPath; }
  int Entries() {
    TRecordBook book;
    book.LoadBook(session_.BookPath);
    return static_cast<int>(AddressEntries(book).size());
  }

private:
  QTemporaryDir dir_;
  TBookSession session_;
};

TSyncAccount AccountOf(const TRadicale &server, const QUrl &collection) {
  TSyncAccount account;
  account.Server = server.Url();
  account.User = QString::fromLatin1(TRadicale::kUser);
  account.Collection = collection;
  return account;
}

void CheckOk(const TSyncResult &result, const char *what) {
  if (!result.Ok()) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(result.Reason()));
    Fail("a sync failed");
  }
}

// This process's CPU time so far in ms (its children, the servers and vdirsyncer, left out).
double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Times run as Time does, and adds the CPU time this process spent in it to cpu.
template <class F> double TimeWithCpu(std::vector<double> &cpu, F &&run) {
  const double before = CpuMs();
  const double ms = Time(run);
  cpu.push_back(CpuMs() - before);
  return ms;
}

void PrintRow(const char *what, double ours, double theirs, double cpu) {
  std::printf("%-28s %10.0f %12.0f %8.2fx %10.0f\n", what, ours, theirs, ours / theirs, cpu);
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_sync";
  QCoreApplication app(argc, argv);
  int cards = 10000;
  int runs = 3;
  bool upload = true;
  int uploadCards = 1000;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--cards") && i + 1 < args.size())
      cards = args[++i].toInt();
    else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
      runs = args[++i].toInt();
    else if (args[i] == QLatin1String("--upload") && i + 1 < args.size())
      uploadCards = args[++i].toInt();
    else if (args[i] == QLatin1String("--no-upload"))
      upload = false;
    else
      Fail("usage: bench_sync [--cards N] [--runs N] [--upload N] [--no-upload]");
  }
  if (cards < 1 || runs < 1 || uploadCards < 1)
    Fail("--cards, --runs and --upload take a number above 0");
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
  const QUrl collection = server.AddressBookUrl(QStringLiteral("contacts"));

  // The cards, put before any timing.
  TDavAccount dav;
  dav.Server = server.Url();
  dav.User = QString::fromLatin1(TRadicale::kUser);
  dav.Password = kPassword;
  double putMs = 0, warmMs = 0;
  {
    TCardMaker maker(2024u);
    QByteArray book;
    for (int c = 0; c < cards; ++c)
      book += maker.Card(c);
    TDavClient client(dav, CardDavProtocol());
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
  }
  std::printf("Sync of %d cards with Radicale on 127.0.0.1: ours (SyncBook) against vdirsyncer "
              "(median of %d runs)\n",
              cards, runs);
  std::printf("not in the figures below: the cards put in one PUT %.0f ms, the warming listing "
              "and multiget %.0f ms\n\n",
              putMs, warmMs);
  // The peak from here on: the sync, not the making of the cards.
  std::ofstream("/proc/self/clear_refs") << "5";

  const TSyncAccount account = AccountOf(server, collection);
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

  double oursUp = 0, theirsUp = 0;
  if (upload) {
    if (!server.MakeAddressBook(QStringLiteral("up-ours")) ||
        !server.MakeAddressBook(QStringLiteral("up-theirs")))
      Fail("cannot make the address books to upload to");
    const QUrl oursTo = server.AddressBookUrl(QStringLiteral("up-ours"));
    const QUrl theirsTo = server.AddressBookUrl(QStringLiteral("up-theirs"));
    // The same first cards on both sides: filed in a book, and as .vcf files.
    TBook book;
    QTemporaryDir local;
    const QString folder = local.filePath(QStringLiteral("up"));
    QDir().mkpath(folder);
    {
      TCardMaker maker(2024u);
      QList<TRecordFields> entries;
      for (int c = 0; c < uploadCards; ++c) {
        const QByteArray card = maker.Card(c);
        entries.append(FieldsOfCard(card).value());
        WriteFile(folder + QStringLiteral("/card-%1.vcf").arg(c), card);
      }
      TRecordBook records;
      records.LoadBook(book.Path());
      QStringList skipped;
      FileAddressEntries(records, entries, skipped);
      records.SaveBook(book.Path());
      if (book.Entries() != uploadCards)
        Fail("cannot make the book to upload");
    }
    TSyncResult sent;
    oursUp = TimeWithCpu(cpuUp, [&] { sent = book.Sync(AccountOf(server, oursTo)); });
    CheckOk(sent, "upload");
    if (sent.Sent != uploadCards)
      Fail("the upload did not send every record");
    TVdirsyncer sync(vdirsyncer, theirsTo, folder);
    theirsUp = Time([&] { sync.Sync(); });
    TDavClient client(dav, CardDavProtocol());
    TDavError error;
    QByteArray token;
    if (static_cast<int>(client.List(theirsTo, token, error).size()) != uploadCards || error)
      Fail("vdirsyncer did not upload every card");
  }

  std::printf("%-28s %10s %12s %9s %10s\n", "ms", "ours", "vdirsyncer", "ratio", "our CPU");
  PrintRow("first sync, server -> empty", Median(oursFirst), Median(theirsFirst), Median(cpuFirst));
  PrintRow("no-change sync right after", Median(oursAgain), Median(theirsAgain), Median(cpuAgain));
  if (upload)
    PrintRow(qPrintable(QStringLiteral("upload %1 to an empty one").arg(uploadCards)), oursUp,
             theirsUp, cpuUp.front());
  const auto printRuns = [](const char *label, const auto &runs) {
    std::printf("%s", label);
    for (double ms : runs)
      std::printf(" %.0f", ms);
  };
  printRuns("\nper run, ms: ours first", oursFirst);
  printRuns(", vdirsyncer first", theirsFirst);
  printRuns("\n             ours again", oursAgain);
  printRuns(", vdirsyncer again", theirsAgain);
  std::printf("\nvdirsyncer's start alone (--version): %.0f ms, in each of its figures\n",
              Median(starts));
  std::printf("our peak memory during the syncs (whole process, KiB): ");
  PrintPeakKiB();
  server.Stop();
  return 0;
}
