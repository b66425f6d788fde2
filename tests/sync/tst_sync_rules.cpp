// The sync rules without a server: a table of what the book and the server did to one record
// since the last sync (and what a cut-off sync left), and the changes the plan makes on each
// side.

#include "book/record_line.h"
#include "sync/card_merge.h"
#include "sync/sync_rules.h"

#include <QtTest>

using namespace kel;

namespace {

const QString kFolder = QStringLiteral("/ann/contacts/");
const QString kHref = kFolder + QStringLiteral("ann.vcf");

TRecordFields Ann(const QByteArray &phone = "555 1000", const QByteArray &name = "Ann Lee") {
  return ReadRecordLine("3*" + name + "*" + phone + "******ann@example.com*www.ann.example*#");
}

enum TBookSide { bSame, bChanged, bRenamed, bGone, bNone };
enum TServerSide { sSame, sChanged, sTouched, sGone, sNone };
enum TLeft { lNothing, lSentCreate, lSentUpdate, lSentDelete };

struct TExpected {
  int Remove = 0, File = 0, Creates = 0, Updates = 0, Deletes = 0, KeptTwice = 0, Pairs = 0;
  bool operator==(const TExpected &) const = default;
};

} // namespace

Q_DECLARE_METATYPE(TExpected)

namespace {

char *Shown(const TExpected &e) {
  return qstrdup(QByteArray("remove %1 file %2 creates %3 updates %4 deletes %5 twice %6 pairs %7")
                     .replace("%1", QByteArray::number(e.Remove))
                     .replace("%2", QByteArray::number(e.File))
                     .replace("%3", QByteArray::number(e.Creates))
                     .replace("%4", QByteArray::number(e.Updates))
                     .replace("%5", QByteArray::number(e.Deletes))
                     .replace("%6", QByteArray::number(e.KeptTwice))
                     .replace("%7", QByteArray::number(e.Pairs))
                     .constData());
}

} // namespace

namespace QTest {
template <> char *toString(const TExpected &e) { return Shown(e); }
} // namespace QTest

class TstSyncRules : public QObject {
  Q_OBJECT

private slots:
  void plan_data() {
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("left");
    QTest::addColumn<TExpected>("expected");
    // remove, file, creates, updates, deletes, kept twice, pairs after
    QTest::newRow("nothing changed")
        << +bSame << +sSame << +lNothing << TExpected{0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("server rewrote its text only")
        << +bSame << +sTouched << +lNothing << TExpected{0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("changed in the book")
        << +bChanged << +sSame << +lNothing << TExpected{0, 0, 0, 1, 0, 0, 1};
    QTest::newRow("renamed in the book")
        << +bRenamed << +sSame << +lNothing << TExpected{0, 0, 0, 1, 0, 0, 1};
    QTest::newRow("changed on the server")
        << +bSame << +sChanged << +lNothing << TExpected{1, 1, 0, 0, 0, 0, 1};
    QTest::newRow("changed on both sides")
        << +bChanged << +sChanged << +lNothing << TExpected{0, 1, 1, 0, 0, 1, 2};
    QTest::newRow("deleted in the book")
        << +bGone << +sSame << +lNothing << TExpected{0, 0, 0, 0, 1, 0, 1};
    QTest::newRow("deleted on the server")
        << +bSame << +sGone << +lNothing << TExpected{1, 0, 0, 0, 0, 0, 0};
    QTest::newRow("deleted in the book, changed on the server")
        << +bGone << +sChanged << +lNothing << TExpected{0, 1, 0, 0, 0, 0, 1};
    QTest::newRow("changed in the book, deleted on the server")
        << +bChanged << +sGone << +lNothing << TExpected{0, 0, 1, 0, 0, 0, 1};
    QTest::newRow("deleted on both sides")
        << +bGone << +sGone << +lNothing << TExpected{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("touched on the server, changed in the book")
        << +bChanged << +sTouched << +lNothing << TExpected{0, 0, 0, 1, 0, 0, 1};
    // No state: paired by content, else sent and fetched; never a delete.
    QTest::newRow("no state, same content")
        << +bSame << +sSame << +lNothing << TExpected{0, 0, 0, 0, 0, 0, 1};
    // What a sync cut off after sending left.
    QTest::newRow("sent create never arrived")
        << +bChanged << +sNone << +lSentCreate << TExpected{0, 0, 1, 0, 0, 0, 1};
    QTest::newRow("sent create arrived")
        << +bChanged << +sChanged << +lSentCreate << TExpected{0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("sent update never arrived")
        << +bChanged << +sSame << +lSentUpdate << TExpected{0, 0, 0, 1, 0, 0, 1};
    QTest::newRow("sent update arrived")
        << +bChanged << +sChanged << +lSentUpdate << TExpected{0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("sent delete arrived")
        << +bGone << +sGone << +lSentDelete << TExpected{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("sent delete never arrived")
        << +bGone << +sSame << +lSentDelete << TExpected{0, 0, 0, 0, 1, 0, 1};
  }

  void plan() {
    QFETCH(int, book);
    QFETCH(int, server);
    QFETCH(int, left);
    QFETCH(TExpected, expected);
    const bool noState = QByteArray(QTest::currentDataTag()).startsWith("no state");
    const QByteArray agreedCard = NewCard(Ann(), QStringLiteral("ann"));
    const QByteArray agreedLine = MakeRecordLine(Ann());
    // The book: another record always, and Ann as the row says.
    std::vector<TSyncEntry> entries;
    const auto add = [&entries](const TRecordFields &fields) {
      entries.push_back({static_cast<int>(entries.size()) + 5, MakeRecordLine(fields), fields});
    };
    add(ReadRecordLine("3*Kim Key*1*2*3*4*5*6*7*8*#"));
    const TRecordFields changedHere = Ann("555 2000");
    if (book == bSame)
      add(Ann());
    else if (book == bChanged)
      add(changedHere);
    else if (book == bRenamed)
      add(Ann("555 1000", "Ann Lee-Smith"));

    TServerCards cards;
    cards.insert(kFolder + QStringLiteral("kim.vcf"),
                 {"\"k\"", NewCard(entries[0].Fields, QStringLiteral("kim")), true});
    if (server == sSame)
      cards.insert(kHref, {"\"e1\"", agreedCard, true});
    else if (server == sTouched)
      cards.insert(kHref, {"\"e2\"",
                           QByteArray(agreedCard).replace("VERSION:4.0", "VERSION:4.0\r\nPRODID:x"),
                           true});
    else if (server == sChanged && (left == lSentCreate || left == lSentUpdate))
      cards.insert(kHref, {"\"e2\"", NewCard(changedHere, QStringLiteral("ann")), true});
    else if (server == sChanged)
      cards.insert(kHref, {"\"e2\"", NewCard(Ann("555 3000"), QStringLiteral("ann")), true});

    TSyncState state;
    if (!noState) {
      state.Pairs.push_back({kFolder + QStringLiteral("kim.vcf"),
                             "\"k\"",
                             QStringLiteral("kim"),
                             cards[kFolder + QStringLiteral("kim.vcf")].Text,
                             entries[0].Line,
                             {},
                             {},
                             false});
      TSyncPair ann{kHref, "\"e1\"", QStringLiteral("ann"), agreedCard, agreedLine, {}, {}, false};
      if (left == lSentCreate) {
        ann.ETag.clear();
        ann.Card.clear();
        ann.Line.clear();
      }
      if (left == lSentCreate || left == lSentUpdate) {
        ann.SentCard = NewCard(changedHere, QStringLiteral("ann"));
        ann.SentLine = MakeRecordLine(changedHere);
      }
      ann.SentDelete = left == lSentDelete;
      state.Pairs.push_back(ann);
    }
    // A card the server already had, fetched only when it is needed.
    const QStringList wanted = CardsToFetch(state, cards);
    for (auto it = cards.begin(); it != cards.end(); ++it)
      it->Fetched = wanted.contains(it.key());

    const TSyncPlan plan = PlanSync(entries, state, cards, kFolder);
    TExpected got;
    got.Remove = static_cast<int>(plan.Remove.size());
    got.File = static_cast<int>(plan.File.size());
    for (const TServerChange &change : plan.Server) {
      (change.Kind == TServerChangeKind::sckCreate   ? got.Creates
       : change.Kind == TServerChangeKind::sckUpdate ? got.Updates
                                                     : got.Deletes)++;
    }
    got.KeptTwice = plan.KeptTwice;
    got.Pairs = static_cast<int>(plan.State.Pairs.size()) - 1; // less Kim's
    QCOMPARE(got, expected);
    QVERIFY(plan.Unreadable.isEmpty());

    // Kim, unchanged on both sides, is never touched.
    QVERIFY(std::none_of(plan.Remove.begin(), plan.Remove.end(), [](int i) { return i == 5; }));
    for (const TServerChange &change : plan.Server) {
      QVERIFY(!change.Href.endsWith(QStringLiteral("kim.vcf")));
      // Every change to a known card is conditional on its ETag; a new card on none existing.
      QCOMPARE(change.IfMatch.isEmpty(), change.Kind == TServerChangeKind::sckCreate);
      if (change.Kind != TServerChangeKind::sckDelete) {
        QVERIFY(change.Href.startsWith(kFolder));
        QVERIFY(change.Href.endsWith(QStringLiteral(".vcf")));
        QCOMPARE(FieldsOfCard(change.Card).has_value(), true);
      }
    }
    // A create sent again goes to the href it was sent to, so that it cannot double.
    if (left == lSentCreate && expected.Creates == 1)
      QCOMPARE(plan.Server.front().Href, kHref);
    // An update keeps what the book does not hold: its UID and the web page as agreed.
    for (const TServerChange &change : plan.Server) {
      if (change.Kind == TServerChangeKind::sckUpdate)
        QVERIFY(change.Card.contains("UID:ann"));
    }
  }

  // The state after the server confirms the changes; the next plan over the same sides is
  // empty.
  void confirmedChangesAgree() {
    std::vector<TSyncEntry> entries;
    for (const QByteArray &name : {QByteArray("Ann Lee"), QByteArray("Bob Bo")}) {
      const TRecordFields fields = Ann("555", name);
      entries.push_back({static_cast<int>(entries.size()), MakeRecordLine(fields), fields});
    }
    TServerCards cards;
    cards.insert(kFolder + QStringLiteral("zed.vcf"),
                 {"\"z\"", NewCard(Ann("1", "Zed"), QStringLiteral("zed")), true});
    TSyncPlan plan = PlanSync(entries, TSyncState(), cards, kFolder);
    QCOMPARE(plan.Sent, 2);
    QCOMPARE(plan.Fetched, 1);
    QCOMPARE(plan.File.size(), size_t(1));
    TSyncState state = plan.State;
    for (const TServerChange &change : plan.Server) {
      ConfirmChange(state, change, "\"new\"");
      cards.insert(change.Href, {"\"new\"", change.Card, false});
    }
    DropDeleted(state);
    entries.push_back({9, MakeRecordLine(plan.File.front()), plan.File.front()});
    QCOMPARE(CardsToFetch(state, cards), QStringList());
    const TSyncPlan again = PlanSync(entries, state, cards, kFolder);
    QVERIFY(!again.BookChanges());
    QVERIFY(again.Server.empty());
    QCOMPARE(again.State, state);
  }
};

QTEST_GUILESS_MAIN(TstSyncRules)
#include "tst_sync_rules.moc"
