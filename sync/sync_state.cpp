// The sync's account and state files: compact JSON, read whole and checked before anything is
// handed back, written whole through the checked writer.

#include "sync/sync_state.h"

#include "core/checked_writer.h"
#include "core/file_errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringDecoder>

#include <optional>

namespace kel {
namespace {

const QString kAccountFormat = QStringLiteral("kelvadore-sync-account 1");
const QString kStateFormat = QStringLiteral("kelvadore-sync-state 1");

// Why a file is damaged, raised inside the parse and caught at its end.
struct TDamage {
  QString Why;
};

[[noreturn]] void Damaged(const QString &why) { throw TDamage{why}; }

bool IsUtf8(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(decoder.decode(bytes));
  return !decoder.hasError();
}

// A byte field: a string under key when valid UTF-8 (and not empty), else base64 under key+"64".
void PutBytes(QJsonObject &object, const QString &key, const QByteArray &bytes) {
  if (bytes.isEmpty())
    return;
  if (IsUtf8(bytes))
    object.insert(key, QString::fromUtf8(bytes));
  else
    object.insert(key + QStringLiteral("64"), QString::fromLatin1(bytes.toBase64()));
}

QString TakeString(const QJsonObject &object, const QString &key, const QString &what) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined())
    return QString();
  if (!value.isString())
    Damaged(QStringLiteral("%1 \"%2\" is not a string").arg(what, key));
  return value.toString();
}

QByteArray TakeBytes(const QJsonObject &object, const QString &key, const QString &what) {
  const QString key64 = key + QStringLiteral("64");
  const bool plain = object.contains(key);
  const bool base64 = object.contains(key64);
  if (plain && base64)
    Damaged(QStringLiteral("%1 has both \"%2\" and \"%3\"").arg(what, key, key64));
  if (plain)
    return TakeString(object, key, what).toUtf8();
  if (!base64)
    return QByteArray();
  const QByteArray text = TakeString(object, key64, what).toLatin1();
  const auto decoded =
      QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    Damaged(QStringLiteral("%1 \"%2\" is not base64").arg(what, key64));
  return *decoded;
}

bool TakeBool(const QJsonObject &object, const QString &key, const QString &what) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined())
    return false;
  if (!value.isBool())
    Damaged(QStringLiteral("%1 \"%2\" is not true or false").arg(what, key));
  return value.toBool();
}

QUrl TakeUrl(const QJsonObject &object, const QString &key) {
  const QString text = TakeString(object, key, QStringLiteral("the account's"));
  const QUrl url(text, QUrl::StrictMode);
  if (!text.isEmpty() && !url.isValid())
    Damaged(QStringLiteral("the account's \"%1\" is not a URL").arg(key));
  return url;
}

// The document's object, its format checked.
QJsonObject FormatObject(const QByteArray &bytes, const QString &format) {
  if (bytes.trimmed().isEmpty())
    Damaged(QStringLiteral("the file is empty"));
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    Damaged(QStringLiteral("not JSON at byte %1: %2").arg(error.offset).arg(error.errorString()));
  if (!document.isObject())
    Damaged(QStringLiteral("the file holds no JSON object"));
  const QJsonObject object = document.object();
  const QJsonValue found = object.value(QStringLiteral("format"));
  if (!found.isString())
    Damaged(QStringLiteral("the file names no format"));
  if (found.toString() != format)
    Damaged(
        QStringLiteral("the file's format is \"%1\", not \"%2\"").arg(found.toString(), format));
  return object;
}

// The file's bytes; none when there is no file. Raises "Cannot open file" when it is there but
// cannot be read.
std::optional<QByteArray> FileBytes(const QString &path) {
  QFile file(path);
  if (!file.exists())
    return std::nullopt;
  if (!file.open(QIODevice::ReadOnly))
    RaiseOpenError(path);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    RaiseOpenError(path);
  return bytes;
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
  WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
}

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
    account = read;
    return TStateRead::srRead;
  } catch (const TDamage &damage) {
    if (why)
      *why = damage.Why;
    return TStateRead::srDamaged;
  }
}

} // namespace

QString AccountPath(const QString &bookPath) { return bookPath + QStringLiteral(".sync"); }

QString StatePath(const QString &bookPath, const TSyncAccount &account) {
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
  QJsonObject object;
  object.insert(QStringLiteral("format"), kAccountFormat);
  object.insert(QStringLiteral("server"), account.Server.toString(QUrl::FullyEncoded));
  object.insert(QStringLiteral("user"), account.User);
  object.insert(QStringLiteral("collection"), account.Collection.toString(QUrl::FullyEncoded));
  PutBytes(object, QStringLiteral("fingerprint"), account.TrustedFingerprint);
  object.insert(QStringLiteral("plainHttp"), account.PlainHttpAccepted);
  WriteBytes(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TStateRead ParseSyncState(const QByteArray &bytes, TSyncState &state, QString *why) {
  try {
    const QJsonObject object = FormatObject(bytes, kStateFormat);
    TSyncState read;
    read.SyncToken = TakeBytes(object, QStringLiteral("syncToken"), QStringLiteral("the state's"));
    const QJsonValue pairs = object.value(QStringLiteral("pairs"));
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
      const QJsonObject pairObject = item.toObject();
      const QString what = QStringLiteral("pair %1's").arg(i + 1);
      TSyncPair pair;
      pair.Href = TakeString(pairObject, QStringLiteral("href"), what);
      if (pair.Href.isEmpty())
        Damaged(QStringLiteral("pair %1 has no href").arg(i + 1));
      if (hrefs.contains(pair.Href))
        Damaged(QStringLiteral("two pairs have the href %1").arg(pair.Href));
      hrefs.insert(pair.Href);
      pair.ETag = TakeBytes(pairObject, QStringLiteral("etag"), what);
      pair.Uid = TakeString(pairObject, QStringLiteral("uid"), what);
      pair.Card = TakeBytes(pairObject, QStringLiteral("card"), what);
      pair.Line = TakeBytes(pairObject, QStringLiteral("line"), what);
      pair.SentCard = TakeBytes(pairObject, QStringLiteral("sentCard"), what);
      pair.SentLine = TakeBytes(pairObject, QStringLiteral("sentLine"), what);
      pair.SentDelete = TakeBool(pairObject, QStringLiteral("sentDelete"), what);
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
  QJsonArray pairs;
  for (const TSyncPair &pair : state.Pairs) {
    QJsonObject object;
    object.insert(QStringLiteral("href"), pair.Href);
    PutBytes(object, QStringLiteral("etag"), pair.ETag);
    if (!pair.Uid.isEmpty())
      object.insert(QStringLiteral("uid"), pair.Uid);
    PutBytes(object, QStringLiteral("card"), pair.Card);
    PutBytes(object, QStringLiteral("line"), pair.Line);
    PutBytes(object, QStringLiteral("sentCard"), pair.SentCard);
    PutBytes(object, QStringLiteral("sentLine"), pair.SentLine);
    if (pair.SentDelete)
      object.insert(QStringLiteral("sentDelete"), true);
    pairs.append(object);
  }
  QJsonObject object;
  object.insert(QStringLiteral("format"), kStateFormat);
  PutBytes(object, QStringLiteral("syncToken"), state.SyncToken);
  object.insert(QStringLiteral("pairs"), pairs);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TStateRead ReadSyncState(const QString &path, TSyncState &state, QString *why) {
  const std::optional<QByteArray> bytes = FileBytes(path);
  if (!bytes)
    return TStateRead::srMissing;
  return ParseSyncState(*bytes, state, why);
}

void WriteSyncState(const QString &path, const TSyncState &state) {
  WriteBytes(path, SyncStateBytes(state));
}

} // namespace kel
