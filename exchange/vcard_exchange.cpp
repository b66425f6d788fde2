/*
 * Moves address entries between files and a record book, in both directions. On import a format
 * reader passes each record to a TAddressFiler while it still reads, and the reader's report and
 * the filer's count are then merged into a TImportResult, which ImportNotice turns into text. On
 * export the book's entries are visited one by one, appended to a chunk by a TEntryWriter and sent
 * to the file whenever the chunk is full. The cycle functions load the book from a path first,
 * while the step and file functions work on a session's book.
 */
#include "exchange/vcard_exchange.h"

#include "book/answered.h"
#include "book/book_session.h"
#include "core/checked_writer.h"
#include "core/raised_error.h"
#include "core/whole_file.h"
#include "exchange/contact_fields.h"
#include "exchange/ldif.h"
#include "exchange/vcard.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace kel {

namespace {

// What an import's reader said and its filer filed, as one result.
template <class TRead>
void TakeRead(TImportResult &result, TRead &read, const QStringList &filingSkipped,
              TAddressFiler &filer) {
  result.Empty = read.Empty;
  // The lists are moved out, so read is spent after this; the reader's reasons come before the
  // filer's.
  result.Skipped = std::move(read.Skipped);
  result.Skipped.append(filingSkipped);
  result.Dropped = std::move(read.Dropped);
  result.ListsSkipped = read.ListsSkipped;
  result.Imported = filer.Finish();
}

} // namespace

TImportResult ImportVCards(TRecordBook &book, const QByteArray &vcf) {
  QStringList filingSkipped;
  // The filer reports its refusals into filingSkipped, so that list is declared first and outlives
  // it.
  TAddressFiler filer(book, filingSkipped);
  TVCardRead read = ReadVCards(vcf, [&filer](TRecordFields &card) { filer.Add(card); });
  TImportResult result;
  result.NotVCard = read.NotVCard;
  TakeRead(result, read, filingSkipped, filer);
  return result;
}

TImportResult ImportLdif(TRecordBook &book, const QByteArray &ldif) {
  QStringList filingSkipped;
  TAddressFiler filer(book, filingSkipped);
  // Filing runs during the read, yet a file without a dn: line files nothing: ReadLdif holds
  // entries back until it has seen one.
  TLdifRead read = ReadLdif(ldif, [&filer](TRecordFields &entry) { filer.Add(entry); });
  TImportResult result;
  result.Item = QStringLiteral("entry");
  result.Items = QStringLiteral("entries");
  if (read.NotLdif)
    result.NotFormat = QStringLiteral("The file is not an LDIF file (no dn: line)");
  TakeRead(result, read, filingSkipped, filer);
  return result;
}

QString ImportNotice(const TImportResult &result) {
  if (result.Empty)
    return QStringLiteral("The file is empty: no entries imported.");
  if (result.NotVCard)
    return QStringLiteral("The file is not a vCard file (no BEGIN:VCARD line): no entries "
                          "imported.");
  if (!result.NotFormat.isEmpty())
    return result.NotFormat + QStringLiteral(": no entries imported.");
  QStringList lines;
  if (result.Imported == 0)
    lines.append(QStringLiteral("No entries imported."));
  else if (result.Imported == 1)
    lines.append(QStringLiteral("1 entry imported."));
  else
    lines.append(QStringLiteral("%1 entries imported.").arg(result.Imported));
  const auto items = [&result](int count) { return count == 1 ? result.Item : result.Items; };
  // The two texts go into one arg call, so a percent sign in a reason, such as a changetype taken
  // from the file, is not mistaken for a place marker. Two LDIF entries without a name give "2
  // entries skipped: no name (no cn, givenName, sn or mail)."
  for (const auto &[reason, count] : CountedTexts(result.Skipped))
    lines.append(QStringLiteral("%1 %2 skipped: %3.").arg(count).arg(items(count), reason));
  if (result.ListsSkipped > 0)
    lines.append(
        QStringLiteral("%1 mailing %2 skipped: the book keeps no lists.")
            .arg(result.ListsSkipped)
            .arg(result.ListsSkipped == 1 ? QStringLiteral("list") : QStringLiteral("lists")));
  // Counts records, not values: the LDIF reader notes a kind once per record, so an entry with
  // three mail lines adds one here.
  for (const auto &[what, count] : CountedTexts(result.Dropped))
    lines.append(QStringLiteral("%1 %2 had %3.").arg(count).arg(items(count), what));
  return lines.join(u'\n');
}

void SaveVCards(const QString &path, const QByteArray &bytes) {
  WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
}

namespace {

// Writes bytes into device a piece at a time, so that a device that buffers what it is given
// never holds a copy of a long entry; whether it took them all.
bool WriteInPieces(QIODevice *device, QByteArrayView bytes) {
  constexpr qsizetype kPiece = 64 * 1024;
  // The last piece is whatever remains: 153600 bytes go out as 65536, 65536 and 22528. Empty input
  // writes nothing and succeeds.
  for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
    if (!WriteAll(device, bytes.sliced(at, qMin(kPiece, bytes.size() - at))))
      return false;
  }
  return true;
}

} // namespace

TEntryWriter VCardWriter() { return {QByteArray(), &AppendVCard}; }

int SaveAddressEntries(const TRecordBook &book, const QString &path, const TEntryWriter &writer) {
  constexpr qsizetype kChunk = 256 * 1024; // bytes gathered before they go to the file
  int count = 0;
  WriteWholeFile(path, [&](QIODevice *device) {
    // Reset inside the callback, so that a repeated run would not add to an earlier count.
    count = 0;
    bool written = true;
    QByteArray chunk = writer.Head;
    VisitAddressEntries(book, [&](const TRecordFields &entry) {
      ++count;
      // The visit goes on after a failed write, so later entries are passed by without being
      // built.
      if (!written)
        return;
      writer.Append(chunk, entry);
      if (chunk.size() >= kChunk) {
        written = WriteInPieces(device, chunk);
        chunk.resize(0); // keeps its room for the next chunk
      }
    });
    // Sends the last partial chunk, which is just Head when there are no entries; an earlier
    // failure skips it and is reported as false.
    return written && WriteInPieces(device, chunk);
  });
  return count;
}

int SaveAddressEntries(const TRecordBook &book, const QString &path,
                       QByteArray (*write)(const QList<TRecordFields> &entries)) {
  QList<TRecordFields> one(1);
  return SaveAddressEntries(
      book, path, {QByteArray(), [write, &one](QByteArray &out, const TRecordFields &entry) {
                     // The one-element list is reused, and write runs once per entry, so its
                     // outputs must join into a valid file: a header it adds would be repeated
                     // before every entry.
                     one[0] = entry;
                     out += write(one);
                   }});
}

QString ExportAddressEntries(TBookSession &session, const QString &path,
                             const TEntryWriter &writer) {
  session.LoadBook();
  int count = 0;
  // Counted in a pass of its own, because SaveAddressEntries writes the file even for a book
  // without entries.
  VisitAddressEntries(session.Book, [&count](const TRecordFields &) { ++count; });
  if (count == 0)
    return QStringLiteral("The book holds no address entries. Nothing was exported.");
  count = SaveAddressEntries(session.Book, path, writer);
  // The path is filled in last, so percent signs in it stay as they are.
  return QStringLiteral("%1 address %2 exported to %3.")
      .arg(count)
      .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
      .arg(QDir::toNativeSeparators(path));
}

TImportResult ImportVCardCycle(TRecordBook &book, const QString &bookPath, const QByteArray &vcf) {
  book.LoadBook(bookPath);
  const TImportResult result = ImportVCards(book, vcf);
  // When every card was skipped, the book file is not rewritten.
  if (result.Imported > 0)
    book.SaveBook(bookPath);
  return result;
}

int ExportVCardCycle(TRecordBook &book, const QString &bookPath, const QString &vcfPath) {
  book.LoadBook(bookPath);
  // Unlike ExportAddressEntries, this writes the file even when there are no entries, and returns
  // 0.
  return SaveAddressEntries(book, vcfPath, VCardWriter());
}

TAnswer ImportStep(TBookSession &session, const QString &path,
                   TImportResult (*import)(TRecordBook &book, const QByteArray &bytes)) {
  return Answered([&](TAnswer &answer) {
    const QByteArray bytes = ReadWholeFile(path);
    const QString name = QStringLiteral("Import %1").arg(QFileInfo(path).fileName());
    // The file is read before the change starts. The retry runs the whole step again, reading the
    // file afresh; it holds path by value but session by reference, so the session must outlive
    // the answer.
    answer = session.ChangeBook(
        [&](TRecordBook &book, TAnswer &changed) {
          changed.Notice = ImportNotice(import(book, bytes));
          return name;
        },
        [&session, path, import] { return ImportStep(session, path, import); });
  });
}

TAnswer ImportVCardStep(TBookSession &session, const QString &vcfPath) {
  return ImportStep(session, vcfPath, &ImportVCards);
}

QString ImportVCardFile(TBookSession &session, const QString &vcfPath) {
  const TAnswer answer = ImportVCardStep(session, vcfPath);
  // Turns the step's error text back into a raised error, for callers that expect only a notice.
  if (!answer.Error.isEmpty())
    RaiseError(answer.Error);
  return answer.Notice;
}

QString ExportVCardFile(TBookSession &session, const QString &vcfPath) {
  return ExportAddressEntries(session, vcfPath, VCardWriter());
}

} // namespace kel
