// Benchmark of the computer's turn over many headless games.
//
// A seeded player (the random player of the opponent tests: aimed moves, random clicks, seams,
// margin, pictures) plays whole games in both modes. Every position in which a computer turn is
// due is kept; then the turns are replayed on copies of those positions and timed, side by side
// with the copy alone, so the figures are the turn's own cost:
//   turn      PlayComputerTurn: the opponent's stages, the end test and the obstacles;
//   stages    PlayOpponentStages alone;
//   click     the player's board click (ClickBoard), for scale.
// Each batch is timed several times and the median is printed.

#include "game/game.h"
#include "game/opponent/opponent.h"
#include "tests/support/random_player.h"
#include "ui/messages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kel;
using namespace kel::test;

namespace {

constexpr int kGamesPerMode = 500;
constexpr int kMaxClicks = 160;
constexpr int kRepeats = 7;

struct TDueTurn {
  TGame Position; // the game right after the player's board click
  int ClickX;     // the click that led to it, board-picture pixels
  int ClickY;
};

struct TOutcome {
  int Games = 0;
  long Turns = 0;
  int Won = 0;
  int Lost = 0;
  int Drawn = 0;
};

// Plays the games of one mode and keeps every position with a computer turn due.
TOutcome PlayGames(bool usual, quint32 seed, std::vector<TDueTurn> &due) {
  TOutcome outcome;
  TGame game;
  ActivateGame(game);
  SetUsualMode(game, usual);
  TRandomPlayer player(seed);
  for (int g = 0; g < kGamesPerMode; ++g) {
    if (g > 0)
      NewGame(game);
    MessageSeam::Reset();
    player.StartGame();
    int clicks = 0;
    while (clicks < kMaxClicks && !game.State.GameOver) {
      if (player.Act(game) != crBoardClick)
        continue;
      ++clicks;
      due.push_back({game, game.State.ProbeX, game.State.ProbeY});
      PlayComputerTurn(game);
      ++outcome.Turns;
    }
    ++outcome.Games;
  }
  outcome.Won = game.State.WinCount;
  outcome.Lost = game.State.LossCount;
  outcome.Drawn = game.State.DrawCount;
  return outcome;
}

using TClock = std::chrono::steady_clock;

template <class F> double TimeOverPositions(const std::vector<TDueTurn> &due, F &&work) {
  TGame scratch;
  long checksum = 0;
  const auto start = TClock::now();
  for (const TDueTurn &turn : due) {
    scratch = turn.Position;
    work(scratch, turn);
    checksum += scratch.Opponent.PieceCounter;
  }
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  if (checksum == -1)
    std::puts(""); // keeps the work from being optimised away
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace

int main() {
  MessageSeam::Enable(); // results are announced through the seam, no message box opens

  std::vector<TDueTurn> due;
  due.reserve(kGamesPerMode * 2 * 80);
  const TOutcome usual = PlayGames(true, 20261215, due);
  const TOutcome obstacle = PlayGames(false, 7051994, due);
  std::printf(
      "games: %d usual (%d won, %d lost, %d drawn), %d obstacle (%d won, %d lost, %d drawn)\n",
      usual.Games, usual.Won, usual.Lost, usual.Drawn, obstacle.Games, obstacle.Won, obstacle.Lost,
      obstacle.Drawn);
  std::printf("computer turns timed: %zu\n", due.size());

  std::vector<double> copyOnly, turns, stages, clicks;
  for (int r = 0; r < kRepeats; ++r) {
    copyOnly.push_back(TimeOverPositions(due, [](TGame &, const TDueTurn &) {}));
    turns.push_back(
        TimeOverPositions(due, [](TGame &game, const TDueTurn &) { PlayComputerTurn(game); }));
    stages.push_back(TimeOverPositions(due, [](TGame &game, const TDueTurn &) {
      game.Opponent.GreenMoveMade = false;
      game.Opponent.TryCount = 0;
      PlayOpponentStages(game);
    }));
    clicks.push_back(TimeOverPositions(due, [](TGame &game, const TDueTurn &turn) {
      ClickBoard(game, turn.ClickX, turn.ClickY);
    }));
    MessageSeam::Reset();
  }

  const double n = double(due.size());
  const double copy = Median(copyOnly);
  const double turn = std::max(Median(turns) - copy, 1e-12);
  const double stage = std::max(Median(stages) - copy, 1e-12);
  const double click = std::max(Median(clicks) - copy, 1e-12);
  std::printf("position copy alone:        %8.1f ns each\n", 1e9 * copy / n);
  std::printf("computer turn:              %8.1f ns each, %12.0f turns per second\n",
              1e9 * turn / n, n / turn);
  std::printf("  opponent stages alone:    %8.1f ns each, %12.0f per second\n", 1e9 * stage / n,
              n / stage);
  std::printf("player's board click:       %8.1f ns each (turn / click = %.1f)\n", 1e9 * click / n,
              turn / click);
  return EXIT_SUCCESS;
}
