#include "organizer/file_commands.h"

#include "organizer/main_window.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QAction>
#include <QFileInfo>

namespace kel {
namespace {

// A name typed without an extension gets the dialog's default one, whichever dialog chose it.
QString WithDefaultSuffix(const QString &path, const QString &suffix) {
  if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
    return path;
  return path + QLatin1Char('.') + suffix;
}

} // namespace

void TFileCommands::Exit1Click() {
  TOrganizer &o = form_.Organizer();
  form_.ResetBookPath();
  if (!AskQuestion(QStringLiteral("New"), QStringLiteral("New address book ?")))
    return;
  o.BookPath = o.DataDir + QStringLiteral("Db0.txt");
  o.Book.LoadBook(o.BookPath);
  o.BookLoadedThisRun = true;
  o.Book.AppendTemplate();
  o.Book.SaveBook(o.BookPath);
}

void TFileCommands::Open1Click() {
  TOrganizer &o = form_.Organizer();
  form_.ResetBookPath();
  const QString path = AskOpenFileName(
      o.Form, {QStringLiteral("Open"), QStringLiteral("Text(*txt)"), o.DataDir, QString()});
  if (path.isEmpty())
    return;
  o.BookPath = path;
  o.Book.LoadBook(o.BookPath);
  o.BookLoadedThisRun = true;
}

void TFileCommands::SaveAs1Click() {
  TOrganizer &o = form_.Organizer();
  form_.ResetBookPath();
  const QString chosen =
      AskSaveFileName(o.Form, {QStringLiteral("Save  As"), QStringLiteral("Text(*.txt)"),
                               o.DataDir, QStringLiteral("txt")});
  if (chosen.isEmpty())
    return;
  // Right after start the book in memory is empty; writing that would wipe the chosen file.
  // The default book is loaded first, and if it cannot be, nothing is written.
  if (!o.BookLoadedThisRun) {
    o.Book.LoadBook(o.BookPath);
    o.BookLoadedThisRun = true;
  }
  o.Book.SaveBook(WithDefaultSuffix(chosen, QStringLiteral("txt")));
}

void ConnectFileCommands(TForm3 &form) {
  TForm3 *f = &form;
  QObject::connect(form.Exit1, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).Exit1Click(); }));
  QObject::connect(form.Open1, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).Open1Click(); }));
  QObject::connect(form.SaveAs1, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).SaveAs1Click(); }));
}

} // namespace kel
