#pragma once
// The LDIF format (RFC 2849), on Qt Core alone: a file's bytes read into the record fields of
// its entries, and entries' record fields written as a file's bytes.
//
// Read: "version: 1", dn: records parted by blank lines, folded lines (a line that begins with
// one blank continues the one before, less that blank), comments (#), base64 values ("::"),
// attribute options (cn;lang-de) and names in any letter case, LF or CR LF, a byte-order mark.
// A record whose changetype is not add is skipped with its reason; a value given by URL (":<")
// is left out and reported; a mailing list (Thunderbird's groupOfNames with its member: lines)
// is passed over and counted. Values are bytes as the file holds them (UTF-8), line breaks as LF.
//
// The attributes Thunderbird and abook write map to the fields:
//   F0 Full Name       cn, else givenName and sn, else the first mail
//   F1 Home phone      homePhone
//   F2 Personal phone  mobile (abook: cellphone)
//   F3 Business phone  telephoneNumber
//   F4 Street          mozillaHomeStreet (+ mozillaHomeStreet2), else street, else abook's
//                      streetaddress (+ streetaddress2)
//   F5 City            mozillaHomeLocalityName, else l, else abook's locality
//   F6 Fax             facsimileTelephoneNumber
//   F7 e-mail          mail (mozillaSecondEmail is a second one)
//   F8 Web page        mozillaHomeUrl, else workurl, else abook's homeurl
// For every field the first value wins; a second value of the same kind is reported.
//
// Written: Thunderbird's set, UTF-8, LF line ends, a blank line after each record, dn built
// from cn and mail (escaped as RFC 4514 asks), a value base64'd ("::") where RFC 2849 requires
// it (non-ASCII, NUL, CR, LF, a leading blank, colon or "<", a trailing blank), lines folded at
// 76 octets. Empty fields write no attribute.

#include "book/record_line.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

namespace kel {

struct TLdifRead {
  // The fields of each entry read, in file order; entries without any name are not here.
  QList<TRecordFields> Entries;
  // One reason for every record that was skipped (no name at all, a change other than add).
  QStringList Skipped;
  // One line per entry and kind of value that could not be kept, e.g. "more than one e-mail;
  // the first was kept".
  QStringList Dropped;
  // Mailing lists (objectclass groupOfNames, groupOfUniqueNames or mozillaAbGroup, in any
  // letter case) passed over: the book keeps no lists.
  int ListsSkipped = 0;
  bool Empty = false;   // nothing but blanks and line ends (and a byte-order mark)
  bool NotLdif = false; // something else: no dn: line
};
TLdifRead ReadLdif(const QByteArray &bytes);
// The same, handing each entry to take as it is read (take may use its fields up) instead of
// keeping it in Entries, so that an import never holds all the entries at once.
TLdifRead ReadLdif(const QByteArray &bytes, const std::function<void(TRecordFields &entry)> &take);

// The entries of an LDIF file; adds one reason per skipped record to skipped.
QList<TRecordFields> ReadLdifEntries(const QByteArray &bytes, QStringList &skipped);

// The LDIF file of the entries: one record per entry, in their order.
QByteArray WriteLdif(const QList<TRecordFields> &entries);
// Appends the record of one entry to out, as WriteLdif writes it.
void AppendLdifRecord(QByteArray &out, const TRecordFields &entry);

} // namespace kel
