#pragma once
// One vCard content line taken apart ([group.]name *(;parameter) : value) and its value
// decoded: transfer encodings, character sets, the escaping of text values.

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kel::vcard {

// One content line, taken apart.
struct TProperty {
  QByteArray Name;      // upper case, group left out
  QByteArrayList Types; // TYPE values and 2.1 bare parameters, lower case
  QByteArray Encoding;  // upper case: QUOTED-PRINTABLE, B, BASE64 or empty
  QByteArray Charset;
  bool UriValue = false;
  QByteArray Value; // as it stands in the file, unfolded
};

// Takes a content line apart. None when it has no colon.
std::optional<TProperty> ParseProperty(QByteArrayView line);
// The same, the value keeping the line's bytes (no copy of a long value).
std::optional<TProperty> ParseProperty(QByteArray &&line);
// Whether the line is a property whose value is QUOTED-PRINTABLE (soft line breaks join lines).
bool IsQuotedPrintable(QByteArrayView line);
// The value as text: transfer encoding undone, characters decoded by CHARSET when Qt knows it
// and the bytes fit it, else as the window shows bytes; line breaks become LF.
QString DecodeValue(const TProperty &property);
// Undoes the escaping of text values. vCard 2.1 escapes only a few characters and knows no \n;
// 3.0 and 4.0 writers escape more than the standards ask (Apple writes \:), so there a
// backslash simply stands for the character after it. "\;" and "\," are undone in every text
// value (writers must escape a comma everywhere); a bare ";" or "," parts components and values
// only in a structured value (N, ADR, ORG), and stays as written in a single value (FN, TEL,
// EMAIL, URL, NOTE).
QString Unescape(QStringView text, bool version21);
// Unescape done on the bytes in place: the escapes are ASCII, so the bytes may be UTF-8 or any
// other encoding that keeps ASCII as it is.
void UnescapeInPlace(QByteArray &text, bool version21);
// The pieces between separators that no backslash escapes; the pieces keep their escapes.
QList<QStringView> SplitEscaped(QStringView text, QChar separator);

// The row of the field table (vcard_table.h) a property goes to by its types, as the reader
// sends it: the matching row of lowest rank; -1 when no row of its name matches.
int RowByType(const TProperty &property);
// Whether some row of the field table takes properties of this name.
bool HasRow(QByteArrayView name);

} // namespace kel::vcard
