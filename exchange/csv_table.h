#pragma once
// Which CSV column holds which field of an address entry: the header lines of the programs
// whose CSV files are known, each mapped to the book's fields without asking, and the mapping
// a user chose for any other file. Also the two layouts the book writes.
//
// Known layouts, told apart by the names of their header line:
//   Google Contacts (current)  First Name, Middle Name, Last Name, "Phone 1 - Label",
//                              "Phone 1 - Value", "E-mail 1 - Value", "Address 1 - Street"...
//   Google Contacts (older)    Name, Given Name, Family Name, "Phone 1 - Type"...
//   Outlook                    Home Phone, Mobile Phone, Business Phone, Business Fax,
//                              E-mail Address, Home Street, Home City...
//   Thunderbird                Display Name, Primary Email, Work Phone, Home Phone, Fax Number,
//                              Mobile Number, Home Address, Home City, Web Page 1...
// Labels and column names map to the fields: home -> F1 Home phone; mobile, cell, personal ->
// F2 Personal phone; work, business -> F3 Business phone; fax -> F6; e-mail -> F7; web -> F8;
// street -> F4, city -> F5 (both from one address, a home address first). A phone with no
// such label fills the first free of F1, F2, F3. F0 is the display name (Display Name, Name),
// else the given, middle and family names joined by blanks. In Google's layouts " ::: " joins
// several values in one cell. For every field the first value wins; the rows that had more
// are counted, so the notice can say what was not kept.

#include "book/record_line.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kel {

enum class TCsvLayout { clUnknown, clGoogle, clGoogleOld, clOutlook, clThunderbird };

// The layout the header line names; clUnknown when none of the known ones.
TCsvLayout CsvLayoutOf(const QStringList &header);
// The layout's name for a notice ("Google Contacts").
QString CsvLayoutName(TCsvLayout layout);

struct TCsvEntries {
  QList<TRecordFields> Entries; // one per row after the header, in file order, as UTF-8
  // The values that could not be kept, as notice lines, e.g. "3 rows had more than one
  // e-mail; the first was kept".
  QStringList Dropped;
};

// The entries of the rows of a file in a known layout (the header line first).
TCsvEntries CsvEntries(TCsvLayout layout, const QList<QStringList> &rows);
// The entries of rows whose columns the user mapped: columnFields[k] is the field (0 to 8) of
// column k, or -1 for none. Several name columns join with blanks (first and last name); for
// any other field the first value wins, and a cell of e-mail addresses parted by commas (as
// abook writes them) counts as several.
TCsvEntries MappedCsvEntries(const QList<QStringList> &rows, const QList<int> &columnFields);

// A first guess at the mapping of a file no layout knows, from the cells of its first rows:
// the first column holding text the name, a column of e-mail addresses e-mail, of web
// addresses the web page, and the next columns of phone numbers F1, F2, F3 and F6.
QList<int> GuessCsvColumns(const QList<QStringList> &rows);
// Whether the first row looks like a header line: no cell holds a digit or an "@".
bool CsvLooksLikeHeader(const QList<QStringList> &rows);

// The entries as rows in Google Contacts' current layout, the header line first: the header
// line alone, and the row of one entry.
QList<QStringList> GoogleCsvRows(const QList<TRecordFields> &entries);
QStringList GoogleCsvHeader();
QStringList GoogleCsvRow(const TRecordFields &fields);
// The entries as rows in Outlook's layout, the header line first; its parts as above.
QList<QStringList> OutlookCsvRows(const QList<TRecordFields> &entries);
QStringList OutlookCsvHeader();
QStringList OutlookCsvRow(const TRecordFields &fields);

} // namespace kel
