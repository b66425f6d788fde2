#pragma once
// Address entries and the cards of a CardDAV server: the fields a card gives, a new card for an
// entry, and an entry's changes put into the card both sides last agreed on, touching only the
// lines of the fields that changed, so that what the server and the phones keep beyond the nine
// fields (photos, birthdays, further numbers, groups, their own properties) survives a change
// made in the book. The field mapping is the exchange's vCard table (exchange/vcard_table.h).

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

// A new vCard 4.0 card for an entry, as WriteVCards writes its fields, with UID:uid after the
// VERSION line (none for an empty uid): CR LF line ends, folded at 75 octets.
QByteArray NewCard(const TRecordFields &fields, const QString &uid);

// The agreed card (any version, 2.1, 3.0 or 4.0) with the entry's fields put in place. For each
// field of the table whose value differs from the card's, the property FieldsOfCard reads it
// from is rewritten (only its component, for ADR) with its group and parameters kept (less a
// transfer encoding and character set: the value is written as UTF-8, in a 2.1 card with
// CHARSET=UTF-8 when it is not ASCII and never folded, as 2.1 readers keep a fold's blank; in
// the card's own line ends), removed when the field became empty (an ADR only when all its
// components are empty), or added as WriteVCards writes it when the card has none; a new name
// rewrites N as WriteVCards makes it. Every other line, folds included, stays byte for byte. When
// removing a property brings up another of its kind in its place (a second e-mail), that one goes
// too, so that always FieldsOfCard(MergeIntoCard(agreed, fields)) == FiledFields(fields) for an
// entry with a name. Should that not settle within a few rounds, the card's FN, N, TEL, ADR, EMAIL
// and URL lines are all written anew (a last resort no real-shaped card has needed). An agreed card
// that cannot be read gives NewCard(fields, UidOfCard(agreed)). The first complete card of the text
// is the one merged (as FieldsOfCard reads it); the text around it stays as it is.
// A card whose lines all end in LF is taken as a multiget's XML gives a card the server holds
// with CR LF (XML reading turns a CR LF into LF): its lines go back with CR LF, those the merge
// does not touch byte for byte as the server holds them. Fields that are the card's already
// give the agreed card as it is.
QByteArray MergeIntoCard(const QByteArray &agreed, const TRecordFields &fields);

// The UID property of a card, unescaped and trimmed; empty when there is none.
QString UidOfCard(const QByteArray &card);

// A fresh UID: a random UUID in lower case, without braces.
QString NewUid();
// The file name of a new card on the server: uid + ".vcf", with every byte of its UTF-8 outside
// A-Z, a-z, 0-9, ".", "_" and "-" percent-encoded.
QString HrefNameOfUid(const QString &uid);

// Whether two entries hold the same content, for pairing records with cards by content: fields
// compared without the blanks around them, the name case-sensitively, phone fields (home,
// mobile, work, fax) by their digits and a leading "+"; empty equals empty.
bool SameEntry(const TRecordFields &a, const TRecordFields &b);

} // namespace kel
