// The game window at twice the size (QT_SCALE_FACTOR=2, as on a high-density screen): drawn at
// twice its pixels, and a click at the centre of a square's scaled place selects and moves a
// piece exactly as at the normal size.

#include "game/game.h"
#include "game_window/game_window.h"
#include "tests/support/window_input.h"
#include "ui/activation.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QApplication>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace kel;
using namespace kel::test;

namespace {

constexpr qreal kScale = 2.0;

} // namespace

class TstGameScaling : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form_;

  // The device-pixel centre of the square (x, y), as the window stands at scale 2.
  QPointF SquareCentre(int x, int y) const {
    const QPoint board = form_->Image1->mapTo(form_.get(), QPoint(0, 0));
    const QPointF logical(board.x() + 20 + 40 * (x - 2) + 20, board.y() + 20 + 40 * (y - 2) + 20);
    return logical * kScale;
  }

private slots:
  void init() {
    MessageSeam::Enable();
    MessageSeam::Reset();
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    TActivationTracker::Instance().WindowActivated(form_.get());
  }
  void cleanup() { form_.reset(); }

  void drawnAtTwiceTheSize() {
    QCOMPARE(form_->devicePixelRatio(), kScale);
    const QPixmap board = form_->Image1->grab();
    QCOMPARE(board.size(), form_->Image1->size() * 2);
    QCOMPARE(form_->Image1->size(), QSize(435, 441));
  }

  // Red piece 1 (picture 14) stands on (9,8); a knight's step takes it to (8,6).
  void clickAtScaledCentreMovesAPiece() {
    QWindow *window = form_->windowHandle();
    const TPictureData before = form_->Game.Pictures[14];
    ClickInWindow(window, SquareCentre(9, 8) / kScale, 500);
    QCOMPARE(form_->Game.State.SelectedRed, 1);
    QVERIFY(form_->Game.State.HasKnightTargets);
    ClickInWindow(window, SquareCentre(8, 6) / kScale, 500);
    QCOMPARE(form_->Game.Pictures[14].Left, before.Left - 40);
    QCOMPARE(form_->Game.Pictures[14].Top, before.Top - 80);
    QCOMPARE(form_->Game.Board.Owner[8][6], int(coRed));
    QCOMPARE(form_->Game.State.MoveCounter, 1);
    QCOMPARE(form_->Picture(14)->pos(), QPoint(before.Left - 40, before.Top - 80));
  }
};

int main(int argc, char **argv) {
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  TstGameScaling test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_game_scaling.moc"
