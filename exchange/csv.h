#pragma once
// The CSV format (RFC 4180), on Qt Core alone: a file's bytes read into rows of cells, and rows
// written as a file's bytes. Which column holds which field is csv_table.h's business.
//
// Read: quoted cells with separators, doubled quotes and line breaks inside; CR LF, LF or CR
// line ends; a UTF-8 byte-order mark. The text is UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 (as Outlook writes it). The separator is the one of comma, semicolon and tab
// that occurs most often outside quotes in the first line (a comma when none does). A line
// break inside a quoted cell is read as LF. A quote
// inside a quoted cell that is not doubled and not followed by a separator or a line end is
// kept as written (abook writes such cells). Lines that hold nothing are passed over.
//
// Written: comma separated, CR LF line ends, UTF-8; a cell is quoted when it holds a comma, a
// quote, a line break or leading or trailing blanks, its quotes doubled.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringList>

namespace kel {

struct TCsvRows {
  QList<QStringList> Rows; // the first row is the header line, when the file has one
  QChar Separator = u',';
  bool Empty = false;       // nothing but blanks and line ends (and a byte-order mark)
  bool Binary = false;      // holds NUL bytes: no text file
  bool Windows1252 = false; // read as Windows-1252, the bytes not being valid UTF-8
};
TCsvRows ReadCsv(const QByteArray &bytes);

// The UTF-8 byte-order mark Outlook's layout is written with.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The rows as a CSV file's bytes; with bom, a UTF-8 byte-order mark in front.
QByteArray WriteCsv(const QList<QStringList> &rows, bool bom = false);
// Appends one row to out, as WriteCsv writes it.
void AppendCsvRow(QByteArray &out, const QStringList &row);

} // namespace kel
