#pragma once
// File > Import... and File > Export...: the address book exchanged with a vCard, CSV or LDIF
// file. An import takes the format the file's content shows (a BEGIN:VCARD line, an LDIF "dn:"
// or "version: 1" line, else CSV) and its name's extension second; an export writes the format
// of the chosen filter, or of the extension typed.

#include "book/answer.h"
#include "book/record_line.h"
#include "exchange/vcard_exchange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kel {

class TBookSession;

enum class TImportFormat { ifVCard, ifCsv, ifLdif };
enum class TExportFormat { xfVCard, xfGoogleCsv, xfOutlookCsv, xfLdif };

// The format of a file to import, from its bytes first and its name's extension second.
TImportFormat ImportFormatOf(const QByteArray &bytes, const QString &path);
// The format to export to, from the extension typed (when it names one) and else the chosen
// filter; path gets the format's extension when it was typed without one.
TExportFormat ExportFormatOf(QString &path, const QString &filter);

// The file dialogs' filters.
QString ImportFilter();
QString ExportFilter();

// File, "Import...": the file dialog, then ImportFileStep with the chosen file.
TAnswer ImportFile(TBookSession &session);
// The import of the file in one undoable change cycle, the notice in the answer; a CSV file
// whose columns no known layout names first answers with the column dialog.
TAnswer ImportFileStep(TBookSession &session, const QString &path);
// Files the entries read from the file named fileName as one undoable change, answering with
// the notice: how many were filed, the entries skipped (those in skipped, with their reasons,
// and those without a name) and the values dropped, one notice line each.
TAnswer FileEntriesStep(TBookSession &session, const QString &fileName,
                        QList<TRecordFields> entries, QStringList dropped,
                        QStringList skipped = QStringList());

// File, "Export...": the file dialog, then ExportFileAs with the chosen file and format.
TAnswer ExportFile(TBookSession &session);
// Writes the session's book's address entries to path in the format, an entry at a time into
// the file (nothing is written when there are none); returns the notice that says so.
QString ExportFileAs(TBookSession &session, const QString &path, TExportFormat format);
// The format's writer of entries, which the export streams into the file.
TEntryWriter ExportWriter(TExportFormat format);
// The bytes of the entries in the format, as the export writes them.
QByteArray ExportBytes(const QList<TRecordFields> &entries, TExportFormat format);

} // namespace kel
