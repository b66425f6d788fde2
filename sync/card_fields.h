#pragma once
// The fields a CardDAV server's card gives the book, read as the import reads a card and filed
// as the import files it (the field mapping is the exchange's vCard table,
// exchange/vcard_table.h); a card's UID and the file name of a new one; entries compared by
// content.

#include "book/record_line.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kel {

// The fields as the book files an imported card: the fields as UTF-8 (bytes that are not, read
// as Latin-1), "*", "#", CR, LF and NUL as blanks (a CR LF as one), the name without the blanks
// around it. Filing filed fields changes nothing.
TRecordFields FiledFields(const TRecordFields &fields);

// The fields a server card gives, read as the import reads a card (the first complete card of
// the text) and filed as the import files it (FiledFields); none when the text holds no readable
// card, or the card gives no name, with the reason in why.
std::optional<TRecordFields> FieldsOfCard(const QByteArray &card, QString *why = nullptr);

// The fields as the reader reads them from the first complete card of the text, before they are
// filed; none when there is none or it gives no name (the reader's own rule), with the reason
// in why.
std::optional<TRecordFields> ReadCardFields(const QByteArray &card, QString *why = nullptr);

// The UID property of a card, unescaped and trimmed; empty when there is none.
QString UidOfCard(const QByteArray &card);

// The file name of a new card on the server: uid + ".vcf", with every byte of its UTF-8 outside
// A-Z, a-z, 0-9, ".", "_" and "-" percent-encoded.
QString HrefNameOfUid(const QString &uid);

// Whether two entries hold the same content, for pairing records with cards by content: fields
// compared without the blanks around them, the name case-sensitively, phone fields (home,
// mobile, work, fax) by their digits and a leading "+"; empty equals empty.
bool SameEntry(const TRecordFields &a, const TRecordFields &b);

} // namespace kel
