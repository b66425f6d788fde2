// Benchmark of the sync state file with 10 000 pairs of ~400-byte cards (a tenth of them not
// UTF-8, stored as base64), median of several runs:
//   write   WriteSyncState: the JSON made and written through the checked writer (synced);
//   read    ReadSyncState: the file read, parsed and checked into the pairs;
//   bytes   SyncStateBytes alone, and parse ParseSyncState alone, without the disk, with the
//           part of it that is Qt's JSON parse alone.
// Both file steps should stay well under 100 ms.

#include "bench/bench_support.h"
#include "sync/sync_state.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using kel::TStateRead;
using kel::TSyncPair;
using kel::TSyncState;
using namespace kel::bench;

namespace {

constexpr int kPairs = 10000;
constexpr int kRuns = 7;

TSyncState MakeState() {
  TSyncState state;
  state.SyncToken = "http://sabre.io/ns/sync/12345";
  state.Pairs.reserve(kPairs);
  for (int i = 0; i < kPairs; ++i) {
    TSyncPair pair;
    const QByteArray n = QByteArray::number(i);
    pair.Uid = QStringLiteral("5f0c7a52-1b3d-4e6f-8a9b-%1").arg(i, 12, 10, QLatin1Char('0'));
    pair.Href = QStringLiteral("/remote.php/dav/addressbooks/users/ann/contacts/") + pair.Uid +
                QStringLiteral(".vcf");
    pair.ETag = "W/" + QByteArray::number(qHash(n), 16);
    const QByteArray name = i % 10 == 0 ? "M\xFCller " + n : "Ann Lee " + n; // Latin-1 or UTF-8
    pair.Item =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + pair.Uid.toUtf8() + "\r\nFN:" + name +
        "\r\nN:Lee;Ann;;;\r\nTEL;TYPE=cell:+1 555 010 " + n +
        "\r\nTEL;TYPE=home,voice:+1 555 020 " + n + "\r\nEMAIL:ann" + n +
        "@example.com\r\nADR;TYPE=home:;;" + n +
        " Main Street;Springfield;IL;62701;USA\r\nURL:https://example.com/ann/" + n +
        "\r\nNOTE:Met at the fair\\, long ago\\; asked about the spring catalogue and the order\r\n"
        "PRODID:-//Apple Inc.//iPhone OS 17.1//EN\r\nEND:VCARD\r\n";
    pair.Line = "3*" + name + "*+1 555 020 " + n + "*+1 555 010 " + n + "**" + n +
                " Main Street*Springfield**ann" + n + "@example.com*https://example.com/ann/" + n +
                "*#";
    state.Pairs.push_back(std::move(pair));
  }
  return state;
}

} // namespace

int main() {
  BenchName = "bench_sync_state";
  QTemporaryDir dir;
  if (!dir.isValid())
    Fail("no temporary folder");
  const QString path = dir.filePath(QStringLiteral("Records.txt.sync-0.state"));
  const TSyncState state = MakeState();
  qsizetype cardBytes = 0;
  for (const TSyncPair &pair : state.Pairs)
    cardBytes += pair.Item.size();

  std::vector<double> writes, reads, makes, parses, qtParses;
  QByteArray bytes;
  for (int run = 0; run < kRuns; ++run) {
    writes.push_back(Time([&] { kel::WriteSyncState(path, state); }));
    reads.push_back(Time([&] {
      TSyncState read;
      if (kel::ReadSyncState(path, read) != TStateRead::srRead || read.Pairs.size() != kPairs)
        Fail("the state did not read back");
    }));
    makes.push_back(Time([&] { bytes = kel::SyncStateBytes(state); }));
    parses.push_back(Time([&] {
      TSyncState read;
      if (kel::ParseSyncState(bytes, read) != TStateRead::srRead)
        Fail("the state did not parse");
    }));
    qtParses.push_back(Time([&] {
      if (QJsonDocument::fromJson(bytes).isNull())
        Fail("the state is not JSON");
    }));
  }
  TSyncState check;
  if (kel::ReadSyncState(path, check) != TStateRead::srRead || !(check == state))
    Fail("the state read back differs");
  if (qEnvironmentVariableIsSet("KEEP")) {
    QFile f(qEnvironmentVariable("KEEP"));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  std::printf("%d pairs, cards %.0f bytes on average, file %.1f MB\n", kPairs,
              static_cast<double>(cardBytes) / kPairs, static_cast<double>(bytes.size()) / 1e6);
  std::printf("write  %7.1f ms\n", Median(writes));
  std::printf("read   %7.1f ms\n", Median(reads));
  std::printf("bytes  %7.1f ms (no disk)\n", Median(makes));
  std::printf("parse  %7.1f ms (no disk)\n", Median(parses));
  std::printf("  of which QJsonDocument::fromJson %7.1f ms\n", Median(qtParses));
  return 0;
}
