#include "game_window/game_window.h"

#include "about/about_box.h"
#include "game_window/board_access.h"
#include "game_window/board_painter.h"
#include "ui/accessible_grid.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/picture.h"
#include "ui/screen.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace kel {

TForm1 *Form1 = nullptr;

namespace {

const QColor kSilver(192, 192, 192);
const QColor kTeal(0, 128, 128);

// Client area below the menu bar: the window's outer size of 575 x 534 less its frame,
// caption and menu bar.
constexpr int kClientWidth = 567;
constexpr int kClientHeight = 481;

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// The labels' font: the default label font, bold.
QFont LabelFont() {
  QFont font = QApplication::font("QLabel");
  font.setBold(true);
  return font;
}

QLineEdit *MakeCounterEdit(QWidget *parent, const char *name, int top) {
  auto *edit = Place(new QLineEdit(parent), name, 453, top, 81, 28);
  // The counters are the game's to write: no typing, no caret.
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  QFont font = edit->font();
  font.setPixelSize(16);
  font.setBold(true);
  edit->setFont(font);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, kTeal);
  pal.setColor(QPalette::Text, Qt::white);
  edit->setPalette(pal);
  return edit;
}

// The items of a submenu as one checkable, exclusive choice.
void MakeChoice(QObject *owner, std::initializer_list<QAction *> items) {
  auto *group = new QActionGroup(owner);
  group->setExclusive(true);
  for (QAction *item : items) {
    item->setCheckable(true);
    group->addAction(item);
  }
}

QString CounterText(int count) { return count > 0 ? QString::number(count) : QString(); }

// The message that announces a game's result.
QString ResultNotice(TGameResult result) {
  switch (result) {
  case grWin:
    return QStringLiteral("   You win ");
  case grLoss:
    return QStringLiteral("   You lose");
  case grDraw:
    return QStringLiteral("It was a draw");
  case grNone:
    break;
  }
  return QString();
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kAppTitle));

  auto *client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setAccessibleName(QStringLiteral("Game"));
  client->setFixedSize(kClientWidth, kClientHeight);
  client->setAutoFillBackground(true);
  QPalette pal = client->palette();
  pal.setColor(QPalette::Window, kSilver);
  client->setPalette(pal);
  setCentralWidget(client);

  // The board first, so that every piece and obstacle picture lies above it and catches the
  // clicks on its whole 35 x 35 rectangle.
  Image1 = new TPicture(client);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 32, kBoardWidth, kBoardHeight);
  Images[1] = Image1;
  const qreal ratio = client->devicePixelRatioF();
  const QImage green = LoadPicture(QStringLiteral("knight_green"), ratio);
  const QImage red = LoadPicture(QStringLiteral("knight_red"), ratio);
  const QImage cross = LoadPicture(QStringLiteral("cross"), ratio);
  for (int n = kFirstGreenPicture; n <= kRowObstaclePicture; ++n) {
    auto *picture = new TPicture(client);
    picture->setObjectName(QStringLiteral("Image%1").arg(n));
    picture->resize(35, 35);
    picture->SetBitmap(n <= kLastGreenPicture ? green : n <= kLastRedPicture ? red : cross);
    Images[n] = picture;
  }
  // The board takes the keyboard: Tab reaches it, the arrow keys move a square over it.
  Image1->setFocusPolicy(Qt::StrongFocus);
  Image1->installEventFilter(this);
  DescribeBoard(Image1);
  focusSquare_ = new TFocusSquare(client);
  focusSquare_->Cover(keyboardSquare_, Image1->pos());
  connect(Image1, &TPicture::MouseDown, this,
          Guarded([this](Qt::MouseButton, QPoint pos) { Image1MouseDown(pos.x(), pos.y()); }));
  connect(Images[kFirstGreenPicture], &TPicture::MouseDown, this,
          Guarded([this] { Image2MouseDown(); }));
  for (int n = kFirstRedPicture; n <= kLastRedPicture; ++n)
    connect(Images[n], &TPicture::MouseDown, this, Guarded([this, n] { RedImageMouseDown(n); }));

  // The buttons' mnemonics are Alt+N, Alt+O, Alt+U and Alt+E; the menus take Alt+G and Alt+I.
  const auto button = [client](const char *name, const QString &caption, int top) {
    return MakeButton(client, name, caption, 456, top, kButtonWidth, kButtonHeight);
  };
  const QFont labelFont = LabelFont();
  Button1 = button("Button1", QStringLiteral("&New"), 40);
  Label2 = MakeLabel(client, "Label2", QStringLiteral("You  win"), 456, 96, labelFont);
  Edit1 = MakeCounterEdit(client, "Edit1", 110);
  Label3 = MakeLabel(client, "Label3", QStringLiteral("You  lose"), 456, 144, labelFont);
  Edit2 = MakeCounterEdit(client, "Edit2", 160);
  Label1 = MakeLabel(client, "Label1", QStringLiteral("It was a draw"), 456, 192, labelFont);
  Edit3 = MakeCounterEdit(client, "Edit3", 208);
  Button3 = button("Button3", QStringLiteral("&Obstacle"), 288);
  Button4 = button("Button4", QStringLiteral("&Usual"), 320);
  Button2 = button("Button2", QStringLiteral("&Exit"), 400);
  connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
  connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
  connect(Button3, &QPushButton::clicked, this, Guarded([this] { Button3Click(); }));
  connect(Button4, &QPushButton::clicked, this, Guarded([this] { Button4Click(); }));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));

  BuildMenus();
  DescribeControls();
  setTabOrder(Image1, Button1);
  setFixedSize(sizeHint());
  CenterOnScreen(this);

  TActivationTracker::Instance().Register(this, [this] { RunGuarded([this] { FormActivate(); }); });
  ShowGame();
}

TForm1::~TForm1() { TActivationTracker::Instance().Unregister(this); }

void TForm1::BuildMenus() {
  QMenuBar *bar = menuBar();
  // A menu under its component name; an item under its name, wired to its handler.
  const auto menu = [](auto *parent, const char *name, const QString &caption) {
    QMenu *made = parent->addMenu(caption);
    made->setObjectName(QString::fromLatin1(name));
    return made;
  };
  const auto item = [this](QMenu *parent, const char *name, const QString &caption,
                           void (TForm1::*handler)(), const QKeySequence &shortcut = {}) {
    QAction *made = MakeMenuItem(parent, name, caption, shortcut);
    ConnectHandler(made, &QAction::triggered, this, handler);
    return made;
  };
  Game1 = menu(bar, "Game1", QStringLiteral("&Game"));
  New1 = item(Game1, "New1", QStringLiteral("&New"), &TForm1::New1Click, Qt::Key_F2);
  Exit1 = menu(Game1, "Exit1", QStringLiteral("&Modes"));
  Yes1 = item(Exit1, "Yes1", QStringLiteral("&Obstacle"), &TForm1::Yes1Click);
  No1 = item(Exit1, "No1", QStringLiteral("&Usual"), &TForm1::No1Click);
  Color1 = menu(Game1, "Color1", QStringLiteral("&Color"));
  Li1 = item(Color1, "Li1", QStringLiteral("G&reen"), &TForm1::Li1Click);
  Light1 = item(Color1, "Light1", QStringLiteral("Gr&ay"), &TForm1::Light1Click);
  Dark1 = item(Color1, "Dark1", QStringLiteral("&Blue"), &TForm1::Dark1Click);
  Exit2 = item(Game1, "Exit2", QStringLiteral("E&xit"), &TForm1::Exit2Click);
  Info1 = menu(bar, "Info1", QStringLiteral("&Info"));
  About1 = item(Info1, "About1", QStringLiteral("&About"), &TForm1::About1Click);
  MakeChoice(this, {Yes1, No1});
  MakeChoice(this, {Li1, Light1, Dark1});
}

// Tooltips: what each control does and its key.
void TForm1::DescribeControls() {
  Button1->setToolTip(QStringLiteral("Start a new game (Alt+N or F2)"));
  Button3->setToolTip(QStringLiteral("Play with obstacles on the board (Alt+O)"));
  Button4->setToolTip(QStringLiteral("Play without obstacles (Alt+U)"));
  Button2->setToolTip(QStringLiteral("Close the game window (Alt+E)"));
  Image1->setToolTip(QStringLiteral("Click one of your knights, then the square to move it to; "
                                    "or the arrow keys, Space or Enter, and Escape"));
  // The counters read as their labels.
  Label2->setBuddy(Edit1);
  Label3->setBuddy(Edit2);
  Label1->setBuddy(Edit3);
  Edit1->setAccessibleName(QStringLiteral("You win"));
  Edit2->setAccessibleName(QStringLiteral("You lose"));
  Edit3->setAccessibleName(QStringLiteral("It was a draw"));
  Edit1->setToolTip(QStringLiteral("Games you won"));
  Edit2->setToolTip(QStringLiteral("Games you lost"));
  Edit3->setToolTip(QStringLiteral("Games drawn"));
}

void TForm1::ShowChoices() {
  (Game.State.UsualMode ? No1 : Yes1)->setChecked(true);
  const int scheme = Game.State.ColourScheme;
  (scheme == 1 ? Li1 : scheme == 3 ? Dark1 : Light1)->setChecked(true);
}

void TForm1::ShowGame() {
  for (int n = kFirstGreenPicture; n <= kRowObstaclePicture; ++n) {
    const TPictureData &data = Game.Pictures[n];
    Images[n]->move(data.Left, data.Top);
    Images[n]->setVisible(data.Visible);
  }
  if (paintedBoard_ != Game.State.BoardPaints) {
    Image1->SetCanvas(PaintBoard(Game.State.ColourScheme));
    paintedBoard_ = Game.State.BoardPaints;
  }
  Edit1->setText(CounterText(Game.State.WinCount));
  Edit2->setText(CounterText(Game.State.LossCount));
  Edit3->setText(CounterText(Game.State.DrawCount));
  ShowChoices();
  ShowNames();
  // Enabling an enabled timer changes nothing: one enabling, one turn.
  if (Game.State.TurnPending && !Timer1->isActive())
    Timer1->start();
}

void TForm1::FormActivate() {
  ActivateGame(Game);
  CloseAbout();
  ShowGame();
}

void TForm1::Image1MouseDown(int x, int y) {
  // The game speaks squares: the click's point is mapped to the square under it, if any.
  ClickBoard(Game, LocateSquare(Game.Board, x, y));
  const TGameState &state = Game.State;
  if (state.KnightDirection > 0) {
    const TSquare to{state.LocatedSquare.X, state.LocatedSquare.Y};
    const TSquare step = KnightSteps[state.KnightDirection];
    ShowLastMoves(QStringLiteral("You: %1 to %2.")
                      .arg(SquareName({to.X - step.X, to.Y - step.Y}), SquareName(to)));
  } else {
    ShowLastMoves(QStringLiteral("You: no move."));
  }
  ShowGame();
}

void TForm1::Image2MouseDown() {
  // The green picture takes the click, so the board does not get it; the game stays as it is.
}

void TForm1::RedImageMouseDown(int pictureNo) {
  ClickRedPiece(Game, pictureNo - 13);
  ShowGame();
}

void TForm1::Timer1Timer() {
  Timer1->stop();
  // The pieces stand where the turn left them while a result message is on screen, and the
  // obstacles have not stepped yet; the counter follows once it is closed.
  TTurnEvents events;
  events.OnMove = [this] { ShowGame(); };
  events.OnGameOver = [](TGameResult result) { ShowNotice(ResultNotice(result)); };
  const TGrid before = Game.Board.Owner;
  PlayComputerTurn(Game, events);
  ShowLastMoves(lastMoves_.section(u'.', 0, 0) + QStringLiteral(". ") +
                ComputerMoveText(before, Game.Board.Owner));
  ShowGame();
}

void TForm1::Button1Click() { New1Click(); }
void TForm1::Button2Click() { Exit2Click(); }
void TForm1::Button3Click() { Yes1Click(); }
void TForm1::Button4Click() { No1Click(); }

void TForm1::New1Click() {
  NewGame(Game);
  ShowGame();
}

void TForm1::Yes1Click() {
  SetUsualMode(Game, false);
  ShowChoices();
}

void TForm1::No1Click() {
  SetUsualMode(Game, true);
  ShowChoices();
}
void TForm1::Exit2Click() { close(); }

void TForm1::Li1Click() {
  SetColourScheme(Game, 1);
  ShowGame();
}

void TForm1::Light1Click() {
  SetColourScheme(Game, 2);
  ShowGame();
}

void TForm1::Dark1Click() {
  SetColourScheme(Game, 3);
  ShowGame();
}

void TForm1::About1Click() { ShowAbout(); }

void TForm1::FormClose() {
  // Nothing to do: the game, mode and counters stay for the next showing.
}

void TForm1::closeEvent(QCloseEvent *event) {
  // Accepting hides the window; it is never destroyed while the program runs.
  RunGuarded([this] { FormClose(); });
  event->accept();
}

} // namespace kel
