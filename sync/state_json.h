#pragma once
// The building blocks of the sync's files beside the book (the account and the state): compact
// JSON written straight as bytes, byte fields stored as a string under their key when they are
// UTF-8 with nothing JSON must escape and as base64 under the key with "64" appended otherwise;
// and the checked reading of such a file, in which anything not as written raises TDamage with
// a one-line reason. Files are read whole and written whole through the checked writer.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace kel::sync_json {

// Why a file is damaged, raised inside a parse and caught at its end.
struct TDamage {
  QString Why;
};
[[noreturn]] void Damaged(const QString &why);

// A text from the file as a reason shows it: on one line, control characters as "?", cut
// after 60 characters.
QString Shown(const QString &text);

// Whether the bytes go into the file as a JSON string as they are: UTF-8 with nothing to
// escape. Qt's JSON reader reads a string with escapes character by character, several times
// slower than base64 of the same bytes, so an item with its CR LFs is stored as base64.
bool IsPlain(QByteArrayView bytes);
// Standard base64 with its padding, decoded straight from the text; none when anything else is
// in it.
std::optional<QByteArray> FromBase64(QStringView text);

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
  // A byte field: a string under key when IsPlain (and not empty), else base64 under key+"64";
  // nothing for empty bytes.
  void Bytes(QByteArrayView key, const QByteArray &bytes);
  QByteArray Take() { return std::move(out_); }

private:
  void Separate() {
    if (!first_)
      out_ += ',';
    first_ = false;
  }
  void String(QByteArrayView text);

  QByteArray out_;
  bool first_ = true;
};

// The values of an object, checked: a missing key gives an empty value (false); one of another
// type, or bad base64, raises TDamage naming what ("the account's", "pair 3's") and the key.
QString TakeString(const QJsonObject &object, const QString &key, const QString &what);
QByteArray TakeBytes(const QJsonObject &object, const QString &key, const QString &what);
bool TakeBool(const QJsonObject &object, const QString &key, const QString &what);

// The document's object, its "format" key checked to be format.
QJsonObject FormatObject(const QByteArray &bytes, const QString &format);

// The file's bytes; none when there is no file. Raises "Cannot open file" when it is there but
// cannot be read.
std::optional<QByteArray> FileBytes(const QString &path);
// Writes the file whole; raises "Cannot create file" and leaves the old file as it was when it
// cannot be written.
void WriteBytes(const QString &path, const QByteArray &bytes);

} // namespace kel::sync_json
