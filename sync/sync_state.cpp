// The sync's account and state files: what each holds, in compact JSON (state_json.h), read
// whole and checked before anything is handed back, written whole through the checked writer.

#include "sync/sync_state.h"

#include "sync/state_json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace kel {
namespace {

using namespace sync_json;

// Writers and parsers share these two strings, so changing one makes the files already on disk
// read as srDamaged.
const QString kAccountFormat = QStringLiteral("kelvadore-sync-account 1");
const QString kStateFormat = QStringLiteral("kelvadore-sync-state 1");

// Strict mode refuses stray characters instead of mending them. An empty text passes, although
// QUrl counts an empty URL as invalid: it stands for no URL, as in an account without a calendar.
QUrl TakeUrl(const QJsonObject &object, const QString &key) {
  const QString text = TakeString(object, key, QStringLiteral("the account's"));
  const QUrl url(text, QUrl::StrictMode);
  if (!text.isEmpty() && !url.isValid())
    Damaged(QStringLiteral("the account's \"%1\" is not a URL").arg(key));
  return url;
}

// One pair from its object, each key looked at once (a state holds thousands of pairs); keys it
// does not know are passed over.
TSyncPair ReadPair(const QJsonObject &object, qsizetype index) {
  // A lambda, so the text is built only when a check fails; index 0 reads as "pair 1's".
  const auto what = [index] { return QStringLiteral("pair %1's").arg(index + 1); };
  // Ties a JSON key to the member it fills. A field's place in the table below is also its bit in
  // seen, so the table must not outgrow the bits of an unsigned.
  struct TByteField {
    const char16_t *Key;
    QByteArray TSyncPair::*Field;
  };
  // The item is under "card", the name the first version of the format gave it.
  static const TByteField kByteFields[] = {{u"etag", &TSyncPair::ETag},
                                           {u"card", &TSyncPair::Item},
                                           {u"line", &TSyncPair::Line},
                                           {u"sentCard", &TSyncPair::SentItem},
                                           {u"sentLine", &TSyncPair::SentLine}};
  TSyncPair pair;
  unsigned seen = 0; // the byte fields read so far, one bit each
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    const QString key = it.key();
    const QJsonValue value = it.value();
    if (key == u"href" || key == u"uid") {
      if (!value.isString())
        Damaged(QStringLiteral("%1 \"%2\" is not a string").arg(what(), key));
      (key == u"href" ? pair.Href : pair.Uid) = value.toString();
      continue;
    }
    if (key == u"sentDelete") {
      if (!value.isBool())
        Damaged(QStringLiteral("%1 \"%2\" is not true or false").arg(what(), key));
      pair.SentDelete = value.toBool();
      continue;
    }
    for (std::size_t f = 0; f < std::size(kByteFields); ++f) {
      const QStringView name(kByteFields[f].Key);
      const bool plain = key == name;
      // The base64 form is the name plus exactly "64": for "card" the key must have 4 + 2 = 6
      // characters, so "card64" matches and "card164" does not.
      if (!plain && !(key.size() == name.size() + 2 && key.startsWith(name) && key.endsWith(u"64")))
        continue;
      // A QJsonObject holds a key once, so this catches the plain and the base64 form together.
      // With "line" and "line64" both present, f is 2 each time: the first sets the bit of value
      // 4, the second finds it set.
      if (seen & (1u << f))
        Damaged(QStringLiteral("%1 \"%2\" is given twice").arg(what(), name));
      seen |= 1u << f;
      if (!value.isString())
        Damaged(QStringLiteral("%1 \"%2\" is not a string").arg(what(), key));
      if (plain) {
        pair.*kByteFields[f].Field = value.toString().toUtf8();
      } else {
        std::optional<QByteArray> decoded = FromBase64(value.toString());
        if (!decoded)
          Damaged(QStringLiteral("%1 \"%2\" is not base64").arg(what(), key));
        pair.*kByteFields[f].Field = std::move(*decoded);
      }
      break;
    }
  }
  // A missing href and an empty one end alike here. ParseSyncState tells pairs apart by it, so no
  // pair may go without.
  if (pair.Href.isEmpty())
    Damaged(QStringLiteral("pair %1 has no href").arg(index + 1));
  return pair;
}

// Fills a local account and copies it out as the last step, so a TDamage thrown by a check on the
// way leaves the caller's account alone.
TStateRead ParseAccount(const QByteArray &bytes, TSyncAccount &account, QString *why) {
  try {
    const QJsonObject object = FormatObject(bytes, kAccountFormat);
    TSyncAccount read;
    read.Server = TakeUrl(object, QStringLiteral("server"));
    read.User = TakeString(object, QStringLiteral("user"), QStringLiteral("the account's"));
    read.Collection = TakeUrl(object, QStringLiteral("collection"));
    read.TrustedFingerprint =
        TakeBytes(object, QStringLiteral("fingerprint"), QStringLiteral("the account's"));
    read.PlainHttpAccepted =
        TakeBool(object, QStringLiteral("plainHttp"), QStringLiteral("the account's"));
    read.Calendar = TakeUrl(object, QStringLiteral("calendar"));
    const QString components =
        TakeString(object, QStringLiteral("calendarComponents"), QStringLiteral("the account's"));
    // SkipEmptyParts makes an empty text an empty list, not a list of one empty name;
    // "VEVENT,VJOURNAL" gives two names.
    read.CalendarComponents = components.split(u',', Qt::SkipEmptyParts);
    read.CalendarChosen =
        TakeBool(object, QStringLiteral("calendarChosen"), QStringLiteral("the account's"));
    account = read;
    return TStateRead::srRead;
  } catch (const TDamage &damage) {
    if (why)
      *why = damage.Why;
    return TStateRead::srDamaged;
  }
}

} // namespace

// The server, user, fingerprint and plain HTTP choice carry over. Calendar stays set too, so
// applying this to its own result changes nothing.
TSyncAccount CalendarAccount(const TSyncAccount &account) {
  TSyncAccount calendar = account;
  calendar.Collection = account.Calendar;
  return calendar;
}

QString AccountPath(const QString &bookPath) { return bookPath + QStringLiteral(".sync"); }

QString StatePath(const QString &bookPath, const TSyncAccount &account) {
  // The line feed keeps the two parts apart: without it, a URL ending in "a" with user "b" would
  // hash like the URL one letter shorter with user "ab". The URL's encoding shapes the file name,
  // so changing it could leave existing states unfound.
  const QByteArray key =
      account.Collection.toString(QUrl::FullyEncoded).toUtf8() + '\n' + account.User.toUtf8();
  const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
  return bookPath + QStringLiteral(".sync-") + QString::fromLatin1(hash.first(12)) +
         QStringLiteral(".state");
}

TStateRead ReadAccount(const QString &path, TSyncAccount &account, QString *why) {
  const std::optional<QByteArray> bytes = FileBytes(path);
  if (!bytes)
    return TStateRead::srMissing;
  return ParseAccount(*bytes, account, why);
}

void WriteAccount(const QString &path, const TSyncAccount &account) {
  TJsonWriter json(256);
  json.Open('{');
  json.Key("format");
  json.Value(kAccountFormat.toUtf8());
  json.Key("server");
  json.Value(account.Server.toString(QUrl::FullyEncoded).toUtf8());
  json.Key("user");
  json.Value(account.User.toUtf8());
  json.Key("collection");
  json.Value(account.Collection.toString(QUrl::FullyEncoded).toUtf8());
  json.Bytes("fingerprint", account.TrustedFingerprint);
  json.Key("plainHttp");
  json.Flag(account.PlainHttpAccepted);
  // The calendar keys are written together or not at all: a Calendar set while CalendarChosen is
  // false does not reach the file.
  if (account.CalendarChosen) {
    json.Key("calendar");
    json.Value(account.Calendar.toString(QUrl::FullyEncoded).toUtf8());
    json.Key("calendarComponents");
    // Joined with the comma ParseAccount splits at, so a name must not hold one.
    json.Value(account.CalendarComponents.join(u',').toUtf8());
    json.Key("calendarChosen");
    json.Flag(true);
  }
  json.Close('}');
  WriteBytes(path, json.Take());
}

TStateRead ParseSyncState(const QByteArray &bytes, TSyncState &state, QString *why) {
  try {
    const QJsonObject object = FormatObject(bytes, kStateFormat);
    TSyncState read;
    read.SyncToken = TakeBytes(object, QStringLiteral("syncToken"), QStringLiteral("the state's"));
    const QJsonValue pairs = object.value(QStringLiteral("pairs"));
    // No "pairs" key means no pairs. Another type has to be refused here, because toArray would
    // quietly turn it into an empty list.
    if (!pairs.isUndefined() && !pairs.isArray())
      Damaged(QStringLiteral("the state's \"pairs\" is not a list"));
    const QJsonArray array = pairs.toArray();
    read.Pairs.reserve(static_cast<std::size_t>(array.size()));
    QSet<QString> hrefs;
    hrefs.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
      const QJsonValue item = array.at(i);
      if (!item.isObject())
        Damaged(QStringLiteral("pair %1 is not an object").arg(i + 1));
      TSyncPair pair = ReadPair(item.toObject(), i);
      if (hrefs.contains(pair.Href))
        Damaged(QStringLiteral("two pairs have the href %1").arg(Shown(pair.Href)));
      // Goes before the push, which moves pair and its Href away.
      hrefs.insert(pair.Href);
      read.Pairs.push_back(std::move(pair));
    }
    state = std::move(read);
    return TStateRead::srRead;
  } catch (const TDamage &damage) {
    if (why)
      *why = damage.Why;
    return TStateRead::srDamaged;
  }
}

QByteArray SyncStateBytes(const TSyncState &state) {
  // An estimate of the length, for the writer. A pair with a 40-character href, a 36-character
  // uid, a 10-byte ETag and 800 bytes of items and lines adds 128 + 152 + 10 + 1000 = 1290.
  qsizetype size = 256 + state.SyncToken.size() * 2;
  for (const TSyncPair &pair : state.Pairs) {
    size +=
        128 + (pair.Href.size() + pair.Uid.size()) * 2 + pair.ETag.size() +
        (pair.Item.size() + pair.Line.size() + pair.SentItem.size() + pair.SentLine.size()) * 5 / 4;
  }
  TJsonWriter json(size);
  json.Open('{');
  json.Key("format");
  json.Value(kStateFormat.toUtf8());
  json.Bytes("syncToken", state.SyncToken);
  json.Key("pairs");
  json.Open('[');
  for (const TSyncPair &pair : state.Pairs) {
    json.Open('{');
    json.Key("href");
    json.Value(pair.Href.toUtf8());
    json.Bytes("etag", pair.ETag);
    if (!pair.Uid.isEmpty()) {
      json.Key("uid");
      json.Value(pair.Uid.toUtf8());
    }
    // These names must match kByteFields. ReadPair passes over keys it does not know, so a name
    // changed on one side only would drop the field without an error.
    json.Bytes("card", pair.Item);
    json.Bytes("line", pair.Line);
    json.Bytes("sentCard", pair.SentItem);
    json.Bytes("sentLine", pair.SentLine);
    if (pair.SentDelete) {
      json.Key("sentDelete");
      json.Flag(true);
    }
    json.Close('}');
  }
  json.Close(']');
  json.Close('}');
  return json.Take();
}

TStateRead ReadSyncState(const QString &path, TSyncState &state, QString *why) {
  const std::optional<QByteArray> bytes = FileBytes(path);
  if (!bytes)
    return TStateRead::srMissing;
  return ParseSyncState(*bytes, state, why);
}

// The bytes are complete before WriteBytes is called.
void WriteSyncState(const QString &path, const TSyncState &state) {
  WriteBytes(path, SyncStateBytes(state));
}

} // namespace kel
