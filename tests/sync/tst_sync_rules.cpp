// The sync rules without a server: a table of what the book and the server did to one record
// since the last sync (and what a cut-off sync left), and the changes the plan makes on each
// side; and the rules with an item kind other than cards.

#include "book/record_line.h"
#include "sync/card_kind.h"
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

// An item kind of the test's own, to show the rules take items only through the kind: an item
// is its UID line, its record line and any lines after them, which a merge keeps.
class TLineKind final : public TItemKind {
public:
  TRecordFields Filed(const TRecordFields &fields) const override { return fields; }
  std::optional<TRecordFields> FieldsOf(const QByteArray &item, QString *why) const override {
    const QList<QByteArray> lines = item.split('\n');
    if (lines.size() < 2 || !lines[1].startsWith("3*")) {
      if (why)
        *why = QStringLiteral("no record line");
      return std::nullopt;
    }
    return ReadRecordLine(lines[1]);
  }
  QString UidOf(const QByteArray &item) const override {
    return QString::fromUtf8(item.left(item.indexOf('\n')));
  }
  QByteArray NewItem(const TRecordFields &fields, const QString &uid) const override {
    return uid.toUtf8() + '\n' + MakeRecordLine(fields);
  }
  QByteArray Merge(const QByteArray &agreed, const TRecordFields &fields) const override {
    QList<QByteArray> lines = agreed.split('\n');
    lines[1] = MakeRecordLine(fields);
    return lines.join('\n');
  }
  QString HrefName(const QString &uid) const override { return uid + QStringLiteral(".item"); }
  bool SameEntry(const TRecordFields &a, const TRecordFields &b) const override { return a == b; }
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

    TServerItems cards;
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
        ann.Item.clear();
        ann.Line.clear();
      }
      if (left == lSentCreate || left == lSentUpdate) {
        ann.SentItem = NewCard(changedHere, QStringLiteral("ann"));
        ann.SentLine = MakeRecordLine(changedHere);
      }
      ann.SentDelete = left == lSentDelete;
      state.Pairs.push_back(ann);
    }
    // A card the server already had, fetched only when it is needed.
    const QStringList wanted = ItemsToFetch(state, cards);
    for (auto it = cards.begin(); it != cards.end(); ++it)
      it->Fetched = wanted.contains(it.key());

    const TSyncPlan plan = PlanSync(CardKind(), entries, state, cards, kFolder);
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
        QCOMPARE(FieldsOfCard(change.Item).has_value(), true);
      }
    }
    // A create sent again goes to the href it was sent to, so that it cannot double.
    if (left == lSentCreate && expected.Creates == 1)
      QCOMPARE(plan.Server.front().Href, kHref);
    // An update keeps what the book does not hold: its UID and the web page as agreed.
    for (const TServerChange &change : plan.Server) {
      if (change.Kind == TServerChangeKind::sckUpdate)
        QVERIFY(change.Item.contains("UID:ann"));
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
    TServerItems cards;
    cards.insert(kFolder + QStringLiteral("zed.vcf"),
                 {"\"z\"", NewCard(Ann("1", "Zed"), QStringLiteral("zed")), true});
    TSyncPlan plan = PlanSync(CardKind(), entries, TSyncState(), cards, kFolder);
    QCOMPARE(plan.Sent, 2);
    QCOMPARE(plan.Fetched, 1);
    QCOMPARE(plan.File.size(), size_t(1));
    TSyncState state = plan.State;
    for (const TServerChange &change : plan.Server) {
      ConfirmChange(state, change, "\"new\"");
      cards.insert(change.Href, {"\"new\"", change.Item, false});
    }
    DropDeleted(state);
    entries.push_back({9, MakeRecordLine(plan.File.front()), plan.File.front()});
    QCOMPARE(ItemsToFetch(state, cards), QStringList());
    const TSyncPlan again = PlanSync(CardKind(), entries, state, cards, kFolder);
    QVERIFY(!again.BookChanges());
    QVERIFY(again.Server.empty());
    QCOMPARE(again.State, state);
  }

  // Another kind of item through the same rules: a first sync both ways, then a change in the
  // book merged into the agreed item by the kind, what the item holds beyond the record kept.
  void anotherItemKind() {
    const TLineKind kind;
    std::vector<TSyncEntry> entries;
    const auto add = [&entries](const QByteArray &line) {
      entries.push_back({static_cast<int>(entries.size()), line, ReadRecordLine(line)});
    };
    add("3*Ann Lee*1********#");
    TServerItems items;
    const QString zed = kFolder + QStringLiteral("zed.item");
    items.insert(zed, {"\"z\"", "zed-1\n3*Zed*2********#\nkept beyond the record", true});
    items.insert(kFolder + QStringLiteral("bad.item"), {"\"b\"", "no record here", true});
    TSyncPlan plan = PlanSync(kind, entries, TSyncState(), items, kFolder);
    QCOMPARE(plan.Sent, 1);
    QCOMPARE(plan.Fetched, 1);
    QCOMPARE(plan.Unreadable, QStringList{kFolder + QStringLiteral("bad.item: no record line")});
    QCOMPARE(plan.Server.size(), size_t(1));
    const TServerChange sent = plan.Server.front();
    QVERIFY(sent.Href.startsWith(kFolder) && sent.Href.endsWith(QStringLiteral(".item")));
    QCOMPARE(sent.Item.split('\n').value(1), QByteArray("3*Ann Lee*1********#"));
    QCOMPARE(kind.UidOf(sent.Item) + QStringLiteral(".item"), sent.Href.mid(kFolder.size()));
    TSyncState state = plan.State;
    ConfirmChange(state, sent, "\"a\"");
    items.insert(sent.Href, {"\"a\"", sent.Item, false});
    const TSyncPair *zedPair = nullptr;
    for (const TSyncPair &pair : state.Pairs)
      zedPair = pair.Href == zed ? &pair : zedPair;
    QVERIFY(zedPair && zedPair->Uid == QStringLiteral("zed-1"));

    add(MakeRecordLine(plan.File.front()));
    entries.back().Line.replace("*2*", "*3*");
    entries.back().Fields = ReadRecordLine(entries.back().Line);
    for (auto it = items.begin(); it != items.end(); ++it)
      it->Fetched = false;
    QCOMPARE(ItemsToFetch(state, items), QStringList{kFolder + QStringLiteral("bad.item")});
    const TSyncPlan again = PlanSync(kind, entries, state, items, kFolder);
    QCOMPARE(again.ChangedThere, 1);
    QCOMPARE(again.Server.size(), size_t(1));
    QCOMPARE(again.Server.front().Href, zed);
    QCOMPARE(again.Server.front().Item,
             QByteArray("zed-1\n3*Zed*3********#\nkept beyond the record"));
    QCOMPARE(again.Server.front().IfMatch, QByteArray("\"z\""));
  }
};

QTEST_GUILESS_MAIN(TstSyncRules)
#include "tst_sync_rules.moc"
