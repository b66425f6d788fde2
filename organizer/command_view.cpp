#include "organizer/command_view.h"

#include "organizer/field_editor.h"
#include "organizer/result_panel.h"
#include "organizer/status_line.h"
#include "ui/messages.h"

#include <QFileInfo>

namespace kel {

void TCommandView::Show(const TAnswer &answer) {
  if (answer.Kind)
    editor_.ShowKind(*answer.Kind);
  if (answer.NewEntry)
    editor_.StartEntry(*answer.NewEntry);
  panel_.SetHeaders(answer.Headers);
  if (answer.Rows)
    panel_.ShowRows(*answer.Rows);
  if (answer.Record)
    editor_.ShowRecord(*answer.Record);
  if (answer.PickedRow)
    panel_.MarkPicked(answer.PickedRow);
  if (answer.Status)
    status_.Show(*answer.Status);
  if (!answer.Notice.isEmpty())
    ShowNotice(answer.Notice);
  if (!answer.Error.isEmpty())
    ShowRaisedError(answer.Error);
}

bool TCommandView::Ask(const TQuestion &question) {
  return AskQuestion(question.Text, question.Caption);
}

QString TCommandView::ChooseFile(const TFileChoice &choice) {
  const TFileDialogRequest request{choice.Caption,       choice.Filter,    choice.Directory,
                                   choice.DefaultSuffix, choice.MustExist, choice.ConfirmOverwrite};
  return choice.Kind == TDialogKind::dkOpen ? AskOpenFileName(form_, request)
                                            : AskSaveFileName(form_, request);
}

bool TCommandView::BookIsLarge() const {
  // About 60 000 records: from there a load and an atomic save take a tenth of a second or more.
  constexpr qint64 kLargeBook = 8 * 1024 * 1024;
  return QFileInfo(session_.BookPath).size() >= kLargeBook;
}

} // namespace kel
