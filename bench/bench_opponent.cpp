// Benchmark of the computer's turn in real games.
//
// A seeded player (tests/support/random_player.h, the one the random-play test uses: aimed
// moves, random clicks, seams, margin, pictures) plays whole games in both modes, and every
// computer turn of those games is timed where it happens: the clock is read right before and
// right after PlayComputerTurn (the opponent's stages, the end test and the obstacles) on the
// game itself. Nothing is copied and nothing is subtracted; the cost of reading the clock is
// printed beside the figures for scale (it is inside every timed turn once).
//
// The same seeded games are played in several rounds. Printed: turns per second (timed turns
// over the sum of their times, median of the rounds) and the median and high percentiles of one
// turn over all rounds.

#include "game/game.h"
#include "tests/support/random_player.h"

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
constexpr int kRounds = 15;
constexpr quint32 kUsualSeed = 20261215;
constexpr quint32 kObstacleSeed = 7051994;

using TClock = std::chrono::steady_clock;

double Nanoseconds(TClock::duration d) {
  return std::chrono::duration<double, std::nano>(d).count();
}

struct TOutcome {
  int Games = 0;
  int Won = 0;
  int Lost = 0;
  int Drawn = 0;
};

// Plays the games of one mode, timing every computer turn into turnTimes (nanoseconds).
TOutcome PlayGames(bool usual, quint32 seed, std::vector<double> &turnTimes) {
  TOutcome outcome;
  TGame game;
  ActivateGame(game);
  SetUsualMode(game, usual);
  TRandomPlayer player(seed);
  for (int g = 0; g < kGamesPerMode; ++g) {
    if (g > 0)
      NewGame(game);
    player.StartGame();
    int clicks = 0;
    while (clicks < kMaxClicks && !game.State.GameOver) {
      if (player.Act(game) != crBoardClick)
        continue;
      ++clicks;
      const TClock::time_point start = TClock::now();
      PlayComputerTurn(game);
      const TClock::time_point end = TClock::now();
      turnTimes.push_back(Nanoseconds(end - start));
    }
    ++outcome.Games;
  }
  outcome.Won = game.State.WinCount;
  outcome.Lost = game.State.LossCount;
  outcome.Drawn = game.State.DrawCount;
  return outcome;
}

// The value below which the given share of the sorted values lie.
double Percentile(const std::vector<double> &sorted, double share) {
  const auto index = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Two clock reads back to back: what timing a turn adds to it, median of many.
double ClockReadCost() {
  std::vector<double> samples;
  samples.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const TClock::time_point a = TClock::now();
    const TClock::time_point b = TClock::now();
    samples.push_back(Nanoseconds(b - a));
  }
  return Median(samples);
}

} // namespace

int main() {
  std::vector<double> allTurns;
  std::vector<double> turnsPerSecond;
  std::size_t turnsPerRound = 0;
  TOutcome usual;
  TOutcome obstacle;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> turns;
    turns.reserve(kGamesPerMode * 2 * 80);
    usual = PlayGames(true, kUsualSeed, turns);
    obstacle = PlayGames(false, kObstacleSeed, turns);
    if (turns.empty()) {
      std::fprintf(stderr, "bench_opponent: no computer turn was played\n");
      return EXIT_FAILURE;
    }
    double total = 0;
    for (double t : turns)
      total += t;
    turnsPerSecond.push_back(1e9 * static_cast<double>(turns.size()) / total);
    turnsPerRound = turns.size();
    allTurns.insert(allTurns.end(), turns.begin(), turns.end());
  }
  std::sort(allTurns.begin(), allTurns.end());

  std::printf(
      "games per round: %d usual (%d won, %d lost, %d drawn), %d obstacle (%d won, %d lost, "
      "%d drawn)\n",
      usual.Games, usual.Won, usual.Lost, usual.Drawn, obstacle.Games, obstacle.Won, obstacle.Lost,
      obstacle.Drawn);
  std::printf("rounds: %d; computer turns timed: %zu per round, %zu in all\n", kRounds,
              turnsPerRound, allTurns.size());
  std::printf("turns per second:     %12.0f (median of the rounds; slowest round %.0f, fastest "
              "%.0f)\n",
              Median(turnsPerSecond),
              *std::min_element(turnsPerSecond.begin(), turnsPerSecond.end()),
              *std::max_element(turnsPerSecond.begin(), turnsPerSecond.end()));
  std::printf("one computer turn:    median %8.1f ns, 90th percentile %8.1f ns, 99th percentile "
              "%8.1f ns, 99.9th percentile %8.1f ns, longest %.1f us\n",
              Percentile(allTurns, 0.5), Percentile(allTurns, 0.9), Percentile(allTurns, 0.99),
              Percentile(allTurns, 0.999), allTurns.back() / 1000);
  std::printf("reading the clock twice (inside every timed turn, for scale): %.1f ns\n",
              ClockReadCost());
  return EXIT_SUCCESS;
}
