// The game window's board by keyboard and for screen readers: the focus square's keys, the
// press that does what a click at a square's middle does, and the names and last moves
// readers hear.

#include "game_window/board_access.h"
#include "game_window/game_window.h"
#include "ui/accessible_grid.h"
#include "ui/guard.h"
#include "ui/picture.h"

#include <QApplication>
#include <QKeyEvent>

namespace kel {

// The computer's move between two positions: the square a green knight left and the one it
// entered.
QString ComputerMoveText(const TGrid &before, const TGrid &after) {
  std::optional<TSquare> from, to;
  // Only the green squares of the two grids are compared. One pair of squares is enough because a
  // computer turn moves at most one piece.
  for (int x = kFirstSquare; x <= kLastSquare; ++x) {
    for (int y = kFirstSquare; y <= kLastSquare; ++y) {
      const bool was = before[x][y] == coGreen;
      const bool is = after[x][y] == coGreen;
      if (was && !is)
        from = TSquare{x, y};
      if (is && !was)
        to = TSquare{x, y};
    }
  }
  if (!from || !to)
    return QStringLiteral("Computer: no move.");
  return QStringLiteral("Computer: %1 to %2.").arg(SquareName(*from), SquareName(*to));
}

void TForm1::MoveKeyboardSquare(TSquare square) {
  // An arrow key at the board's edge asks for a square off the board and ends here, with no new
  // announcement.
  if (!OnBoard(square) || square == keyboardSquare_)
    return;
  // Stored before the notice, since the accessible table's CurrentCell reads this field.
  keyboardSquare_ = square;
  focusSquare_->Cover(square, Image1->pos());
  NotifyCurrentCell(Image1);
}

void TForm1::PressKeyboardSquare() {
  // A mouse press and release at the square's middle, to whatever the mouse would hit there:
  // the topmost picture, or the board.
  QWidget *client = centralWidget();
  const TSquare square = keyboardSquare_;
  const QPoint middle = Image1->pos() + QPoint(Game.Board.SquareLeft[square.X][square.Y] + 19,
                                               Game.Board.SquareTop[square.X][square.Y] + 19);
  QWidget *hit = client->childAt(middle);
  if (!hit)
    return;
  // The receiver expects the point in its own coordinates: a click on the board is mapped to a
  // square from it.
  const QPoint local = hit->mapFrom(client, middle);
  const QPoint global = client->mapToGlobal(middle);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // On release the left button is the event's cause but no longer held, so the held buttons are
    // empty, as with a real mouse.
    QMouseEvent event(type, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(hit, &event);
  }
}

void TForm1::DropSelection() {
  // The qualifier is needed: inside the class the plain name finds this method, which takes no
  // game.
  kel::DropSelection(Game);
  ShowGame();
  NotifyCurrentCell(Image1);
}

std::optional<TSquare> TForm1::PickedSquare() const {
  const TGameState &state = Game.State;
  // Without targets on offer, or with a number outside 1..12, no piece counts as picked. Red piece
  // n has picture 13 + n, so piece 1 is found under picture 14.
  if (!state.HasKnightTargets || state.SelectedRed < 1 || state.SelectedRed > 12)
    return std::nullopt;
  const TPictureData &picture = Game.Pictures[13 + state.SelectedRed];
  return LocateSquare(Game.Board, picture.Left, picture.Top);
}

// True means the key is used up, even when an arrow could not move the square; false lets the
// picture handle it, so Tab still leaves the board.
bool TForm1::BoardKey(int key) {
  const TSquare at = keyboardSquare_;
  switch (key) {
  case Qt::Key_Left:
    MoveKeyboardSquare({at.X - 1, at.Y});
    return true;
  case Qt::Key_Right:
    MoveKeyboardSquare({at.X + 1, at.Y});
    return true;
  case Qt::Key_Up:
    MoveKeyboardSquare({at.X, at.Y - 1});
    return true;
  case Qt::Key_Down:
    MoveKeyboardSquare({at.X, at.Y + 1});
    return true;
  case Qt::Key_Space:
  case Qt::Key_Return:
  case Qt::Key_Enter:
    PressKeyboardSquare();
    return true;
  case Qt::Key_Escape:
    // Escape calls the game directly and needs its own guard; a press reaches it through the
    // MouseDown handlers, which are guarded where they are connected.
    RunGuarded([this] { DropSelection(); });
    return true;
  default:
    return false;
  }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Image1) {
    switch (event->type()) {
    case QEvent::FocusIn:
      focusSquare_->Cover(keyboardSquare_, Image1->pos());
      focusSquare_->show();
      NotifyCurrentCell(Image1);
      break;
    case QEvent::FocusOut:
      focusSquare_->hide();
      break;
    case QEvent::KeyPress: {
      const auto *key = static_cast<QKeyEvent *>(event);
      // Keys with Alt, Ctrl or Shift are left to menus and mnemonics. The keypad flag is ignored,
      // so the keypad's arrows and Enter work too.
      if (key->modifiers() & ~Qt::KeypadModifier)
        break;
      return BoardKey(key->key());
    }
    default:
      break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::ShowLastMoves(const QString &text) {
  // Kept because Timer1Timer takes the player's half, up to the first full stop, and adds the
  // computer's move to it.
  lastMoves_ = text;
  Image1->setAccessibleDescription(text);
}

void TForm1::ShowNames() {
  for (int n = kFirstGreenPicture; n <= kRowObstaclePicture; ++n) {
    const TPictureData &data = Game.Pictures[n];
    const std::optional<TSquare> square = LocateSquare(Game.Board, data.Left, data.Top);
    const QString what = n <= kLastGreenPicture ? QStringLiteral("Computer's knight")
                         : n <= kLastRedPicture ? QStringLiteral("Your knight")
                                                : QStringLiteral("Obstacle");
    const QString name = square ? what + QStringLiteral(", ") + SquareName(*square) : what;
    // Set only on a real change, as setting the name sends readers a name event each time and this
    // runs at every ShowGame.
    if (Images[n]->accessibleName() != name)
      Images[n]->setAccessibleName(name);
  }
  QStringList names;
  QList<std::pair<int, int>> changed;
  // Row by row, matching the table: square (4, 9) is entry 72 and is reported as row 7, column 2.
  for (int y = kFirstSquare; y <= kLastSquare; ++y) {
    for (int x = kFirstSquare; x <= kLastSquare; ++x) {
      names.append(SquareDescription(Game, {x, y}));
      const qsizetype at = names.size() - 1;
      // At the first call there are no earlier names to compare, so no cell is reported as
      // changed.
      if (at < squareNames_.size() && squareNames_[at] != names[at])
        changed.append({y - kFirstSquare, x - kFirstSquare});
    }
  }
  squareNames_ = names;
  NotifyCellsChanged(Image1, changed);
}

} // namespace kel
