#pragma once
// The Edit menu: "Undo" and "Redo" of the open book's changes, each item naming its step
// ("Undo Delete Kim Key"), greyed when there is none. The steps live in the book's history
// below the window; this part only shows its items and runs them. "Find..." (Ctrl+F) and "Find
// Next" (F3) open the find bar and show the next twelve records it found. "Coming Notes"
// (Ctrl+Shift+N) lists the dated notes from today on; while a list of notes is shown, F3 shows
// its next twelve.

#include <QObject>

class QAction;
class QMenuBar;

namespace kel {

class TBookHistory;
class TBookSession;
class TCommandView;
class TFindBar;

class TEditCommands : public QObject {
  Q_OBJECT
public:
  TEditCommands(QMenuBar *menuBar, TBookSession &session, TBookHistory &history, TCommandView &view,
                TFindBar &find);

  void Undo1Click();        // Edit, "Undo"
  void Redo1Click();        // Edit, "Redo"
  void Find1Click();        // Edit, "Find..."
  void FindNext1Click();    // Edit, "Find Next"
  void ComingNotes1Click(); // Edit, "Coming Notes"

private:
  TBookSession &session_;
  TBookHistory &history_;
  TCommandView &view_;
  TFindBar &find_;
  QAction *Undo1 = nullptr, *Redo1 = nullptr, *Find1 = nullptr, *FindNext1 = nullptr;
  QAction *ComingNotes1 = nullptr;
};

} // namespace kel
