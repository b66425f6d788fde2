#pragma once
// The game window: the board picture, the 24 knight pictures and the two obstacle crosses over
// it, the result counters and the game's buttons and menus. The game itself is plain data
// (TGame); the window turns a click into a square (the board) or a piece number (a red
// picture) for the game, and mirrors the data onto its widgets after every event.

#include "game/game.h"

#include <QMainWindow>

#include <array>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace kel {

class TFocusSquare;
class TPicture;

class TForm1 : public QMainWindow {
  Q_OBJECT
public:
  explicit TForm1(QWidget *parent = nullptr);
  ~TForm1() override;

  TGame Game;

  // Picture n of the window, Image1 (the board) .. Image27.
  TPicture *Picture(int n) const { return Images[n]; }

  TPicture *Image1 = nullptr;
  QPushButton *Button1 = nullptr; // New
  QPushButton *Button2 = nullptr; // Exit
  QPushButton *Button3 = nullptr; // Obstacle
  QPushButton *Button4 = nullptr; // Usual
  QLabel *Label1 = nullptr;
  QLabel *Label2 = nullptr;
  QLabel *Label3 = nullptr;
  QLineEdit *Edit1 = nullptr; // wins
  QLineEdit *Edit2 = nullptr; // losses
  QLineEdit *Edit3 = nullptr; // draws
  QTimer *Timer1 = nullptr;   // the computer's turn, 10 ms after a board click

  // Menus Game (with Modes and Color) and Info, and their items.
  QMenu *Game1 = nullptr, *Exit1 = nullptr, *Color1 = nullptr, *Info1 = nullptr;
  QAction *New1 = nullptr, *Yes1 = nullptr, *No1 = nullptr, *Exit2 = nullptr;
  QAction *Li1 = nullptr, *Light1 = nullptr, *Dark1 = nullptr, *About1 = nullptr;

  // Event handlers.
  void FormActivate();
  void Image1MouseDown(int x, int y); // (x, y) in the board picture's pixels
  void Image2MouseDown();
  void RedImageMouseDown(int pictureNo); // Image14MouseDown .. Image25MouseDown
  void Timer1Timer();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void New1Click();
  void Yes1Click();
  void No1Click();
  void Exit2Click();
  void Li1Click();
  void Light1Click();
  void Dark1Click();
  void About1Click();
  void FormClose(); // closing only hides the window

  // Shows the game data on the widgets: picture places and visibility, the board painting,
  // the counters, the menus' checked mode and colour, and the timer for a due computer turn.
  void ShowGame();
  // Checks the Modes and Color items of the game's current mode and colour scheme.
  void ShowChoices();

  // The board by keyboard: the square the keyboard stands on, moved by the arrow keys; a
  // press on it (Space or Enter) is a mouse click at its middle, delivered as the mouse's is
  // (to a red knight's picture: select it; to the board: the player's move); Escape drops the
  // selected knight's targets.
  TSquare KeyboardSquare() const { return keyboardSquare_; }
  void MoveKeyboardSquare(TSquare square);
  void PressKeyboardSquare();
  void DropSelection();
  // The square of the knight whose targets are set, if any.
  std::optional<TSquare> PickedSquare() const;
  // The last moves as a reader hears them: "You: h4 to g6. Computer: c7 to d5."
  QString LastMoves() const { return lastMoves_; }

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildMenus();
  void DescribeControls();
  bool BoardKey(int key);
  // The accessible names of the pieces and squares, and change events for squares that changed.
  void ShowNames();
  void ShowLastMoves(const QString &text);
  std::array<TPicture *, kPictureCount> Images{};
  int paintedBoard_ = -1; // BoardPaints of the painting on Image1
  TFocusSquare *focusSquare_ = nullptr;
  TSquare keyboardSquare_{9, 8};
  QStringList squareNames_; // as readers were last told, row by row; empty before
  QString lastMoves_;
};

// The one game window; created hidden at start-up, null before.
extern TForm1 *Form1;

} // namespace kel
