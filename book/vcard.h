#pragma once
// Address entries in and out as vCard files, on Qt Core alone.
//
// Written: vCard 4.0, UTF-8, CR LF, one card per entry, lines folded at 75 octets (never inside
// a character), text values escaped (\\ \, \; \n). Field bytes that are not valid UTF-8 are
// converted as the window shows them (Latin-1).
//
// Read: vCard 2.1, 3.0 and 4.0 as phones and mail programs write them: folded lines (2.1 keeps
// the blank that starts a continuation line, 3.0 and 4.0 drop it), QUOTED-PRINTABLE with soft
// line breaks, BASE64, CHARSET= (any encoding Qt knows), property groups (item1.TEL), 2.1 bare
// parameters (TEL;HOME;VOICE) and TYPE= lists, quoted or repeated, names in any letter case,
// several cards per file, CR LF, LF or CR line ends, a byte-order mark. Values without a
// CHARSET are read as UTF-8 where valid and as Latin-1 where not. Properties without a field
// are passed over.
//
// One table in vcard.cpp maps the fields to properties in both directions:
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
// For every field the first value in the card wins; later ones of the same kind are dropped.
//
// N: written with the name split in two only when it is exactly two words parted by one space,
// with no comma in it and no period ending the first word ("Ann Lee" gives N:Lee;Ann;;;);
// any other name goes whole into the family name (N:Maria de la Cruz;;;;). A card without an
// FN (or with an empty one) takes its name from N: prefix, given names, additional names,
// family names and suffix, in that order, joined by single spaces, empty parts left out.

#include "book/record_book.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kel {

// The vCard file of the entries: one card per entry, in their order.
QByteArray WriteVCards(const QList<TRecordFields> &entries);

struct TVCardRead {
  // The fields of each complete card, in file order, as UTF-8 with line breaks as LF. A field
  // may still hold any character: filing rules are ImportVCards' business.
  QList<TRecordFields> Cards;
  // One reason for every card that could not be read (a card cut off before END:VCARD).
  QStringList Skipped;
  bool Empty = false;    // nothing but blanks and line ends (and a byte-order mark)
  bool NotVCard = false; // something else, with no BEGIN:VCARD line
};
TVCardRead ReadVCards(const QByteArray &bytes);

// The address entries of the book, in book order, for export: the records of the sections
// whose markers FindLine finds for "1a" to "1z", and, when a letter has no such marker (the
// letter i in every book made from the template), the records in front of the first marker,
// where Add files that letter's entries. Notes of those letters stand there too and the book
// cannot tell them apart, so they come along, just as a search for such a letter lists them.
// A record under a second copy of a marker, which no search finds, is left out.
QList<TRecordFields> AddressEntries(const TRecordBook &book);

struct TImportResult {
  int Imported = 0;
  QStringList Skipped; // one reason per skipped card
  bool Empty = false;
  bool NotVCard = false;
};

// Files every card of the vCard file as Add files an address entry, without loading or saving:
// "*", "#", CR, LF and NUL in a field become spaces, the section is SectionKey("1", name), and a
// card without a name, or whose name does not begin with a letter A to Z, is skipped. The book
// ends as Add would leave it filing the cards one by one from the last to the first: each
// section lists them in file order, in front of the entries it already held.
TImportResult ImportVCards(TRecordBook &book, const QByteArray &vcf);

// What an import did, for the notice box: how many entries were imported, then one line per
// reason with the number of cards skipped for it. An empty file or one that is not a vCard
// file gets one line saying so.
QString ImportNotice(const TImportResult &result);

// The bytes of a .vcf file; raises "Cannot open file %s" when it cannot be read.
QByteArray ReadVCardFile(const QString &path);
// Writes the bytes atomically; raises "Cannot create file %s" and leaves any old file as it
// was when it cannot be written.
void SaveVCards(const QString &path, const QByteArray &bytes);

// File > Import vCard... on the book file: load it, file every card, save it once when
// anything was filed. A failure anywhere leaves the book file as it was.
TImportResult ImportVCardCycle(TRecordBook &book, const QString &bookPath, const QByteArray &vcf);
// File > Export vCard...: load the book file and write its address entries to vcfPath;
// returns how many were written.
int ExportVCardCycle(TRecordBook &book, const QString &bookPath, const QString &vcfPath);

} // namespace kel
