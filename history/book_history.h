#pragma once
// The undo history of the open book, on QUndoStack. Each step holds one change the book session
// made (its line edits and the backups of its two sides, never a copy of the book). Undo and
// Redo hand the step to the session, which takes it back or makes it again on the book as it
// stands on disk now; the stack moves only when that worked. A step the book no longer holds
// is refused and leaves the stack; a step that failed (a full disk, a busy book) stays.

#include "book/answer.h"
#include "book/book_change.h"

#include <QObject>
#include <QUndoStack>

class QAction;

namespace kel {

class TBookSession;

class TBookHistory : public QObject, public TChangeLog {
  Q_OBJECT
public:
  // Becomes the session's history until it is destroyed.
  explicit TBookHistory(TBookSession &session, QObject *parent = nullptr);
  ~TBookHistory() override;

  void Record(TBookChange change) override;
  void Reset() override;

  TAnswer Undo();
  TAnswer Redo();

  // The Edit menu's items as the stack shows them: "Undo <step>" (Ctrl+Z) and "Redo <step>"
  // (Ctrl+Shift+Z, Ctrl+Y), greyed when there is no step. Their owner connects what they do.
  QAction *MakeUndoAction(QObject *parent) const;
  QAction *MakeRedoAction(QObject *parent) const;

  const QUndoStack &Stack() const { return stack_; }

private:
  TAnswer Apply(TChangeWay way);

  TBookSession &session_;
  QUndoStack stack_;
};

} // namespace kel
