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

TAnswer ImportVCardStep(TBookSession &session, const QString &vcfPath) {
  return Answered([&](TAnswer &answer) {
    const QByteArray vcf = ReadVCardFile(vcfPath);
    const QString name = QStringLiteral("Import %1").arg(QFileInfo(vcfPath).fileName());
    answer = session.ChangeBook(
        [&](TRecordBook &book, TAnswer &changed) {
          changed.Notice = ImportNotice(ImportVCards(book, vcf));
          return name;
        },
        [&session, vcfPath] { return ImportVCardStep(session, vcfPath); });
  });
}

QString ImportVCardFile(TBookSession &session, const QString &vcfPath) {
  const TAnswer answer = ImportVCardStep(session, vcfPath);
  if (!answer.Error.isEmpty())
    RaiseError(answer.Error);
  return answer.Notice;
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

namespace {

// The file dialog of an exchange command, in the folder of the book in use; the command runs
// with the chosen file and answers with its notice.
TAnswer ChooseExchangeFile(const TBookSession &session, TFileChoice choice,
                           std::function<QString(const QString &chosen)> command) {
  choice.Directory = QFileInfo(session.BookPath).absolutePath();
  choice.OnChosen.Run = [command = std::move(command)](const QString &chosen) {
    return Answered([&](TAnswer &done) { done.Notice = command(chosen); });
  };
  TAnswer answer;
  answer.FileChoice = std::move(choice);
  return answer;
}

} // namespace

TAnswer ImportVCard(TBookSession &session) {
  TFileChoice choice;
  choice.Kind = TDialogKind::dkOpen;
  choice.Caption = QStringLiteral("Import vCard");
  choice.Filter = QStringLiteral("vCard (*.vcf *.vcard);;All files (*)");
  choice.MustExist = true;
  choice.Directory = QFileInfo(session.BookPath).absolutePath();
  choice.OnChosen.Run = [&session](const QString &chosen) {
    return ImportVCardStep(session, chosen);
  };
  TAnswer answer;
  answer.FileChoice = std::move(choice);
  return answer;
}

TAnswer ExportVCard(TBookSession &session) {
  TFileChoice choice;
  choice.Kind = TDialogKind::dkSave;
  choice.Caption = QStringLiteral("Export vCard");
  choice.Filter = QStringLiteral("vCard (*.vcf)");
  choice.DefaultSuffix = QStringLiteral("vcf");
  choice.ConfirmOverwrite = true;
  return ChooseExchangeFile(session, std::move(choice), [&session](const QString &chosen) {
    return ExportVCardFile(session, WithDefaultSuffix(chosen, QStringLiteral("vcf")));
  });
}

} // namespace kel
