// Reading a server card's fields: the first complete card of the text (as the merge finds it)
// read by the exchange's vCard reader, then filed as the import files an entry.

#include "sync/card_fields.h"

#include "core/text.h"
#include "exchange/contact_fields.h"
#include "exchange/vcard.h"
#include "sync/card_lines.h"

#include <QList>

#include <utility>

namespace kel {
namespace {

using card::TContentLine;

// Each refused byte becomes one blank, so the length stays the same. All of them are ASCII, so no
// multi-byte UTF-8 character is broken.
void ReplaceRefused(QByteArray &field) {
  for (char &c : field) {
    if (c == '*' || c == '#' || c == '\r' || c == '\n' || c == '\0')
      c = ' ';
  }
}

// These positions must match the order of the phone fields in TRecordFields.
bool IsPhoneField(std::size_t field) {
  return field == 1 || field == 2 || field == 3 || field == 6;
}

// "+49 (30) 12-34" gives "+49301234". A plus sign counts only at the front, and a text without
// digits or leading plus gives the same empty key as an empty field.
QByteArray PhoneKey(const QByteArray &phone) {
  const QByteArray trimmed = phone.trimmed();
  QByteArray key = trimmed.startsWith('+') ? QByteArray("+") : QByteArray();
  for (const char c : trimmed) {
    if (c >= '0' && c <= '9')
      key += c;
  }
  return key;
}

} // namespace

TRecordFields FiledFields(const TRecordFields &fields) {
  TRecordFields filed;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    QByteArray field = AsUtf8(fields[k]);
    if (field.contains('\r')) { // the reader's line breaks are LF, one per break
      // The pairs go first: replacing lone CRs before them would turn each CR LF into two breaks,
      // and so into two blanks.
      field.replace("\r\n", "\n");
      field.replace('\r', '\n');
    }
    ReplaceRefused(field);
    if (k == 0) // trimmed as the reader trims it, after the refused characters became blanks
      field = EncodeText(QString::fromUtf8(field).trimmed());
    filed[k] = std::move(field);
  }
  return filed;
}

std::optional<TRecordFields> ReadCardFields(const QByteArray &card, QString *why) {
  const QList<TContentLine> lines = card::ContentLines(card);
  QByteArray firstCard;
  bool complete = false;
  // Gathers the raw lines from the first begin line up to an end line, leaving out text ahead of
  // the card and cards after it.
  for (const TContentLine &line : lines) {
    if (line.CardBegin || !firstCard.isEmpty())
      firstCard += line.Raw;
    if (line.CardEnd) {
      complete = true;
      break;
    }
  }
  std::optional<TRecordFields> first;
  // Without a complete card the whole text is still read, but only to learn the reason for the
  // refusal: any fields it yields are dropped below.
  const TVCardRead read = ReadVCards(complete ? firstCard : card, [&](TRecordFields &fields) {
    if (!first)
      first = std::move(fields);
  });
  if (!complete)
    first.reset();
  // The reason is written only on failure, so after a success the caller's string keeps its old
  // content.
  if (!first && why) {
    if (read.Empty)
      *why = QStringLiteral("the card is empty");
    else if (read.NotVCard)
      *why = QStringLiteral("not a vCard (no BEGIN:VCARD line)");
    else if (read.ListsSkipped > 0)
      *why = QStringLiteral("a contact group, not a person: the book keeps no lists");
    else if (!read.Skipped.isEmpty())
      *why = QStringLiteral("the card cannot be read: %1").arg(read.Skipped.front());
    else
      *why = QStringLiteral("the text holds no card");
  }
  return first;
}

std::optional<TRecordFields> FieldsOfCard(const QByteArray &card, QString *why) {
  std::optional<TRecordFields> fields = ReadCardFields(card, why);
  if (!fields)
    return std::nullopt;
  TRecordFields filed = FiledFields(*fields);
  // The name is tested again after filing: "**" is not blank as read, but filing turns it into
  // blanks and trims it to nothing.
  if (filed[0].trimmed().isEmpty()) {
    if (why)
      *why = QStringLiteral("the card's name holds only blanks");
    return std::nullopt;
  }
  return filed;
}

QString UidOfCard(const QByteArray &card) {
  for (const TContentLine &line : card::ContentLines(card)) {
    // The value is decoded before it is unescaped, and the first UID found wins.
    if (line.InCard && line.Property->Name == "UID")
      return vcard::Unescape(vcard::DecodeValue(*line.Property), line.Version21).trimmed();
  }
  return QString();
}

QString HrefNameOfUid(const QString &uid) {
  // Qt leaves "~" as it is unless told otherwise, hence the second argument: "a/b~1" gives
  // "a%2Fb%7E1.vcf".
  return QString::fromLatin1((uid + QStringLiteral(".vcf")).toUtf8().toPercentEncoding({}, "~"));
}

bool SameEntry(const TRecordFields &a, const TRecordFields &b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    // "+49 30" and "4930" differ, because the key keeps the leading plus.
    const bool same =
        IsPhoneField(k) ? PhoneKey(a[k]) == PhoneKey(b[k]) : a[k].trimmed() == b[k].trimmed();
    if (!same)
      return false;
  }
  return true;
}

} // namespace kel
