// The sync's account and state files: compact JSON, read whole and checked before anything is
// handed back, written whole through the checked writer.

#include "sync/sync_state.h"

#include "core/checked_writer.h"
#include "core/file_errors.h"
#include "exchange/vcard_exchange.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <optional>

namespace kel {
namespace {

const QString kAccountFormat = QStringLiteral("kelvadore-sync-account 1");
const QString kStateFormat = QStringLiteral("kelvadore-sync-state 1");

// Why a file is damaged, raised inside the parse and caught at its end.
struct TDamage {
  QString Why;
};

// A text from the file as a reason shows it: on one line, control characters as "?", cut
// after 60 characters.
QString Shown(const QString &text) {
  QString shown = text.left(60);
  for (QChar &c : shown) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = u'?';
  }
  return text.size() > 60 ? shown + QStringLiteral("...") : shown;
}

[[noreturn]] void Damaged(const QString &why) { throw TDamage{why}; }

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF), checked on the bytes: states are mostly ASCII.
bool IsUtf8(QByteArrayView bytes) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto *end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      low = c == 0xE0 ? 0xA0 : 0x80;
      high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      low = c == 0xF0 ? 0x90 : 0x80;
      high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (end - p < length || p[1] < low || p[1] > high)
      return false;
    for (qsizetype k = 2; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80)
        return false;
    }
    p += length;
  }
  return true;
}

// Whether the bytes go into the file as a JSON string as they are: UTF-8 with nothing to
// escape. Qt's JSON reader reads a string with escapes character by character, several times
// slower than base64 of the same bytes, so a card with its CR LFs is stored as base64.
bool IsPlain(QByteArrayView bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\')
      return false;
  }
  return IsUtf8(bytes);
}

// Standard base64 with its padding, decoded straight from the text (no copy of it as bytes
// first); none when anything else is in it.
std::optional<QByteArray> FromBase64(QStringView text) {
  if (text.size() % 4 != 0)
    return std::nullopt;
  const auto sextet = [](char16_t c) -> int {
    if (c >= u'A' && c <= u'Z')
      return c - u'A';
    if (c >= u'a' && c <= u'z')
      return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
      return c - u'0' + 52;
    return c == u'+' ? 62 : c == u'/' ? 63 : -1;
  };
  QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
  char *to = out.data();
  const char16_t *from = text.utf16();
  for (qsizetype i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int padding = last ? (from[i + 3] == u'=') + (from[i + 2] == u'=') : 0;
    if (padding == 1 && from[i + 2] == u'=')
      return std::nullopt; // "x=y="
    int v[4];
    for (int k = 0; k < 4 - padding; ++k) {
      v[k] = sextet(from[i + k]);
      if (v[k] < 0)
        return std::nullopt;
    }
    *to++ = static_cast<char>(v[0] << 2 | v[1] >> 4);
    if (padding < 2)
      *to++ = static_cast<char>((v[1] & 0xF) << 4 | v[2] >> 2);
    if (padding < 1)
      *to++ = static_cast<char>((v[2] & 0x3) << 6 | v[3]);
  }
  out.truncate(to - out.data());
  return out;
}

// Compact JSON written straight into bytes: the state's objects are flat and their strings
// mostly ASCII, and building a QJsonDocument of ten thousand objects first costs more than the
// file's whole write.
class TJsonWriter {
public:
  explicit TJsonWriter(qsizetype reserve) { out_.reserve(reserve); }

  void Open(char bracket) {
    Separate();
    out_ += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    out_ += bracket;
    first_ = false;
  }
  void Key(QByteArrayView key) {
    Separate();
    String(key);
    out_ += ':';
    first_ = true; // the value follows the colon with no comma
  }
  // A string value; bytes must be UTF-8.
  void Value(QByteArrayView text) {
    Separate();
    String(text);
  }
  void Flag(bool value) {
    Separate();
    out_ += value ? "true" : "false";
  }
  // A byte field: a string under key when valid UTF-8 (and not empty), else base64 under
  // key+"64".
  void Bytes(QByteArrayView key, const QByteArray &bytes) {
    if (bytes.isEmpty())
      return;
    if (IsPlain(bytes)) {
      Key(key);
      Value(bytes);
    } else {
      Key(key.toByteArray() + "64");
      Value(bytes.toBase64());
    }
  }
  QByteArray Take() { return std::move(out_); }

private:
  void Separate() {
    if (!first_)
      out_ += ',';
    first_ = false;
  }
  void String(QByteArrayView text) {
    static const char hex[] = "0123456789abcdef";
    out_ += '"';
    qsizetype plain = 0; // the start of the run of bytes that need no escape
    for (qsizetype i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\')
        continue;
      out_.append(text.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        out_ += "\\u00";
        out_ += hex[c >> 4];
        out_ += hex[c & 0xF];
      }
    }
    out_.append(text.data() + plain, text.size() - plain);
    out_ += '"';
  }

  QByteArray out_;
  bool first_ = true;
};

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
  const std::optional<QByteArray> decoded = FromBase64(TakeString(object, key64, what));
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
    Damaged(QStringLiteral("the file's format is \"%1\", not \"%2\"")
                .arg(Shown(found.toString()), format));
  return object;
}

// The file's bytes; none when there is no file. Raises "Cannot open file" when it is there but
// cannot be read.
std::optional<QByteArray> FileBytes(const QString &path) {
  if (!QFileInfo::exists(path))
    return std::nullopt;
  return ReadExchangeFile(path);
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
  WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
}

// One pair from its object, each key looked at once (a state holds thousands of pairs); keys it
// does not know are passed over.
TSyncPair ReadPair(const QJsonObject &object, qsizetype index) {
  const auto what = [index] { return QStringLiteral("pair %1's").arg(index + 1); };
  struct TByteField {
    const char16_t *Key;
    QByteArray TSyncPair::*Field;
  };
  static const TByteField kByteFields[] = {{u"etag", &TSyncPair::ETag},
                                           {u"card", &TSyncPair::Card},
                                           {u"line", &TSyncPair::Line},
                                           {u"sentCard", &TSyncPair::SentCard},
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
      if (!plain && !(key.size() == name.size() + 2 && key.startsWith(name) && key.endsWith(u"64")))
        continue;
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
  if (pair.Href.isEmpty())
    Damaged(QStringLiteral("pair %1 has no href").arg(index + 1));
  return pair;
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
  json.Close('}');
  WriteBytes(path, json.Take());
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
      TSyncPair pair = ReadPair(item.toObject(), i);
      if (hrefs.contains(pair.Href))
        Damaged(QStringLiteral("two pairs have the href %1").arg(Shown(pair.Href)));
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
  qsizetype size = 256 + state.SyncToken.size() * 2;
  for (const TSyncPair &pair : state.Pairs) {
    size +=
        128 + (pair.Href.size() + pair.Uid.size()) * 2 + pair.ETag.size() +
        (pair.Card.size() + pair.Line.size() + pair.SentCard.size() + pair.SentLine.size()) * 5 / 4;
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
    json.Bytes("card", pair.Card);
    json.Bytes("line", pair.Line);
    json.Bytes("sentCard", pair.SentCard);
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

void WriteSyncState(const QString &path, const TSyncState &state) {
  WriteBytes(path, SyncStateBytes(state));
}

} // namespace kel
