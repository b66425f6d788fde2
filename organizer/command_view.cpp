/*
 * Carries the book session's answers and questions to the window's widgets and dialogs, and turns
 * the user's choices back into replies. Show spreads one answer over the editor, the result panel
 * and the status line, while the Choose functions fill a dialog request from the session's choice
 * and convert what comes back. BookIsLarge decides whether work on the book runs under the busy
 * cursor.
 */
#include "organizer/command_view.h"

#include "organizer/field_editor.h"
#include "organizer/result_panel.h"
#include "organizer/status_line.h"
#include "ui/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace kel {

void TCommandView::Show(const TAnswer &answer) {
  if (answer.Kind)
    editor_.ShowKind(*answer.Kind);
  if (answer.NewEntry)
    editor_.StartEntry(*answer.NewEntry);
  // The headers are set for every answer, and before any rows; the other parts are skipped when
  // absent.
  panel_.SetHeaders(answer.Headers);
  if (answer.Rows)
    panel_.ShowRows(*answer.Rows);
  if (answer.Record)
    editor_.ShowRecord(*answer.Record);
  if (answer.PickedRow)
    panel_.MarkPicked(answer.PickedRow);
  if (answer.Status)
    status_.Show(*answer.Status);
  // Messages come last, when the widgets have already been given the answer.
  if (!answer.Notice.isEmpty())
    ShowNotice(answer.Notice);
  if (!answer.Error.isEmpty())
    ShowRaisedError(answer.Error);
}

bool TCommandView::Ask(const TQuestion &question) {
  return AskQuestion(question.Text, question.Caption);
}

QString TCommandView::ChooseFile(const TFileChoice &choice) {
  // The values are matched by position, so their order must follow the members of
  // TFileDialogRequest. get() only lends the pointer; choice keeps its hold on the filter.
  const TFileDialogRequest request{
      choice.Caption,   choice.Filter,           choice.Directory,         choice.DefaultSuffix,
      choice.MustExist, choice.ConfirmOverwrite, choice.ChosenFilter.get()};
  return choice.Kind == TDialogKind::dkOpen ? AskOpenFileName(form_, request)
                                            : AskSaveFileName(form_, request);
}

QString TCommandView::ChooseBackup(const TBackupChoice &choice) {
  TChoiceRequest request;
  request.Caption = choice.Caption;
  request.Prompt = QStringLiteral("The backups of %1, newest first. The one you choose becomes "
                                  "the book again; Undo takes it back.")
                       .arg(QDir::toNativeSeparators(choice.BookPath));
  request.Headers = {QStringLiteral("Made"), QStringLiteral("Records")};
  request.ChooseText = QStringLiteral("Restore");
  const QLocale locale;
  for (const TBackupRow &backup : choice.Backups) {
    request.Rows.append(
        {backup.Made.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
         backup.Records < 0 ? QStringLiteral("cannot be read") : locale.toString(backup.Records)});
  }
  const int row = AskChoice(form_, request);
  // Rows were added in the order of Backups, so the row number indexes both. A number outside the
  // list gives an empty path.
  return row < 0 || row >= choice.Backups.size() ? QString() : choice.Backups.at(row).Path;
}

std::optional<TColumnReply> TCommandView::ChooseColumns(const TColumnChoice &choice) {
  TColumnsRequest request;
  request.Caption = choice.Caption;
  request.Prompt = choice.Prompt;
  request.Preview = choice.Preview;
  request.FieldNames = choice.FieldNames;
  request.Fields = choice.Proposed.Fields;
  request.FirstRowIsHeader = choice.Proposed.FirstRowIsHeader;
  request.ChooseText = QStringLiteral("Import");
  const std::optional<TColumnsAnswer> answer = AskColumns(form_, request);
  if (!answer)
    return std::nullopt;
  return TColumnReply{answer->Fields, answer->FirstRowIsHeader};
}

bool TCommandView::BookIsLarge() const {
  // About 60 000 records: from there a load and an atomic save take a tenth of a second or more.
  constexpr qint64 kLargeBook = 8 * 1024 * 1024;
  // The size is read anew on each call; a missing file counts as 0 and so is not large.
  return QFileInfo(session_.BookPath).size() >= kLargeBook;
}

} // namespace kel
