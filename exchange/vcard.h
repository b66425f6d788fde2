#pragma once
// The vCard format, on Qt Core alone: a file's bytes read into the record fields of its cards,
// and entries' record fields written as a file's bytes. The exchange with the book is in
// vcard_exchange.h.
//
// Written: vCard 4.0, UTF-8, CR LF, one card per entry, lines folded at 75 octets (never inside
// a character), text values escaped (\\, \, and \n in every value; \; in structured values
// only). Field bytes that are not valid UTF-8 are converted as the window shows them (Latin-1).
//
// Read: vCard 2.1, 3.0 and 4.0 as phones and mail programs write them: folded lines (2.1 keeps
// the blank that starts a continuation line, 3.0 and 4.0 drop it), QUOTED-PRINTABLE with soft
// line breaks, BASE64, CHARSET= (any encoding Qt knows), property groups (item1.TEL), 2.1 bare
// parameters (TEL;HOME;VOICE) and TYPE= lists, quoted or repeated, names in any letter case,
// several cards per file, CR LF, LF or CR line ends, a byte-order mark. Values without a
// CHARSET are read as UTF-8 where valid and as Latin-1 where not. Properties without a field
// are passed over.
//
// One table (vcard_table.h) maps the fields to properties in both directions:
//   F0 Full Name       FN (and N, below)
//   F1 Home phone      TEL;TYPE=home,voice    read from a TEL typed home
//   F2 Personal phone  TEL;TYPE=cell          read from a TEL typed cell or mobile
//   F3 Business phone  TEL;TYPE=work,voice    read from a TEL typed work
//   F4 Street, F5 City ADR;TYPE=home          street and locality components
//   F6 Fax             TEL;TYPE=fax           read from a TEL typed fax
//   F7 e-mail          EMAIL
//   F8 Web page        URL
// Empty fields write no property; FN is always written, as 4.0 requires it. When a TEL names
// several of these types, fax wins over cell, cell over work, work over home. A TEL that names
// none of them (no TYPE, or only voice, pref, pager...) fills the first free of F1, F2, F3
// once the typed ones are placed. An ADR typed home wins; without one the first ADR is taken.
// For every field the first value in the card wins; later ones of the same kind are dropped
// and reported in Dropped.
//
// Text values: "," is escaped when written in every value, since readers part values at a bare
// comma in any property (RFC 6350 3.4); ";" is escaped only in structured values (N, ADR, ORG)
// and written as it is in a single value (FN, TEL, EMAIL, URL), where a bare ";" read stays in
// the value. "\;" and "\," are read as ";" and "," in every value.
//
// N: written with the name split in two only when it is exactly two words parted by one space,
// with no comma in it and no period ending the first word ("Ann Lee" gives N:Lee;Ann;;;);
// any other name goes whole into the family name (N:Maria de la Cruz;;;;). The name is FN
// less the blanks around it. A card without an FN (or with an empty one) takes its name from N:
// prefix, given names, additional names, family names and suffix, in that order, joined by
// single spaces, empty parts left out; without a name there either, from ORG (the organization
// name), then from the first EMAIL. A card with none of them is skipped.
//
// A vCard 2.1 card nested in another (the value of AGENT, on the AGENT line or on the lines
// after it up to its END:VCARD) is part of its parent and passed over. A card of a contact group
// (KIND:group in 4.0, X-ADDRESSBOOKSERVER-KIND:group in 3.0, the value in any letter case) is a
// mailing list, not a person: it is passed over and counted in ListsSkipped.

#include "book/record_line.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

namespace kel {

// The vCard file of the entries: one card per entry, in their order.
QByteArray WriteVCards(const QList<TRecordFields> &entries);
// Appends the card of one entry to out, as WriteVCards writes it.
void AppendVCard(QByteArray &out, const TRecordFields &entry);

struct TVCardRead {
  // The fields of each complete card, in file order, as UTF-8 with line breaks as LF. A field
  // may still hold any character: filing rules are ImportVCards' business.
  QList<TRecordFields> Cards;
  // One reason for every card that could not be read (a card cut off before END:VCARD).
  QStringList Skipped;
  // One line per card and kind of value that could not be kept ("more than one e-mail; the
  // first was kept").
  QStringList Dropped;
  // Contact groups passed over (4.0's KIND:group, 3.0's X-ADDRESSBOOKSERVER-KIND:group, as
  // Apple writes them): the book keeps no lists.
  int ListsSkipped = 0;
  bool Empty = false;    // nothing but blanks and line ends (and a byte-order mark)
  bool NotVCard = false; // something else, with no BEGIN:VCARD line
};
TVCardRead ReadVCards(const QByteArray &bytes);
// The same, handing each card to take as it is read (take may use its fields up) instead of
// keeping it in Cards, so that an import never holds all the cards at once.
TVCardRead ReadVCards(const QByteArray &bytes,
                      const std::function<void(TRecordFields &card)> &take);

} // namespace kel
