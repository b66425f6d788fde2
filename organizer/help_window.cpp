/*
 * Shows Markdown help in a window of its own and exposes its text to screen readers. ShowFile
 * renders what ReadHelpText finds, either the given file or the built-in resource. The accessible
 * object stores no text or caret: it asks the browser's document and text cursor each time, so the
 * reader and the keyboard share one caret and selection.
 */
#include "organizer/help_window.h"

#include "core/version.h"
#include "ui/accessible_grid.h"
#include "ui/controls.h"

#include <QAccessibleWidget>

#include <QFile>
#include <QKeyEvent>

namespace kel {

namespace {
// Where the program keeps the help text it was built with (the starter files' copy).
const QString kBuiltInHelp = QStringLiteral(":/starter/Help.hlp");

// Succeeds only when the file was read without error. After a failed read bytes may hold a part of
// it; an empty file is a success.
bool ReadWhole(const QString &path, QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  bytes = file.readAll();
  return file.error() == QFileDevice::NoError;
}
// The help text as a reader reads it: a document, its text by characters, words and lines, the
// caret and the selection the keyboard moves.
class THelpAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit THelpAccessible(QWidget *help) : QAccessibleWidget(help, QAccessible::Document) {}
  // The cast holds because only THelpWindow installs this interface, on itself.
  QTextBrowser *Browser() const { return static_cast<QTextBrowser *>(widget()); }
  QTextCursor Cursor() const { return Browser()->textCursor(); }

  // The base class does not offer the text interface, so without this override the text methods
  // below would not be reached. The cast matters as the result is a void pointer and the second
  // base lies at another address.
  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    return state;
  }

  void selection(int index, int *start, int *end) const override {
    const QTextCursor cursor = Cursor();
    // A text cursor has one selection at most, so an index other than 0 yields the empty range 0
    // to 0.
    const bool has = index == 0 && cursor.hasSelection();
    *start = has ? cursor.selectionStart() : 0;
    *end = has ? cursor.selectionEnd() : 0;
  }
  int selectionCount() const override { return Cursor().hasSelection() ? 1 : 0; }
  // With a single selection to hold, adding one replaces the current one.
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {
    QTextCursor cursor = Cursor();
    cursor.clearSelection();
    // textCursor() returns a copy, so a change shows only once the cursor is set back.
    Browser()->setTextCursor(cursor);
  }
  void setSelection(int, int start, int end) override {
    QTextCursor cursor = Cursor();
    // The first call moves anchor and caret, the second the caret alone. Start 9 and end 4 thus
    // select 4 to 9 with the caret at 4.
    cursor.setPosition(Clamped(start));
    cursor.setPosition(Clamped(end), QTextCursor::KeepAnchor);
    Browser()->setTextCursor(cursor);
  }
  int cursorPosition() const override { return Cursor().position(); }
  void setCursorPosition(int position) override {
    QTextCursor cursor = Cursor();
    cursor.setPosition(Clamped(position));
    Browser()->setTextCursor(cursor);
  }
  QString text(int start, int end) const override {
    // A negative length would make mid() return everything up to the end; with start 8 and end 5
    // the length becomes 0 and the text empty.
    return Browser()->document()->toPlainText().mid(start, qMax(0, end - start));
  }
  // Qt counts the closing paragraph separator too: "Hello" gives 6 there and 5 here, an empty
  // document 0.
  int characterCount() const override { return Browser()->document()->characterCount() - 1; }
  QRect characterRect(int offset) const override {
    QTextCursor cursor = Cursor();
    cursor.setPosition(Clamped(offset));
    // cursorRect() is in viewport coordinates, while accessibility clients expect screen
    // coordinates.
    const QRect at = Browser()->cursorRect(cursor);
    return QRect(Browser()->viewport()->mapToGlobal(at.topLeft()), at.size());
  }
  int offsetAtPoint(const QPoint &point) const override {
    const QPoint local = Browser()->viewport()->mapFromGlobal(point);
    return Browser()->cursorForPosition(local).position();
  }
  void scrollToSubstring(int start, int) override {
    // The caret moves along, since ensureCursorVisible() scrolls to the caret.
    setCursorPosition(start);
    Browser()->ensureCursorVisible();
  }
  QString attributes(int offset, int *start, int *end) const override {
    *start = offset;
    *end = offset;
    return QString();
  }

private:
  // With 5 characters, -1 becomes 0 and 9 becomes 5, which is still a valid caret place after the
  // last one.
  int Clamped(int offset) const { return qBound(0, offset, characterCount()); }
};

} // namespace

THelpWindow::THelpWindow(QWidget *parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowFlag(Qt::Window);
  setWindowTitle(QString::fromLatin1(kAppTitle) + QStringLiteral(" Help"));
  // Closing deletes the window, so it must be created with new, and a pointer kept to it needs a
  // guard such as QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(false);
  // A click on a link loads nothing, so the help text stays in place.
  setOpenLinks(false);
  // Room between the text and the window's edges.
  document()->setDocumentMargin(12);
  // The keyboard reaches the text (Tab, the arrow keys, selection) and so does a reader.
  setFocusPolicy(Qt::StrongFocus);
  setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
  setAccessibleName(QStringLiteral("Help text"));
  SetAccessibleMaker(
      this, [](QWidget *help) -> QAccessibleInterface * { return new THelpAccessible(help); });
  NameScrollBars(this);
  resize(720, 540);
}

QString THelpWindow::ReadHelpText(const QString &path) {
  QByteArray bytes;
  // The built-in copy is tried only when path fails, and replaces any partial read. If both fail
  // the text is empty.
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
