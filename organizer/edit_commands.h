#pragma once
// The Edit menu: "Undo" and "Redo" of the open book's changes, each item naming its step
// ("Undo Delete Kim Key"), greyed when there is none. The steps live in the book's history
// below the window; this part only shows its items and runs them.

#include <QObject>

class QAction;
class QMenuBar;

namespace kel {

class TBookHistory;
class TCommandView;

class TEditCommands : public QObject {
  Q_OBJECT
public:
  TEditCommands(QMenuBar *menuBar, TBookHistory &history, TCommandView &view);

  void Undo1Click(); // Edit, "Undo"
  void Redo1Click(); // Edit, "Redo"

private:
  TBookHistory &history_;
  TCommandView &view_;
  QAction *Undo1 = nullptr, *Redo1 = nullptr;
};

} // namespace kel
