#include "organizer/edit_commands.h"

#include "history/book_history.h"
#include "organizer/command_view.h"
#include "ui/guard.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kel {

TEditCommands::TEditCommands(QMenuBar *menuBar, TBookHistory &history, TCommandView &view)
    : QObject(menuBar), history_(history), view_(view) {
  QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("Edit1"));
  Undo1 = history_.MakeUndoAction(edit);
  Undo1->setObjectName(QStringLiteral("Undo1"));
  Redo1 = history_.MakeRedoAction(edit);
  Redo1->setObjectName(QStringLiteral("Redo1"));
  edit->addAction(Undo1);
  edit->addAction(Redo1);
  // An open cell editor takes Ctrl+Z for its own text first (a line edit overrides the
  // shortcut while it has the focus); everywhere else in the window it undoes a book step.
  ConnectHandler(Undo1, &QAction::triggered, this, &TEditCommands::Undo1Click);
  ConnectHandler(Redo1, &QAction::triggered, this, &TEditCommands::Redo1Click);
}

void TEditCommands::Undo1Click() {
  view_.Run([this] { return history_.Undo(); });
}

void TEditCommands::Redo1Click() {
  view_.Run([this] { return history_.Redo(); });
}

} // namespace kel
