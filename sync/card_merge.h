#pragma once
// Address entries into the cards of a CardDAV server: a new card for an entry, and an entry's
// changes put into the card both sides last agreed on, touching only the lines of the fields
// that changed, so that what the server and the phones keep beyond the nine fields (photos,
// birthdays, further numbers, groups, their own properties) survives a change made in the book.
// The field mapping is the exchange's vCard table (exchange/vcard_table.h).

#include "book/record_line.h"
#include "sync/card_fields.h"

#include <QByteArray>
#include <QString>

namespace kel {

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

} // namespace kel
