#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QQueue>

namespace kel {
namespace {

struct TSeam {
  bool enabled = false;
  QQueue<bool> answers;
  QQueue<QString> fileNames;
  QStringList notices;
  QStringList errors;
  QStringList questions;
  QList<TFileDialogRequest> dialogs;
  std::function<void(const QString &, const QString &, bool)> questionAsked;
};

TSeam &Seam() {
  static TSeam seam;
  return seam;
}

QWidget *DialogParent() { return QApplication::activeWindow(); }

// A box with the program's title and an OK button, shown modally.
void ShowOkBox(QMessageBox::Icon icon, const QString &text) {
  QMessageBox box(icon, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok, DialogParent());
  box.exec();
}

QString SeamFileName(const TFileDialogRequest &request) {
  TSeam &seam = Seam();
  seam.dialogs.append(request);
  return seam.fileNames.isEmpty() ? QString() : seam.fileNames.dequeue();
}

} // namespace

QString ErrorBoxText(const QString &text) {
  return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

void ShowNotice(const QString &text) {
  if (Seam().enabled) {
    Seam().notices.append(text);
    return;
  }
  ShowOkBox(QMessageBox::NoIcon, text);
}

bool AskQuestion(const QString &text, const QString &caption) {
  if (Seam().enabled) {
    Seam().questions.append(caption + QLatin1Char('|') + text);
    const bool yes = Seam().answers.isEmpty() ? true : Seam().answers.dequeue();
    if (Seam().questionAsked)
      Seam().questionAsked(caption, text, yes);
    return yes;
  }
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  DialogParent());
  return box.exec() != QMessageBox::No;
}

void ShowRaisedError(const QString &text) {
  const QString shown = ErrorBoxText(text);
  if (Seam().enabled) {
    Seam().errors.append(shown);
    return;
  }
  ShowOkBox(QMessageBox::Critical, shown);
}

QString AskOpenFileName(QWidget *parent, const TFileDialogRequest &request) {
  if (Seam().enabled)
    return SeamFileName(request);
  QFileDialog dialog(parent, request.caption, request.directory, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name of a file that does not exist is accepted once the user agrees to create it.
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString path = dialog.selectedFiles().constFirst();
    if (QFileInfo::exists(path))
      return path;
    const QString text = QStringLiteral("%1\nThis file does not exist.\nCreate the file?")
                             .arg(QDir::toNativeSeparators(path));
    if (QMessageBox::question(&dialog, request.caption, text) == QMessageBox::Yes)
      return path;
  }
  return QString();
}

QString AskSaveFileName(QWidget *parent, const TFileDialogRequest &request) {
  if (Seam().enabled)
    return SeamFileName(request);
  QFileDialog dialog(parent, request.caption, request.directory, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().constFirst();
}

namespace MessageSeam {
void Enable() { Seam().enabled = true; }
void Reset() {
  TSeam kept;
  kept.enabled = Seam().enabled;
  kept.questionAsked = std::move(Seam().questionAsked);
  Seam() = std::move(kept);
}
void QueueAnswer(bool yes) { Seam().answers.enqueue(yes); }
void QueueFileName(const QString &path) { Seam().fileNames.enqueue(path); }
QStringList Notices() { return Seam().notices; }
QStringList Errors() { return Seam().errors; }
QStringList Questions() { return Seam().questions; }
QList<TFileDialogRequest> FileDialogs() { return Seam().dialogs; }
void OnQuestion(std::function<void(const QString &, const QString &, bool)> asked) {
  Seam().questionAsked = std::move(asked);
}
} // namespace MessageSeam

} // namespace kel
