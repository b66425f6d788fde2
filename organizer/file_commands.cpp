#include "organizer/file_commands.h"

#include "exchange/vcard_exchange.h"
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

template <class F> void TFileCommands::ThenShowBookPath(F &&command) {
  // The status bar names the book that record operations use from now on, also when the
  // command failed after choosing it.
  try {
    form_.Organizer().WhileBusy(command);
  } catch (...) {
    form_.ShowBookPath();
    throw;
  }
  form_.ShowBookPath();
}

void TFileCommands::Exit1Click() {
  form_.ResetBookPath();
  if (!AskQuestion(QStringLiteral("New"), QStringLiteral("New address book ?")))
    return;
  ThenShowBookPath([this] { form_.Organizer().Session.NewBook(); });
}

void TFileCommands::Open1Click() {
  TOrganizer &o = form_.Organizer();
  form_.ResetBookPath();
  const QString path = AskOpenFileName(
      o.Form, {QStringLiteral("Open"), QStringLiteral("Text(*txt)"), o.Session.DataDir, QString()});
  if (path.isEmpty())
    return;
  ThenShowBookPath([&o, &path] { o.Session.OpenBook(path); });
}

void TFileCommands::SaveAs1Click() {
  TOrganizer &o = form_.Organizer();
  form_.ResetBookPath();
  const QString chosen =
      AskSaveFileName(o.Form, {QStringLiteral("Save  As"), QStringLiteral("Text(*.txt)"),
                               o.Session.DataDir, QStringLiteral("txt")});
  if (chosen.isEmpty())
    return;
  o.WhileBusy([&] { o.Session.SaveBookAs(WithDefaultSuffix(chosen, QStringLiteral("txt"))); });
}

// The vCard commands work on the book that record operations use (BookPath): an import files
// into it in one change cycle, an export writes its address entries.
void TFileCommands::ImportVCardClick() {
  TOrganizer &o = form_.Organizer();
  const QString path =
      AskOpenFileName(o.Form, {QStringLiteral("Import vCard"),
                               QStringLiteral("vCard (*.vcf *.vcard);;All files (*)"),
                               QFileInfo(o.Session.BookPath).absolutePath(), QString(),
                               /*mustExist=*/true});
  if (path.isEmpty())
    return;
  ShowNotice(o.WhileBusy([&] { return ImportVCardFile(o.Session, path); }));
}

void TFileCommands::ExportVCardClick() {
  TOrganizer &o = form_.Organizer();
  const QString chosen =
      AskSaveFileName(o.Form, {QStringLiteral("Export vCard"), QStringLiteral("vCard (*.vcf)"),
                               QFileInfo(o.Session.BookPath).absolutePath(), QStringLiteral("vcf"),
                               /*mustExist=*/false, /*confirmOverwrite=*/true});
  if (chosen.isEmpty())
    return;
  const QString path = WithDefaultSuffix(chosen, QStringLiteral("vcf"));
  ShowNotice(o.WhileBusy([&] { return ExportVCardFile(o.Session, path); }));
}

void ConnectFileCommands(TForm3 &form) {
  TForm3 *f = &form;
  QObject::connect(form.Exit1, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).Exit1Click(); }));
  QObject::connect(form.Open1, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).Open1Click(); }));
  QObject::connect(form.SaveAs1, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).SaveAs1Click(); }));
  QObject::connect(form.ImportVCard, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).ImportVCardClick(); }));
  QObject::connect(form.ExportVCard, &QAction::triggered, f,
                   Guarded([f] { TFileCommands(*f).ExportVCardClick(); }));
}

} // namespace kel
