/*
 * Searches the book as the user types and passes each result to the command view. Open begins a
 * find in the session only when the bar was hidden, and Close ends it only when the bar was
 * showing, so the two calls stay paired. The event filter takes Escape, Tab and Down before the
 * line edit handles them.
 */
#include "organizer/find_bar.h"

#include "book/book_session.h"
#include "organizer/command_view.h"
#include "ui/controls.h"
#include "ui/guard.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kel {

TFindBar::TFindBar(QWidget *parent, TBookSession &session, TCommandView &view)
    : QWidget(parent), session_(session), view_(view) {
  // Right of "Next  >", above the Add, Delete and Edit buttons: it covers no control.
  Place(this, "FindBar1", 578, 3, 204, 21);
  setAccessibleName(QStringLiteral("Find bar"));
  QLabel *label = MakeLabel(this, "FindLabel1", QStringLiteral("Fi&nd:"), 0, 0, font(), 32, 21);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit_ = Place(new QLineEdit(this), "FindEdit1", 34, 0, 170, 21);
  edit_->setToolTip(QStringLiteral("Any part of a name, phone, address, e-mail or note; "
                                   "F3 shows the next twelve, Escape closes"));
  edit_->setClearButtonEnabled(false);
  label->setBuddy(edit_);
  edit_->installEventFilter(this);
  // textEdited reports the user's edits only; text set by code would not start a search.
  connect(edit_, &QLineEdit::textEdited, this,
          [this](const QString &text) { RunGuarded([this, &text] { TextChanged(text); }); });
  hide();
}

void TFindBar::Open() {
  // isHidden() asks about the bar itself. isVisible() would also be false while the parent window
  // is not shown, and the find would begin twice.
  if (isHidden()) {
    QWidget *focus = window()->focusWidget();
    focusBefore_ = focus && focus != edit_ ? focus : nullptr;
    session_.BeginFind();
    show();
    raise();
    // The edit keeps its text while hidden, so a reopened bar searches for it again.
    if (!edit_->text().isEmpty())
      TextChanged(edit_->text());
  }
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
}

void TFindBar::FindNext() {
  // Text of blanks alone counts as empty here.
  if (isHidden() || edit_->text().trimmed().isEmpty()) {
    Open();
    return;
  }
  view_.Run([this] { return session_.FindNext(); });
}

void TFindBar::Close() {
  if (isHidden())
    return;
  hide();
  view_.Follow(session_.EndFind());
  // The remembered widget may have been deleted, which empties the QPointer, or hidden since.
  if (focusBefore_ && focusBefore_->isVisible())
    focusBefore_->setFocus(Qt::OtherFocusReason);
  focusBefore_ = nullptr;
}

void TFindBar::TextChanged(const QString &text) {
  view_.Run([this, &text] { return session_.Find(text); });
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event) {
  if (watched != edit_ || event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const auto *key = static_cast<QKeyEvent *>(event);
  if (key->key() == Qt::Key_Escape) {
    RunGuarded([this] { Close(); });
    return true;
  }
  // Without a results table, or with a modifier held, the key falls through to its usual handling.
  if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Down) &&
      key->modifiers() == Qt::NoModifier && results_) {
    results_->setFocus(Qt::TabFocusReason);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace kel
