#include "history/book_history.h"

#include "book/book_session.h"

#include <QAction>
#include <QKeySequence>

namespace kel {
namespace {

// One step: the change as the session made it. The work is done by the session before the
// stack moves, so the stack's own undo() and redo() have nothing left to do.
class TBookStep : public QUndoCommand {
public:
  explicit TBookStep(TBookChange change) : Change(std::move(change)) { setText(Change.Name); }
  void undo() override {}
  void redo() override {}
  TBookChange Change;
};

} // namespace

TBookHistory::TBookHistory(TBookSession &session, QObject *parent)
    : QObject(parent), session_(session) {
  session_.History = this;
}

TBookHistory::~TBookHistory() {
  if (session_.History == this)
    session_.History = nullptr;
}

void TBookHistory::Record(TBookChange change) { stack_.push(new TBookStep(std::move(change))); }

void TBookHistory::Reset() { stack_.clear(); }

TAnswer TBookHistory::Undo() { return Apply(TChangeWay::cwUndo); }

TAnswer TBookHistory::Redo() { return Apply(TChangeWay::cwRedo); }

TAnswer TBookHistory::Apply(TChangeWay way) {
  const bool undo = way == TChangeWay::cwUndo;
  if (undo ? !stack_.canUndo() : !stack_.canRedo())
    return TAnswer();
  const int index = undo ? stack_.index() - 1 : stack_.index();
  // The stack hands out its commands as const; the step's change is the history's own.
  auto *step = static_cast<TBookStep *>(const_cast<QUndoCommand *>(stack_.command(index)));
  TChangeOutcome outcome = TChangeOutcome::coNotDone;
  TAnswer answer =
      session_.ApplyChange(step->Change, way, outcome, [this, way] { return Apply(way); });
  if (outcome == TChangeOutcome::coNotDone)
    return answer;
  if (outcome == TChangeOutcome::coRefused)
    step->setObsolete(true); // the stack drops it as it moves past it
  if (undo)
    stack_.undo();
  else
    stack_.redo();
  return answer;
}

namespace {

// An Edit item that names the step it would take, greyed when there is none.
QAction *MakeStepAction(QObject *parent, const QUndoStack &stack, const QString &verb, bool undo) {
  auto *action = new QAction(parent);
  const auto update = [action, &stack, verb, undo] {
    const QString step = undo ? stack.undoText() : stack.redoText();
    const bool can = undo ? stack.canUndo() : stack.canRedo();
    action->setText(can && !step.isEmpty() ? verb + QLatin1Char(' ') + step : verb);
    action->setEnabled(can);
  };
  QObject::connect(&stack, &QUndoStack::indexChanged, action, update);
  QObject::connect(&stack, &QUndoStack::cleanChanged, action, update);
  QObject::connect(&stack, undo ? &QUndoStack::canUndoChanged : &QUndoStack::canRedoChanged, action,
                   update);
  update();
  return action;
}

} // namespace

QAction *TBookHistory::MakeUndoAction(QObject *parent) const {
  QAction *action = MakeStepAction(parent, stack_, QStringLiteral("&Undo"), true);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  return action;
}

QAction *TBookHistory::MakeRedoAction(QObject *parent) const {
  QAction *action = MakeStepAction(parent, stack_, QStringLiteral("&Redo"), false);
  action->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  return action;
}

} // namespace kel
