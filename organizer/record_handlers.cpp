/*
 * Ties the clicks on the controls held in TOrganizer to the handlers of the parts. Each click
 * builds a temporary part on the shared TOrganizer, calls one handler and drops the part, so
 * whatever must last until the next click has to live outside the part. The controls must exist
 * before ConnectRecordHandlers runs, and the TOrganizer must outlive the connections, which hold
 * it by reference.
 */
#include "organizer/record_handlers.h"

#include "organizer/field_editor.h"
#include "organizer/record_commands.h"
#include "organizer/result_panel.h"
#include "organizer/search.h"
#include "ui/guard.h"
#include "ui/picture.h"

#include <QPushButton>

namespace kel {
namespace {

// Part cannot be deduced from the arguments, so the caller names it; the handler's type is
// deduced.
template <class Part, class Handler>
void ConnectButton(QPushButton *button, QObject *context, TOrganizer &o, Handler handler) {
  QObject::connect(button, &QPushButton::clicked, context,
                   Guarded([&o, handler] { (Part(o).*handler)(); }));
}

template <class Signal, class Handler>
void ConnectIcon(TPicture *icon, Signal signal, QObject *context, TOrganizer &o, Handler handler) {
  QObject::connect(icon, signal, context, Guarded([&o, handler] { (TResultPanel(o).*handler)(); }));
}

} // namespace

void ConnectRecordHandlers(TOrganizer &o, QObject *context) {
  ConnectButton<TFieldEditor>(o.Button1, context, o, &TFieldEditor::Button1Click);
  ConnectButton<TFieldEditor>(o.Button9, context, o, &TFieldEditor::Button9Click);
  ConnectButton<TRecordCommands>(o.Button6, context, o, &TRecordCommands::Button6Click);
  ConnectButton<TRecordCommands>(o.Button12, context, o, &TRecordCommands::Button12Click);
  ConnectButton<TRecordCommands>(o.Button13, context, o, &TRecordCommands::Button13Click);
  ConnectButton<TSearch>(o.Button7, context, o, &TSearch::Button7Click);
  ConnectButton<TSearch>(o.Button10, context, o, &TSearch::Button10Click);

  using TClick = void (TResultPanel::*)();
  // The order is that of the rows: index 0 pairs RowIcons[0] with Image4Click, index 11 pairs
  // RowIcons[11] with Image15Click.
  const TClick clicks[kPanelRows] = {
      &TResultPanel::Image4Click,  &TResultPanel::Image5Click,  &TResultPanel::Image6Click,
      &TResultPanel::Image7Click,  &TResultPanel::Image8Click,  &TResultPanel::Image9Click,
      &TResultPanel::Image10Click, &TResultPanel::Image11Click, &TResultPanel::Image12Click,
      &TResultPanel::Image13Click, &TResultPanel::Image14Click, &TResultPanel::Image15Click};
  for (int n = 0; n < kPanelRows; ++n)
    ConnectIcon(o.RowIcons[static_cast<size_t>(n)], &TPicture::Clicked, context, o, clicks[n]);
  // Row 0 alone gets a double-click handler, beside its Clicked connection from the loop.
  ConnectIcon(o.RowIcons[0], &TPicture::DoubleClicked, context, o, &TResultPanel::Image4DblClick);
}

} // namespace kel
