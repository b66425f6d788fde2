#pragma once
// vCard files and the book (File > Import... and Export... with a vCard file): an import files
// every card of a .vcf file as an address entry in one change cycle; an export writes the
// book's address entries to a .vcf file. TImportResult and ImportNotice say what any import did.

#include "book/answer.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "exchange/contact_fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kel {

class TBookSession;

// What an import did, for its closing notice; the same for every format.
struct TImportResult {
  int Imported = 0;
  QStringList Skipped; // one reason per skipped card (entry, row)
  // One line per imported card and kind of value that could not be kept, such as "more than
  // one e-mail; the first was kept"; the notice counts the cards for each.
  QStringList Dropped;
  int ListsSkipped = 0; // mailing lists passed over: the book keeps no lists
  bool Empty = false;
  bool NotVCard = false;
  // For a format other than vCard: why the file is not of that format (the notice says this
  // alone), and what the notice calls one item of the file, singular and plural.
  QString NotFormat;
  QString Item = QStringLiteral("card");
  QString Items = QStringLiteral("cards");
};

// Files every card of the vCard file as Add files an address entry, without loading or saving
// (see FileAddressEntries): a card without a name, or whose name holds only blanks, is skipped;
// a name that begins with no Latin letter is filed in front of the book. Each section, and the
// front, lists the cards in file order, in front of the entries it already held.
TImportResult ImportVCards(TRecordBook &book, const QByteArray &vcf);
// The same for an LDIF file: every entry filed as Add files it, the notice's items "entries".
TImportResult ImportLdif(TRecordBook &book, const QByteArray &ldif);

// What an import did, for the notice box: how many entries were imported, then one line per
// reason with the number of cards skipped for it ("2 cards skipped: ..."), a line for the mailing
// lists passed over ("1 mailing list skipped: the book keeps no lists."), then one line per
// kind of value not kept with the number of cards it happened in ("3 cards had more than one
// e-mail; the first was kept."). An empty file or one that is not of its format gets one line
// saying so.
QString ImportNotice(const TImportResult &result);

// Writes the bytes atomically; raises "Cannot create file %s" and leaves any old file as it
// was when it cannot be written.
void SaveVCards(const QString &path, const QByteArray &bytes);

// An export format written an entry at a time: the bytes in front of the entries (a header
// line, a byte-order mark), and what appends the bytes of one entry.
struct TEntryWriter {
  QByteArray Head;
  TAppendEntry Append;
};
// The vCard format as such a writer.
TEntryWriter VCardWriter();

// Writes the book's address entries (see AddressEntries) to path atomically as writer makes
// them, a few at a time straight from the book's bytes, so that neither the entries nor the
// whole file are ever held at once; raises "Cannot create file %s" as SaveVCards does. Returns
// how many entries were written.
int SaveAddressEntries(const TRecordBook &book, const QString &path, const TEntryWriter &writer);
// The same in the format that write makes of a list of entries.
int SaveAddressEntries(const TRecordBook &book, const QString &path,
                       QByteArray (*write)(const QList<TRecordFields> &entries));
// Loads the session's book and writes its address entries to path as SaveAddressEntries does
// (nothing is written when there are none); returns the notice that says so.
QString ExportAddressEntries(TBookSession &session, const QString &path,
                             const TEntryWriter &writer);

// The vCard import on the book file: load it, file every card, save it once when
// anything was filed. A failure anywhere leaves the book file as it was.
TImportResult ImportVCardCycle(TRecordBook &book, const QString &bookPath, const QByteArray &vcf);
// The vCard export: load the book file and write its address entries to vcfPath;
// returns how many were written.
int ExportVCardCycle(TRecordBook &book, const QString &bookPath, const QString &vcfPath);

// The vCard import (File, "Import...") on the session's book: files every card of the .vcf file as
// an address entry in one change cycle; returns the notice that says what was imported and skipped.
QString ImportVCardFile(TBookSession &session, const QString &vcfPath);
// The same as the command's step: one undoable change, the notice in the answer, and the
// question to try again when another copy holds the book.
TAnswer ImportVCardStep(TBookSession &session, const QString &vcfPath);
// The import of the file at path as such a step, its bytes filed by import (ImportVCards,
// ImportLdif).
TAnswer ImportStep(TBookSession &session, const QString &path,
                   TImportResult (*import)(TRecordBook &book, const QByteArray &bytes));
// The vCard export (File, "Export..."): writes the session's book's address entries to the .vcf
// file (nothing is written when there are none); returns the notice that says so.
QString ExportVCardFile(TBookSession &session, const QString &vcfPath);

} // namespace kel
