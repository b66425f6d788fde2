// The game as the game window drives it, in a fuzz-chosen order: clicks anywhere in the window
// (delivered to the topmost picture under the point, as the window does), red pieces selected
// and moved by a knight step, the computer's turn when the timer fires, New, the mode and the
// colour scheme, window activation. After every computer turn the position must pass the
// checks of the seeded random-play test (tests/opponent): every piece where its picture is,
// twelve a side, at most one green piece moved, by a knight step, no red one, at most one
// route going on. After every step an ended game has counted exactly one result.
//
// Input: one byte per step, op = byte % 8, then its operands (one byte each):
//   0 x y    mouse-down at window point (2x, 2y)
//   1 n      mouse-down on red picture 14 + n % 12 (red piece 1 + n % 12)
//   2 n k    red picture 14 + n % 12 selected, then a click on the centre of the square a knight
//            step k % 8 + 1 away (legal or not)
//   3        the timer fires: the computer's turn, when one is due
//   4        New
//   5 m      mode: obstacles when m is odd, usual otherwise
//   6 c      colour scheme c % 3 + 1
//   7        the window is activated

#include "fuzz_support.h"
#include "game/game.h"
#include "game/opponent/opponent.h"
#include "tests/support/opponent_fixture.h"
#include "tests/support/random_player.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace kel;
using namespace kel::test;

namespace {

constexpr int kMaxSteps = 400; // a whole game with every click and turn fits

class TInput {
public:
  TInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  int Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

int ResultCount(const TGame &game) {
  return game.State.WinCount + game.State.LossCount + game.State.DrawCount;
}

void PlayTurnAndCheck(TGame &game) {
  const TGame before = game;
  PlayComputerTurn(game);
  const QString fault = PositionFault(game);
  if (!fault.isEmpty())
    std::fprintf(stderr, "%s\n", qPrintable(fault));
  FUZZ_CHECK(fault.isEmpty());
  FUZZ_CHECK(!game.State.TurnPending);

  int moved = 0;
  for (int n = kFirstGreenPicture; n <= kLastGreenPicture; ++n) {
    const QPoint from = GreenSquare(before, n);
    const QPoint to = GreenSquare(game, n);
    if (from == to)
      continue;
    ++moved;
    const QPoint step = to - from;
    FUZZ_CHECK(step.manhattanLength() == 3 && step.x() != 0 && step.y() != 0);
  }
  FUZZ_CHECK(moved == (game.Opponent.LastStage == osNone ? 0 : 1));
  for (int n = kFirstRedPicture; n <= kLastRedPicture; ++n)
    FUZZ_CHECK(game.Pictures[n] == before.Pictures[n]);
  int activeRoutes = 0;
  for (int state : game.Opponent.ContinuationState)
    activeRoutes += state != 0 ? 1 : 0;
  FUZZ_CHECK(activeRoutes <= 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::SetDefaultFlags(argc, argv, 512);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TInput input(data, size);
  TGame game;
  for (int step = 0; step < kMaxSteps && !input.AtEnd(); ++step) {
    const bool wasOver = game.State.GameOver;
    const int resultsBefore = ResultCount(game);
    const int op = input.Next() % 8;
    switch (op) {
    case 0: {
      const int x = 2 * input.Next();
      const int y = 2 * input.Next();
      fuzz::SetStep(step, "window click");
      ClickWindowPoint(game, x, y);
      break;
    }
    case 1:
      fuzz::SetStep(step, "red piece");
      ClickRedPiece(game, 1 + input.Next() % 12);
      break;
    case 2: {
      const int picture = kFirstRedPicture + input.Next() % 12;
      const TSquare &knight = KnightSteps[size_t(1 + input.Next() % 8)];
      fuzz::SetStep(step, "knight move");
      ClickRedPiece(game, picture - 13);
      // A square's hit box starts at its piece picture's left and 2 pixels above its top.
      const TPictureData &from = game.Pictures[picture];
      ClickWindowPoint(game, from.Left + 40 * knight.X + 20, from.Top - 2 + 40 * knight.Y + 20);
      break;
    }
    case 3:
      fuzz::SetStep(step, "computer turn");
      if (game.State.TurnPending)
        PlayTurnAndCheck(game);
      break;
    case 4:
      fuzz::SetStep(step, "new");
      NewGame(game);
      break;
    case 5:
      fuzz::SetStep(step, "mode");
      SetUsualMode(game, input.Next() % 2 == 0);
      break;
    case 6:
      fuzz::SetStep(step, "colour scheme");
      SetColourScheme(game, 1 + input.Next() % 3);
      break;
    default:
      fuzz::SetStep(step, "activate");
      ActivateGame(game);
      break;
    }
    // The step that ends a game counts its one result; an ended game stays ended until New.
    const bool over = game.State.GameOver;
    FUZZ_CHECK(ResultCount(game) - resultsBefore == (over && !wasOver ? 1 : 0));
    FUZZ_CHECK(over || !wasOver || op == 4 || op == 7);
  }
  fuzz::SetStep(-1, "last turn");
  if (game.State.TurnPending)
    PlayTurnAndCheck(game);
  return 0;
}
