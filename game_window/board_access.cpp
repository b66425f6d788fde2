/*
 * Puts squares into words and offers the board to screen readers as a table. A cell's row and
 * column become a square, whose text comes from the Owner grid for knights and from the visible
 * pictures for obstacles. The table keeps no copy of the position: it asks the form for the game,
 * the keyboard's square and the picked square at each call. A cell press goes through the form's
 * keyboard press, and the focus frame is a separate widget laid over the pictures.
 */
#include "game_window/board_access.h"

#include "game_window/board_painter.h"
#include "game_window/game_window.h"
#include "ui/accessible_grid.h"

#include <QPainter>

#include <cmath>

namespace kel {
namespace {

constexpr int kSquares = kLastSquare - kFirstSquare + 1;
constexpr int kFrameWidth = 3;

// The obstacle picture standing on square, if one is shown there.
bool ObstacleOn(const TGame &game, TSquare square) {
  for (int n : {kColumnObstaclePicture, kRowObstaclePicture}) {
    const TPictureData &picture = game.Pictures[n];
    if (picture.Visible && picture.Left == PictureLeft(square.X) &&
        picture.Top == PictureTop(square.Y))
      return true;
  }
  return false;
}

// Each channel is made linear before weighting; the weights add up to 1, so black gives 0 and
// white 1.
double Luminance(const QColor &colour) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

class TBoardAccessible : public TAccessibleGrid {
public:
  explicit TBoardAccessible(QWidget *board) : TAccessibleGrid(board, QAccessible::Table) {}

  // Null when the top-level window is not a TForm1; Rows and Columns then report 0, so the table
  // has no cells.
  TForm1 *Form() const { return qobject_cast<TForm1 *>(widget()->window()); }
  static TSquare SquareOf(int row, int column) {
    return {kFirstSquare + column, kFirstSquare + row};
  }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Name)
      return QStringLiteral("Board");
    return TAccessibleGrid::text(type);
  }
  int Rows() const override { return Form() ? kSquares : 0; }
  int Columns() const override { return Form() ? kSquares : 0; }
  QString CellName(int row, int column) const override {
    return SquareDescription(Form()->Game, SquareOf(row, column));
  }
  QRect CellPlace(int row, int column) const override {
    const TSquare square = SquareOf(row, column);
    const TGameBoard &board = Form()->Game.Board;
    return QRect(board.SquareLeft[square.X][square.Y] + 1, board.SquareTop[square.X][square.Y] + 1,
                 38, 38);
  }
  bool CellUsable(int, int) const override { return true; }
  std::pair<int, int> CurrentCell() const override {
    const TSquare square = Form()->KeyboardSquare();
    return {square.Y - kFirstSquare, square.X - kFirstSquare};
  }
  bool CellMarked(int row, int column) const override {
    const std::optional<TSquare> picked = Form()->PickedSquare();
    return picked && *picked == SquareOf(row, column);
  }
  QString ColumnName(int column) const override { return QString(QChar(u'a' + column)); }
  void PressCell(int row, int column) override {
    // The move comes first because the press acts on the form's current keyboard square.
    Form()->MoveKeyboardSquare(SquareOf(row, column));
    Form()->PressKeyboardSquare();
  }
};

QAccessibleInterface *MakeBoardAccessible(QWidget *board) { return new TBoardAccessible(board); }

} // namespace

QString SquareName(TSquare square) {
  // Y grows downwards while row numbers grow upwards: (4, 9) gives 'a' + 2 and 12 - 9, so "c3".
  return QString(QChar(u'a' + (square.X - kFirstSquare))) +
         QString::number(kLastSquare + 1 - square.Y);
}

QString SquareDescription(const TGame &game, TSquare square) {
  QString text = SquareName(square);
  const int owner = game.Board.Owner[square.X][square.Y];
  const bool obstacle = ObstacleOn(game, square);
  if (owner == coRed)
    text += QStringLiteral(", your knight");
  else if (owner == coGreen)
    text += QStringLiteral(", computer's knight");
  else if (!obstacle)
    text += QStringLiteral(", empty");
  if (obstacle)
    text += QStringLiteral(", obstacle");
  return text;
}

QColor FocusSquareColour() { return QColor(0, 0, 128); }

double ContrastRatio(const QColor &a, const QColor &b) {
  // The lighter colour goes on top, so the order of a and b does not matter: equal colours give 1,
  // black and white 1.05 / 0.05 = 21.
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TFocusSquare::TFocusSquare(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FocusSquare"));
  // Lets clicks through to the piece or board below; childAt in PressKeyboardSquare passes over
  // the frame for the same reason.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void TFocusSquare::Cover(TSquare square, QPoint boardTopLeft) {
  // The inside of the square's grid lines, 39 pixels each way.
  setGeometry(boardTopLeft.x() + 19 + 40 * (square.X - kFirstSquare),
              boardTopLeft.y() + 19 + 40 * (square.Y - kFirstSquare), 39, 39);
  // The pictures are siblings of the frame, so it must be raised to lie above them.
  raise();
}

void TFocusSquare::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QRect whole = rect();
  for (int k = 0; k < kFrameWidth; ++k) {
    painter.setPen(FocusSquareColour());
    // drawRect's right and bottom lines fall one pixel beyond the given size, hence the extra -1:
    // on 39 pixels the first ring runs from 0 to 38, the third from 2 to 36.
    painter.drawRect(whole.adjusted(k, k, -1 - k, -1 - k));
  }
}

void DescribeBoard(QWidget *board) { SetAccessibleMaker(board, MakeBoardAccessible); }

} // namespace kel
