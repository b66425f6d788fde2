/*
 * Builds the Edit menu and routes its items to the history, the session and the find bar. The
 * handlers keep no state: those that change or list something wrap the call in a lambda for the
 * command view to run, and the find items go to the find bar. Only Find Next chooses its target at
 * the click.
 */
#include "organizer/edit_commands.h"

#include "book/book_session.h"
#include "calendar/today.h"
#include "history/book_history.h"
#include "organizer/command_view.h"
#include "organizer/find_bar.h"
#include "ui/controls.h"
#include "ui/guard.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kel {

// The menu bar owns this object as its QObject parent. The four references are borrowed and must
// outlive the menu's use.
TEditCommands::TEditCommands(QMenuBar *menuBar, TBookSession &session, TBookHistory &history,
                             TCommandView &view, TFindBar &find)
    : QObject(menuBar), session_(session), history_(history), view_(view), find_(find) {
  QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("Edit1"));
  // The history makes these two actions itself, so they get their object names and their places in
  // the menu by hand here.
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
  edit->addSeparator();
  Find1 = MakeMenuItem(edit, "Find1", QStringLiteral("&Find..."), QKeySequence::Find);
  FindNext1 =
      MakeMenuItem(edit, "FindNext1", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3));
  ConnectHandler(Find1, &QAction::triggered, this, &TEditCommands::Find1Click);
  ConnectHandler(FindNext1, &QAction::triggered, this, &TEditCommands::FindNext1Click);
  edit->addSeparator();
  ComingNotes1 = MakeMenuItem(edit, "ComingNotes1", QStringLiteral("&Coming Notes"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  ConnectHandler(ComingNotes1, &QAction::triggered, this, &TEditCommands::ComingNotes1Click);
}

void TEditCommands::Find1Click() { find_.Open(); }

void TEditCommands::FindNext1Click() {
  // F3 serves two lists: the session's notes while they are shown, otherwise the find bar, which
  // opens instead when it is hidden or blank.
  if (session_.NotesListed())
    view_.Run([this] { return session_.NextNotes(); });
  else
    find_.FindNext();
}

void TEditCommands::ComingNotes1Click() {
  // TodayDate() is called inside the lambda, so the list starts from the day of the command even
  // if the program has run past midnight.
  view_.Run([this] { return session_.ListComingNotes(TodayDate()); });
}

void TEditCommands::Undo1Click() {
  view_.Run([this] { return history_.Undo(); });
}

void TEditCommands::Redo1Click() {
  view_.Run([this] { return history_.Redo(); });
}

} // namespace kel
