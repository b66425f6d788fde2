// A first sync against a slow server: one that answers one request at a time, a few seconds
// each (a proxy in front of Radicale), with a limit of silence of three answers. Four multigets
// in flight wait in its queue longer than that; only their own silence may count. And a first
// sync cut off halfway files what it fetched, so that the next one fetches only the rest.

#include "sync/sync_engine.h"
#include "tests/support/sync_fixture.h"
#include "tests/support/throttling_proxy.h"

#include <QFileInfo>
#include <QSet>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

constexpr int kCards = 1000;
constexpr int kAnswerMs = 5000;
constexpr int kLimitMs = 15000;

} // namespace

class TstSlowServer : public QObject, public TSyncFixture {
  Q_OBJECT

  std::unique_ptr<TThrottlingProxy> proxy_;

  // The server with kCards cards behind the proxy, and the book's account through the proxy.
  QList<QByteArray> StartSlow() {
    Start({});
    if (!server_ || !session_)
      return {};
    const QList<QByteArray> names = StoreCards(kCards);
    // Radicale reads new cards into its cache on the first listing and multiget, which on a busy
    // machine can take longer than the limit: done here, straight, so that the proxy's delay is
    // what the client sees.
    if (names.size() != kCards || ServerCards().size() != kCards)
      return {};
    proxy_ = std::make_unique<TThrottlingProxy>(server_->Url(), kAnswerMs);
    if (!proxy_->Listen())
      return {};
    account_.Server = proxy_->Url();
    account_.Collection = proxy_->Url().resolved(QUrl(Collection().path()));
    return names;
  }

  TSyncResult SlowSync(std::function<bool()> cancelled = {}) {
    TSyncCallbacks callbacks;
    callbacks.IdleTimeoutMs = kLimitMs;
    callbacks.Cancelled = std::move(cancelled);
    return Sync(callbacks);
  }

private slots:
  void cleanup() { proxy_.reset(); }

  // Every card arrives, each asked for once.
  void firstSyncCompletes() {
    if (!TRadicale::Installed())
      QSKIP("Radicale is not installed (scripts/test installs it)");
    const QList<QByteArray> names = StartSlow();
    QCOMPARE(names.size(), kCards);
    const TSyncResult result = SlowSync();
    QVERIFY2(result.Ok(), qPrintable(result.Reason()));
    QCOMPARE(result.Fetched, kCards);
    QCOMPARE(EntryNames(BookFile()), names);
    QCOMPARE(proxy_->MultigetHrefs, kCards);
  }

  // Cancelled once the listing and two multigets are answered: the cards fetched are filed, once
  // each, and recorded in the state; the next sync asks only for the others.
  void cutOffFirstSyncGoesOn() {
    if (!TRadicale::Installed())
      QSKIP("Radicale is not installed (scripts/test installs it)");
    const QList<QByteArray> names = StartSlow();
    QCOMPARE(names.size(), kCards);
    const TSyncResult cut = SlowSync([this] { return proxy_->Answered >= 3; });
    QVERIFY2(cut.Error.Failure == TDavFailure::dfCancelled, qPrintable(cut.Reason()));
    QVERIFY2(cut.Fetched > 0 && cut.Fetched < kCards, qPrintable(cut.Reason()));
    const QList<QByteArray> filed = EntryNames(BookFile());
    QCOMPARE(filed.size(), cut.Fetched);
    QCOMPARE(QSet<QByteArray>(filed.begin(), filed.end()).size(), filed.size());
    QVERIFY(QFileInfo::exists(StatePath(BookFile(), account_)));

    proxy_->MultigetHrefs = 0;
    const TSyncResult again = SlowSync();
    QVERIFY2(again.Ok(), qPrintable(again.Reason()));
    QCOMPARE(again.Fetched, kCards - cut.Fetched);
    QCOMPARE(proxy_->MultigetHrefs, kCards - cut.Fetched);
    QCOMPARE(EntryNames(BookFile()), names);

    proxy_->DelayMs = 0;
    proxy_->MultigetHrefs = 0;
    QCOMPARE(SlowSync().Summary(), QStringLiteral("The book and the server already agreed"));
    QCOMPARE(proxy_->MultigetHrefs, 0);
  }
};

QTEST_GUILESS_MAIN(TstSlowServer)
#include "tst_slow_server.moc"
