#include "organizer/help_window.h"

#include "core/version.h"
#include "ui/controls.h"

#include <QFile>
#include <QKeyEvent>

namespace kel {

namespace {
// Where the program keeps the help text it was built with (the starter files' copy).
const QString kBuiltInHelp = QStringLiteral(":/starter/Help.hlp");

bool ReadWhole(const QString &path, QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  bytes = file.readAll();
  return file.error() == QFileDevice::NoError;
}
} // namespace

THelpWindow::THelpWindow(QWidget *parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowFlag(Qt::Window);
  setWindowTitle(QString::fromLatin1(kAppTitle) + QStringLiteral(" Help"));
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(false);
  setOpenLinks(false);
  // Room between the text and the window's edges.
  document()->setDocumentMargin(12);
  // The keyboard reaches the text (Tab, the arrow keys, selection) and so does a reader.
  setFocusPolicy(Qt::StrongFocus);
  setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
  setAccessibleName(QStringLiteral("Help text"));
  NameScrollBars(this);
  resize(720, 540);
}

QString THelpWindow::ReadHelpText(const QString &path) {
  QByteArray bytes;
  if (!ReadWhole(path, bytes) && !ReadWhole(kBuiltInHelp, bytes))
    bytes.clear();
  return QString::fromUtf8(bytes);
}

void THelpWindow::ShowFile(const QString &path) { setMarkdown(ReadHelpText(path)); }

void THelpWindow::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QTextBrowser::keyPressEvent(event);
}

} // namespace kel
