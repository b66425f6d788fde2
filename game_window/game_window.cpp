#include "game_window/game_window.h"

#include "about/about_box.h"
#include "game_window/board_painter.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/picture.h"
#include "ui/screen.h"

#include <QApplication>
#include <QCloseEvent>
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
  const QImage green(QStringLiteral(":/pictures/knight_green.xpm"));
  const QImage red(QStringLiteral(":/pictures/knight_red.xpm"));
  const QImage cross(QStringLiteral(":/pictures/cross.xpm"));
  for (int n = kFirstGreenPicture; n <= kRowObstaclePicture; ++n) {
    auto *picture = new TPicture(client);
    picture->setObjectName(QStringLiteral("Image%1").arg(n));
    picture->resize(35, 35);
    picture->SetBitmap(n <= kLastGreenPicture ? green : n <= kLastRedPicture ? red : cross);
    Images[n] = picture;
  }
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
  setFixedSize(sizeHint());
  CenterOnScreen(this);

  TActivationTracker::Instance().Register(this, [this] { RunGuarded([this] { FormActivate(); }); });
  ShowGame();
}

TForm1::~TForm1() { TActivationTracker::Instance().Unregister(this); }

void TForm1::BuildMenus() {
  QMenuBar *bar = menuBar();
  Game1 = bar->addMenu(QStringLiteral("&Game"));
  Game1->setObjectName(QStringLiteral("Game1"));
  New1 = Game1->addAction(QStringLiteral("&New"));
  New1->setObjectName(QStringLiteral("New1"));
  New1->setShortcut(Qt::Key_F2);
  Exit1 = Game1->addMenu(QStringLiteral("&Modes"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Yes1 = Exit1->addAction(QStringLiteral("&Obstacle"));
  Yes1->setObjectName(QStringLiteral("Yes1"));
  No1 = Exit1->addAction(QStringLiteral("&Usual"));
  No1->setObjectName(QStringLiteral("No1"));
  Color1 = Game1->addMenu(QStringLiteral("&Color"));
  Color1->setObjectName(QStringLiteral("Color1"));
  Li1 = Color1->addAction(QStringLiteral("G&reen"));
  Li1->setObjectName(QStringLiteral("Li1"));
  Light1 = Color1->addAction(QStringLiteral("Gr&ay"));
  Light1->setObjectName(QStringLiteral("Light1"));
  Dark1 = Color1->addAction(QStringLiteral("&Blue"));
  Dark1->setObjectName(QStringLiteral("Dark1"));
  Exit2 = Game1->addAction(QStringLiteral("E&xit"));
  Exit2->setObjectName(QStringLiteral("Exit2"));
  Info1 = bar->addMenu(QStringLiteral("&Info"));
  Info1->setObjectName(QStringLiteral("Info1"));
  About1 = Info1->addAction(QStringLiteral("&About"));
  About1->setObjectName(QStringLiteral("About1"));

  connect(New1, &QAction::triggered, this, Guarded([this] { New1Click(); }));
  connect(Yes1, &QAction::triggered, this, Guarded([this] { Yes1Click(); }));
  connect(No1, &QAction::triggered, this, Guarded([this] { No1Click(); }));
  connect(Li1, &QAction::triggered, this, Guarded([this] { Li1Click(); }));
  connect(Light1, &QAction::triggered, this, Guarded([this] { Light1Click(); }));
  connect(Dark1, &QAction::triggered, this, Guarded([this] { Dark1Click(); }));
  connect(Exit2, &QAction::triggered, this, Guarded([this] { Exit2Click(); }));
  connect(About1, &QAction::triggered, this, Guarded([this] { About1Click(); }));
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
  PlayComputerTurn(Game, events);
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

void TForm1::Yes1Click() { SetUsualMode(Game, false); }
void TForm1::No1Click() { SetUsualMode(Game, true); }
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
