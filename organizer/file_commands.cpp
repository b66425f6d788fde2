#include "organizer/file_commands.h"

#include "book/book_session.h"
#include "exchange/exchange_commands.h"
#include "organizer/address_sync.h"
#include "organizer/command_view.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kel {

TFileCommands::TFileCommands(QMenuBar *menuBar, TBookSession &session, TCommandView &view,
                             std::function<QString()> dataDir)
    : QObject(menuBar), session_(session), view_(view), dataDir_(std::move(dataDir)) {
  CreateMenu(menuBar);
  ConnectHandlers();
}

// Captions keep their text; the "&" only underlines the mnemonic letter.
void TFileCommands::CreateMenu(QMenuBar *menuBar) {
  QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
  Exit1 = MakeMenuItem(file, "Exit1", QStringLiteral("&New"), QKeySequence::New);
  Open1 = MakeMenuItem(file, "Open1", QStringLiteral("&Open"), QKeySequence::Open);
  SaveAs1 = MakeMenuItem(file, "SaveAs1", QStringLiteral("Save &As"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  Restore1 =
      MakeMenuItem(file, "Restore1", QStringLiteral("&Restore from Backup..."), QKeySequence());
  file->addSeparator();
  Import1 = MakeMenuItem(file, "Import1", QStringLiteral("&Import..."), QKeySequence());
  Export1 = MakeMenuItem(file, "Export1", QStringLiteral("&Export..."), QKeySequence());
  Sync1 = MakeMenuItem(file, "Sync1", QStringLiteral("S&ync..."),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
  file->addSeparator();
  Exit2 = MakeMenuItem(file, "Exit2", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TFileCommands::ConnectHandlers() {
  const auto triggered = &QAction::triggered;
  ConnectHandler(Exit1, triggered, this, &TFileCommands::Exit1Click);
  ConnectHandler(Open1, triggered, this, &TFileCommands::Open1Click);
  ConnectHandler(SaveAs1, triggered, this, &TFileCommands::SaveAs1Click);
  ConnectHandler(Restore1, triggered, this, &TFileCommands::RestoreClick);
  ConnectHandler(Import1, triggered, this, &TFileCommands::Import1Click);
  ConnectHandler(Export1, triggered, this, &TFileCommands::Export1Click);
  ConnectHandler(Sync1, triggered, this, &TFileCommands::Sync1Click);
  ConnectHandler(Exit2, triggered, this, &TFileCommands::Exit2Click);
}

void TFileCommands::Exit1Click() { view_.Follow(session_.New(dataDir_())); }

void TFileCommands::Open1Click() { view_.Follow(session_.Open(dataDir_())); }

void TFileCommands::SaveAs1Click() { view_.Follow(session_.SaveAs(dataDir_())); }

// The backups of the book in use, each with its record count (read from each file, so the busy
// cursor shows for a large book).
void TFileCommands::RestoreClick() {
  view_.Run([this] { return session_.RestoreBackup(); });
}

// The exchange commands work on the book that record operations use (BookPath): an import files
// a vCard, CSV or LDIF file into it in one change cycle, an export writes its address entries.
void TFileCommands::Import1Click() { view_.Follow(kel::ImportFile(session_)); }

void TFileCommands::Export1Click() { view_.Follow(kel::ExportFile(session_)); }

// The book that record operations use, synced with the CardDAV address book of its account.
void TFileCommands::Sync1Click() { SyncWithServer(session_, view_); }

void TFileCommands::Exit2Click() { emit ExitRequested(); }

} // namespace kel
