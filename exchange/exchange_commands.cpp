/*
 * Moves address entries between the session's book and vCard, CSV or LDIF files. An import reads
 * the chosen file, settles its format and files the entries; a CSV file with unknown columns takes
 * a detour through a column dialog first. A step that needs the user returns an answer whose
 * OnChosen callback carries on later. Those callbacks hold the session by reference, so it has to
 * outlive the open dialog. An export settles path and format together, then hands the format's
 * writer to the code that streams the book's entries out.
 */
#include "exchange/exchange_commands.h"

#include "book/answered.h"
#include "book/book_session.h"
#include "core/file_errors.h"
#include "core/whole_file.h"
#include "exchange/contact_fields.h"
#include "exchange/csv.h"
#include "exchange/csv_table.h"
#include "exchange/ldif.h"
#include "exchange/vcard.h"
#include "exchange/vcard_exchange.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kel {
namespace {

// These texts are keys as well as labels: ExportFilter lists them and ExportFormatOf compares the
// chosen filter with them, so both must use the same constants. The vCard text is not compared, as
// vCard is what remains when no other filter matches.
const char *const kVCardFilter = "vCard 4.0 (*.vcf)";
const char *const kGoogleFilter = "CSV, Google Contacts (*.csv)";
const char *const kOutlookFilter = "CSV, Outlook (*.csv)";
const char *const kLdifFilter = "LDIF (*.ldif)";

// The field names the column dialog offers, as the field editor names an address entry's rows.
QStringList FieldNames() {
  // The position is the field number, 0 to 8, that MappedCsvEntries expects for a column, so the
  // order must not change: "Street" is 4 and "Fax" is 6.
  return {QStringLiteral("Full Name"),
          QStringLiteral("Home phone"),
          QStringLiteral("Personal phone"),
          QStringLiteral("Business phone"),
          QStringLiteral("Street"),
          QStringLiteral("City"),
          QStringLiteral("Fax"),
          QStringLiteral("e-mail"),
          QStringLiteral("Web page")};
}

bool HasLine(const QByteArray &bytes, const QRegularExpression &line) {
  // The first 64 KiB tell: a vCard or LDIF file shows its kind in its first lines.
  return line.match(QString::fromLatin1(bytes.left(64 * 1024))).hasMatch();
}

QString Plural(qsizetype count, const char *one, const char *many) {
  return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// The closing notice: entries filed, one line per reason rows were skipped, then the values
// that could not be kept.
QString Notice(int imported, const QStringList &skipped, const QStringList &dropped) {
  QStringList lines;
  lines.append(imported == 0 ? QStringLiteral("No entries imported.")
                             : Plural(imported, "entry", "entries") + QStringLiteral(" imported."));
  // Equal reasons share one line, which is why callers append the same text for every row: three
  // nameless rows give "3 rows skipped: no name in any name column."
  for (const auto &[reason, count] : CountedTexts(skipped))
    lines.append(QStringLiteral("%1 skipped: %2.").arg(Plural(count, "row", "rows"), reason));
  lines += dropped;
  return lines.join(u'\n');
}

TAnswer NoticeAnswer(const QString &text) {
  TAnswer answer;
  answer.Notice = text;
  return answer;
}

TAnswer ImportCsv(TBookSession &session, const QString &path, const QByteArray &bytes) {
  const QString name = QFileInfo(path).fileName();
  // The Binary and Empty answers have to come before the layout test, because front() needs at
  // least one row.
  TCsvRows read = ReadCsv(bytes);
  if (read.Binary)
    return NoticeAnswer(QStringLiteral("The file is not a vCard, CSV or LDIF file: no entries "
                                       "imported."));
  if (read.Empty)
    return NoticeAnswer(QStringLiteral("The file is empty: no entries imported."));
  const TCsvLayout layout = CsvLayoutOf(read.Rows.front());
  if (layout != TCsvLayout::clUnknown) {
    TCsvEntries entries = CsvEntries(layout, read.Rows);
    return FileEntriesStep(session, name, std::move(entries.Entries), std::move(entries.Dropped));
  }
  TColumnChoice choice;
  choice.Caption = QStringLiteral("Import %1").arg(name);
  choice.Prompt = QStringLiteral("No known program's columns were found in %1. Choose the field "
                                 "each column goes to; nothing is filed before you choose Import.")
                      .arg(QDir::toNativeSeparators(path));
  // The dialog shows at most eight rows, while the two guesses below are given the whole table.
  choice.Preview = read.Rows.mid(0, 8);
  choice.FieldNames = FieldNames();
  choice.Proposed.FirstRowIsHeader = CsvLooksLikeHeader(read.Rows);
  choice.Proposed.Fields = GuessCsvColumns(read.Rows);
  // This move empties read.Rows, so the preview and both guesses must be taken before it. The
  // callback runs after this function has returned; the shared pointer keeps the rows alive for
  // it, and copying the callback does not copy the table.
  auto rows = std::make_shared<const QList<QStringList>>(std::move(read.Rows));
  choice.OnChosen = [&session, name, rows](const TColumnReply &reply) {
    // The user's answer on the header counts here, not the guess. MappedCsvEntries treats every
    // row it gets as an entry, unlike CsvEntries, which expects the header line first.
    const QList<QStringList> entryRows = reply.FirstRowIsHeader ? rows->mid(1) : *rows;
    TCsvEntries entries = MappedCsvEntries(entryRows, reply.Fields);
    return FileEntriesStep(session, name, std::move(entries.Entries), std::move(entries.Dropped));
  };
  TAnswer answer;
  answer.ColumnChoice = std::move(choice);
  return answer;
}

// What an import files, kept for the step that tries again when another copy holds the book.
struct TFiling {
  QString FileName;
  QList<TRecordFields> Entries;
  QStringList Unnamed; // one reason per row skipped before filing
  QStringList Dropped;
};

// The second callback starts the same cycle over with the same filing. The data is shared and
// const, so each attempt begins from what was read from the file, without reading it again.
TAnswer FilingCycle(TBookSession &session, std::shared_ptr<const TFiling> filing) {
  return Answered([&](TAnswer &answer) {
    answer = session.ChangeBook(
        [&](TRecordBook &book, TAnswer &changed) {
          // FileAddressEntries gets a copy it may change; the reasons in filing stay as they were,
          // so another attempt does not count them twice.
          QStringList skipped = filing->Unnamed;
          const int imported = FileAddressEntries(book, filing->Entries, skipped);
          changed.Notice = Notice(imported, skipped, filing->Dropped);
          // The returned text names the change, such as "Import friends.csv"; it is empty when no
          // entry was filed.
          return imported > 0 ? QStringLiteral("Import %1").arg(filing->FileName) : QString();
        },
        [&session, filing] { return FilingCycle(session, filing); });
  });
}

} // namespace

// Content beats the name: a vCard saved as friends.csv is still read as a vCard. Whatever neither
// content nor extension identifies falls through to CSV, so ImportCsv also has to answer for empty
// and binary files.
TImportFormat ImportFormatOf(const QByteArray &bytes, const QString &path) {
  static const QRegularExpression vcard(
      QStringLiteral("(^|[\\r\\n])[ \\t]*BEGIN[ \\t]*:[ \\t]*VCARD"),
      QRegularExpression::CaseInsensitiveOption);
  // The version number must end its line, so "version: 1" matches but "version: 10" does not. The
  // multiline option lets $ match at the end of any line, which a bare "dn:" needs.
  static const QRegularExpression ldif(
      QStringLiteral("(^|[\\r\\n])(dn::?[ \\t]|dn::?$|version:[ \\t]*1[ \\t]*($|[\\r\\n]))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  if (HasLine(bytes, vcard))
    return TImportFormat::ifVCard;
  if (HasLine(bytes, ldif))
    return TImportFormat::ifLdif;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"vcf" || suffix == u"vcard")
    return TImportFormat::ifVCard;
  if (suffix == u"ldif" || suffix == u"ldi")
    return TImportFormat::ifLdif;
  return TImportFormat::ifCsv;
}

// A recognised extension wins over the filter. Only .csv still needs the filter, because two
// layouts share it: friends.csv is written in Outlook's layout under the Outlook filter and in
// Google's under any other, even the vCard one.
TExportFormat ExportFormatOf(QString &path, const QString &filter) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool outlook = filter == QLatin1String(kOutlookFilter);
  if (suffix == u"vcf" || suffix == u"vcard")
    return TExportFormat::xfVCard;
  if (suffix == u"csv")
    return outlook ? TExportFormat::xfOutlookCsv : TExportFormat::xfGoogleCsv;
  if (suffix == u"ldif" || suffix == u"ldi")
    return TExportFormat::xfLdif;
  // vCard is the fallback, also for an empty or unknown filter.
  TExportFormat format = TExportFormat::xfVCard;
  QString extension = QStringLiteral("vcf");
  if (filter == QLatin1String(kGoogleFilter) || outlook) {
    format = outlook ? TExportFormat::xfOutlookCsv : TExportFormat::xfGoogleCsv;
    extension = QStringLiteral("csv");
  } else if (filter == QLatin1String(kLdifFilter)) {
    format = TExportFormat::xfLdif;
    extension = QStringLiteral("ldif");
  }
  // The caller's path changes here: "friends" with a CSV filter becomes "friends.csv". Callers
  // must write to the path as it stands after this call.
  path = WithDefaultSuffix(path, extension);
  return format;
}

QString ImportFilter() {
  return QStringLiteral("Address books (*.vcf *.vcard *.csv *.ldif *.ldi);;vCard (*.vcf *.vcard);;"
                        "CSV (*.csv);;LDIF (*.ldif *.ldi);;All files (*)");
}

QString ExportFilter() {
  return QStringList{QString::fromLatin1(kVCardFilter), QString::fromLatin1(kGoogleFilter),
                     QString::fromLatin1(kOutlookFilter), QString::fromLatin1(kLdifFilter)}
      .join(QStringLiteral(";;"));
}

TAnswer ImportFile(TBookSession &session) {
  TFileChoice choice;
  choice.Kind = TDialogKind::dkOpen;
  choice.Caption = QStringLiteral("Import");
  choice.Filter = ImportFilter();
  choice.MustExist = true;
  choice.Directory = QFileInfo(session.BookPath).absolutePath();
  // Nothing has been read yet at this point; the work starts when the dialog calls back with a
  // path.
  choice.OnChosen.Run = [&session](const QString &chosen) {
    return ImportFileStep(session, chosen);
  };
  TAnswer answer;
  answer.FileChoice = std::move(choice);
  return answer;
}

TAnswer ImportFileStep(TBookSession &session, const QString &path) {
  return Answered([&](TAnswer &done) {
    QByteArray bytes = ReadWholeFile(path);
    const TImportFormat format = ImportFormatOf(bytes, path);
    if (format == TImportFormat::ifCsv) {
      done = ImportCsv(session, path, bytes);
      return;
    }
    // The step reads the file itself (again when it is tried again): one copy held, not two.
    bytes = QByteArray();
    done =
        ImportStep(session, path, format == TImportFormat::ifVCard ? &ImportVCards : &ImportLdif);
  });
}

// Sorts out nameless entries before the book is touched. Of five entries with two blank names,
// three go on to filing and two add a reason to Unnamed, behind the reasons passed in skipped.
TAnswer FileEntriesStep(TBookSession &session, const QString &fileName,
                        QList<TRecordFields> entries, QStringList dropped, QStringList skipped) {
  // A row with no name is the importer's to skip: the reason names the columns, not a vCard's.
  auto filing = std::make_shared<TFiling>();
  filing->FileName = fileName;
  filing->Dropped = std::move(dropped);
  filing->Unnamed = std::move(skipped);
  filing->Entries.reserve(entries.size());
  for (TRecordFields &fields : entries) {
    // Trimming serves the test only: a name of nothing but blanks counts as missing, while a kept
    // entry moves on with its name unaltered.
    if (fields[0].trimmed().isEmpty())
      filing->Unnamed.append(QStringLiteral("no name in any name column"));
    else
      filing->Entries.append(std::move(fields));
  }
  return FilingCycle(session, filing);
}

TAnswer ExportFile(TBookSession &session) {
  TFileChoice choice;
  choice.Kind = TDialogKind::dkSave;
  choice.Caption = QStringLiteral("Export");
  choice.Filter = ExportFilter();
  choice.DefaultSuffix = QStringLiteral("vcf"); // the dialog gives each filter's own
  choice.ConfirmOverwrite = true;
  choice.Directory = QFileInfo(session.BookPath).absolutePath();
  // The string is created before the dialog opens and shared with the callback, which reads the
  // filter only once a file is chosen. The callback holds its own pointer, since choice is moved
  // into the answer below.
  choice.ChosenFilter = std::make_shared<QString>();
  choice.OnChosen.Run = [&session, filter = choice.ChosenFilter](const QString &chosen) {
    return Answered([&](TAnswer &done) {
      // A copy, because ExportFormatOf may add an extension; it has to run before ExportFileAs
      // uses the path.
      QString path = chosen;
      const TExportFormat format = ExportFormatOf(path, *filter);
      done.Notice = ExportFileAs(session, path, format);
    });
  };
  TAnswer answer;
  answer.FileChoice = std::move(choice);
  return answer;
}

// A writer pairs a head, written once, with a function that appends one entry. The csv helper
// makes such a function from one that only builds a row.
TEntryWriter ExportWriter(TExportFormat format) {
  const auto csv = [](QStringList (*row)(const TRecordFields &fields)) {
    return [row](QByteArray &out, const TRecordFields &fields) { AppendCsvRow(out, row(fields)); };
  };
  QByteArray head;
  switch (format) {
  case TExportFormat::xfGoogleCsv:
    AppendCsvRow(head, GoogleCsvHeader());
    return {head, csv(&GoogleCsvRow)};
  case TExportFormat::xfOutlookCsv:
    // The assignment replaces whatever head holds, so the byte order mark must be set before the
    // header row is appended.
    head = kUtf8Bom;
    AppendCsvRow(head, OutlookCsvHeader());
    return {head, csv(&OutlookCsvRow)};
  case TExportFormat::xfLdif:
    return {head, &AppendLdifRecord};
  case TExportFormat::xfVCard:
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enum.
    break;
  }
  return VCardWriter();
}

// Uses the same writer as ExportFileAs, so both give the same format, but the whole result is held
// in memory.
QByteArray ExportBytes(const QList<TRecordFields> &entries, TExportFormat format) {
  const TEntryWriter writer = ExportWriter(format);
  return AppendEntries(entries, writer.Append, writer.Head);
}

QString ExportFileAs(TBookSession &session, const QString &path, TExportFormat format) {
  return ExportAddressEntries(session, path, ExportWriter(format));
}

} // namespace kel
