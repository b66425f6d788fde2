#include "organizer/record_commands.h"

#include "organizer/field_editor.h"
#include "organizer/result_panel.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QLabel>
#include <QPushButton>

namespace kel {
namespace {

void ShowNoticeIfAny(const QString &notice) {
  if (!notice.isEmpty())
    ShowNotice(notice);
}

} // namespace

bool TRecordCommands::ConfirmPickedRecord(const QString &question, const QString &caption) {
  // A pick the book no longer holds is reported before the question, whose Yes could not be
  // carried out.
  const QString notice = org_.WhileBusy([this] { return org_.Session.CheckPick(); });
  if (!notice.isEmpty()) {
    ShowNotice(notice);
    return false;
  }
  return AskQuestion(question, caption);
}

void TRecordCommands::Button6Click() {
  const TRecordFields fields = TFieldEditor(org_).ReadRecordFields();
  ShowNoticeIfAny(org_.WhileBusy([&] { return org_.Session.AddRecord(fields); }));
}

void TRecordCommands::Button12Click() {
  if (ConfirmPickedRecord(QStringLiteral("Delete?"), QStringLiteral("Delete record")))
    ShowNoticeIfAny(org_.WhileBusy([this] { return org_.Session.DeletePicked(); }));
}

void TRecordCommands::Button13Click() {
  if (!ConfirmPickedRecord(QStringLiteral("Edit?"), QStringLiteral("Edit record")))
    return;
  const TRecordFields fields = TFieldEditor(org_).ReadRecordFields();
  ShowNoticeIfAny(org_.WhileBusy([&] { return org_.Session.EditPicked(fields); }));
}

void TRecordCommands::ShowSearch(const TSearchOutcome &outcome) {
  TResultPanel(org_).ShowSearch(outcome);
  ShowNoticeIfAny(outcome.Notice);
  if (!outcome.Error.isEmpty())
    RaiseError(outcome.Error);
}

void TRecordCommands::Button7Click() {
  const QByteArray name = TFieldEditor(org_).ReadField(0);
  ShowSearch(org_.WhileBusy([&] { return org_.Session.Search(name); }));
}

void TRecordCommands::Button10Click() {
  const QByteArray name = TFieldEditor(org_).ReadField(0);
  ShowSearch(org_.WhileBusy([&] { return org_.Session.Next(name); }));
}

void ConnectRecordHandlers(TOrganizer &o, QObject *context) {
  TOrganizer *org = &o;
  const auto connectButton = [org, context](QPushButton *button, auto handler) {
    QObject::connect(button, &QPushButton::clicked, context,
                     Guarded([org, handler] { handler(*org); }));
  };
  connectButton(o.Button1, [](TOrganizer &x) { TFieldEditor(x).Button1Click(); });
  connectButton(o.Button9, [](TOrganizer &x) { TFieldEditor(x).Button9Click(); });
  connectButton(o.Button6, [](TOrganizer &x) { TRecordCommands(x).Button6Click(); });
  connectButton(o.Button12, [](TOrganizer &x) { TRecordCommands(x).Button12Click(); });
  connectButton(o.Button13, [](TOrganizer &x) { TRecordCommands(x).Button13Click(); });
  connectButton(o.Button7, [](TOrganizer &x) { TRecordCommands(x).Button7Click(); });
  connectButton(o.Button10, [](TOrganizer &x) { TRecordCommands(x).Button10Click(); });

  // Image4Click .. Image15Click; a click on a row's text picks it as its icon does.
  for (int n = 1; n <= kPanelRows; ++n) {
    const size_t r = static_cast<size_t>(n - 1);
    const auto pick = [org, n] { TResultPanel(*org).ImageClick(n); };
    QObject::connect(o.RowIcons[r], &TPicture::Clicked, context, Guarded(pick));
    for (QLabel *label : {o.NameLabels[r], o.Col2Labels[r], o.Col3Labels[r]})
      OnClicks(label, pick, n == 1 ? std::function<void()>(pick) : std::function<void()>());
  }
  QObject::connect(o.RowIcons[0], &TPicture::DoubleClicked, context,
                   Guarded([org] { TResultPanel(*org).Image4DblClick(); }));
}

} // namespace kel
