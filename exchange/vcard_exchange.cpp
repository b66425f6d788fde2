#include "exchange/vcard_exchange.h"

#include "book/answered.h"
#include "book/book_session.h"
#include "core/checked_writer.h"
#include "core/file_errors.h"
#include "exchange/contact_fields.h"
#include "exchange/vcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kel {

TImportResult ImportVCards(TRecordBook &book, const QByteArray &vcf) {
  TVCardRead read = ReadVCards(vcf);
  TImportResult result;
  result.Empty = read.Empty;
  result.NotVCard = read.NotVCard;
  result.Skipped = std::move(read.Skipped);
  result.Imported = FileAddressEntries(book, std::move(read.Cards), result.Skipped);
  return result;
}

QString ImportNotice(const TImportResult &result) {
  if (result.Empty)
    return QStringLiteral("The file is empty: no entries imported.");
  if (result.NotVCard)
    return QStringLiteral("The file is not a vCard file (no BEGIN:VCARD line): no entries "
                          "imported.");
  QStringList lines;
  if (result.Imported == 0)
    lines.append(QStringLiteral("No entries imported."));
  else if (result.Imported == 1)
    lines.append(QStringLiteral("1 entry imported."));
  else
    lines.append(QStringLiteral("%1 entries imported.").arg(result.Imported));
  QStringList reasons; // in the order they first occur
  QList<int> counts;
  for (const QString &reason : result.Skipped) {
    const qsizetype at = reasons.indexOf(reason);
    if (at < 0) {
      reasons.append(reason);
      counts.append(1);
    } else {
      ++counts[at];
    }
  }
  for (qsizetype k = 0; k < reasons.size(); ++k)
    lines.append(
        QStringLiteral("%1 %2 skipped: %3.")
            .arg(counts[k])
            .arg(counts[k] == 1 ? QStringLiteral("card") : QStringLiteral("cards"), reasons[k]));
  return lines.join(u'\n');
}

QByteArray ReadVCardFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    RaiseOpenError(path);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    RaiseOpenError(path);
  return bytes;
}

void SaveVCards(const QString &path, const QByteArray &bytes) {
  WriteWholeFile(path, [&bytes](QIODevice *device) { return WriteAll(device, bytes); });
}

TImportResult ImportVCardCycle(TRecordBook &book, const QString &bookPath, const QByteArray &vcf) {
  book.LoadBook(bookPath);
  const TImportResult result = ImportVCards(book, vcf);
  if (result.Imported > 0)
    book.SaveBook(bookPath);
  return result;
}

int ExportVCardCycle(TRecordBook &book, const QString &bookPath, const QString &vcfPath) {
  book.LoadBook(bookPath);
  const QList<TRecordFields> entries = AddressEntries(book);
  SaveVCards(vcfPath, WriteVCards(entries));
  return static_cast<int>(entries.size());
}

QString ImportVCardFile(TBookSession &session, const QString &vcfPath) {
  const QByteArray vcf = ReadVCardFile(vcfPath);
  const TImportResult result = ImportVCardCycle(session.Book, session.BookPath, vcf);
  session.BookLoadedThisRun = true;
  return ImportNotice(result);
}

QString ExportVCardFile(TBookSession &session, const QString &vcfPath) {
  session.LoadBook();
  const QList<TRecordFields> entries = AddressEntries(session.Book);
  if (entries.isEmpty())
    return QStringLiteral("The book holds no address entries. Nothing was exported.");
  SaveVCards(vcfPath, WriteVCards(entries));
  return QStringLiteral("%1 address %2 exported to %3.")
      .arg(entries.size())
      .arg(entries.size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
      .arg(QDir::toNativeSeparators(vcfPath));
}

TAnswer ImportVCard(TBookSession &session) {
  TAnswer answer;
  TFileChoice choice{TDialogKind::dkOpen,
                     QStringLiteral("Import vCard"),
                     QStringLiteral("vCard (*.vcf *.vcard);;All files (*)"),
                     QFileInfo(session.BookPath).absolutePath(),
                     QString(),
                     {},
                     /*MustExist=*/true,
                     /*ConfirmOverwrite=*/false};
  choice.OnChosen.Run = [&session](const QString &path) {
    return Answered([&](TAnswer &done) { done.Notice = ImportVCardFile(session, path); });
  };
  answer.FileChoice = std::move(choice);
  return answer;
}

TAnswer ExportVCard(TBookSession &session) {
  TAnswer answer;
  TFileChoice choice{TDialogKind::dkSave,
                     QStringLiteral("Export vCard"),
                     QStringLiteral("vCard (*.vcf)"),
                     QFileInfo(session.BookPath).absolutePath(),
                     QStringLiteral("vcf"),
                     {},
                     /*MustExist=*/false,
                     /*ConfirmOverwrite=*/true};
  choice.OnChosen.Run = [&session](const QString &chosen) {
    const QString path = WithDefaultSuffix(chosen, QStringLiteral("vcf"));
    return Answered([&](TAnswer &done) { done.Notice = ExportVCardFile(session, path); });
  };
  answer.FileChoice = std::move(choice);
  return answer;
}

} // namespace kel
