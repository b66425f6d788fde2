#include "organizer/record_commands.h"

#include "ui/messages.h"

#include <QStringList>

namespace kel {

namespace {

// Delete and Edit go on only with a record picked and the user's Yes to question.
bool ConfirmPickedRecord(const TOrganizer &org, const QString &question, const QString &caption) {
  if (!org.RecordSelected) {
    ShowNotice(QString::fromLatin1(kChooseRecordNotice));
    return false;
  }
  return AskQuestion(question, caption);
}

} // namespace

QString ForbiddenCharacters(const TRecordFields &fields) {
  bool star = false, hash = false, cr = false, lf = false;
  for (const QByteArray &field : fields) {
    star = star || field.contains('*');
    hash = hash || field.contains('#');
    cr = cr || field.contains('\r');
    lf = lf || field.contains('\n');
  }
  QStringList found;
  if (star)
    found << QStringLiteral("\"*\"");
  if (hash)
    found << QStringLiteral("\"#\"");
  if (cr)
    found << QStringLiteral("CR (line break)");
  if (lf)
    found << QStringLiteral("LF (line break)");
  if (found.isEmpty())
    return QString();
  return found.join(QStringLiteral(", "));
}

std::optional<QByteArray> TRecordCommands::CheckRecord(const QByteArray &kind,
                                                       const TRecordFields &fields) {
  const std::optional<QByteArray> key = TRecordBook::SectionKey(kind, fields[0]);
  if (!key) {
    ShowNotice(QString::fromLatin1(kNoKeyNotice));
    return std::nullopt;
  }
  const QString forbidden = ForbiddenCharacters(fields);
  if (!forbidden.isEmpty()) {
    ShowNotice(QStringLiteral("A field cannot hold these characters: %1. Nothing was filed.")
                   .arg(forbidden));
    return std::nullopt;
  }
  return key;
}

void TRecordCommands::FileRecord(const QByteArray &kind, const TRecordFields &fields) {
  const std::optional<QByteArray> key = CheckRecord(kind, fields);
  if (!key)
    return;
  org_.Book.LoadBook(org_.BookPath);
  org_.BookLoadedThisRun = true;
  org_.Book.InsertRecord(*key, TRecordBook::MakeRecordLine(fields));
  org_.Book.SaveBook(org_.BookPath);
}

void TRecordCommands::Button6Click() {
  const TRecordFields fields = editor_.ReadRecordFields();
  if (fields[0].isEmpty()) {
    ShowNotice(QString::fromLatin1(kNoKeyNotice));
    return;
  }
  FileRecord(org_.RecordKind, fields);
}

bool TRecordCommands::LoadPickedBook() {
  org_.Book.LoadBook(org_.BookPath);
  org_.BookLoadedThisRun = true;
  const int index = org_.SelectedLine;
  // An Add, a File command or a later search may have moved the lines since the pick: the
  // index then names another line, which must not be touched.
  if (index < 0 || index >= org_.Book.Count() || org_.Book.Line(index) != org_.SelectedText) {
    org_.RecordSelected = false;
    ShowNotice(QString::fromLatin1(kChooseRecordNotice));
    return false;
  }
  return true;
}

bool TRecordCommands::RemoveSelectedLine() {
  if (!LoadPickedBook())
    return false;
  org_.Book.DeleteLine(org_.SelectedLine);
  org_.Book.SaveBook(org_.BookPath);
  return true;
}

void TRecordCommands::Button12Click() {
  if (!ConfirmPickedRecord(org_, QStringLiteral("Delete?"), QStringLiteral("Delete record")))
    return;
  if (RemoveSelectedLine())
    org_.RecordSelected = false;
}

void TRecordCommands::Button13Click() {
  if (!ConfirmPickedRecord(org_, QStringLiteral("Edit?"), QStringLiteral("Edit record")))
    return;
  const TRecordFields fields = editor_.ReadRecordFields();
  const std::optional<QByteArray> key = CheckRecord(org_.RecordKind, fields);
  if (!key)
    return;
  // One change cycle: the old line goes and the new one is filed in the same save, so a
  // failing save can never leave the record deleted and not filed again.
  if (!LoadPickedBook())
    return;
  org_.Book.DeleteLine(org_.SelectedLine);
  org_.Book.InsertRecord(*key, TRecordBook::MakeRecordLine(fields));
  org_.Book.SaveBook(org_.BookPath);
  org_.RecordSelected = false;
}

} // namespace kel
