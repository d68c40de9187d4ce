// Cost of the computer's side of one turn: the evaluation around the player's marker, the
// evaluation around the computer's previous marker and the move choice, on a board in the
// middle of a game.
#include <benchmark/benchmark.h>

#include <array>

#include "program/game/choose_move.h"
#include "program/game/evaluate_around.h"
#include "program/game/game_state.h"

namespace molvek {
namespace {

struct Point {
  int row;
  int col;
};

// The player's first twenty-four moves of a recorded game; the computer's answers follow
// from the evaluation itself.
constexpr std::array<Point, 24> kPlayerMoves = {{
    {15, 23}, {16, 16}, {12, 12}, {17, 15}, {14, 15}, {15, 16}, {15, 14}, {16, 17},
    {13, 14}, {17, 17}, {17, 21}, {15, 13}, {10, 13}, {18, 17}, {18, 15}, {18, 13},
    {18, 11}, {17, 13}, {20, 14}, {19, 11}, {16, 11}, {17, 19}, {15, 9},  {14, 16},
}};

void EvaluateAt(GameState& game, int row, int col) {
  game.EvalRow = static_cast<int16_t>(row);
  game.EvalCol = static_cast<int16_t>(col);
  EvaluateAround(game);
}

// The computer's reply as the turn loop runs it for the game state.
void ComputerTurn(GameState& game, Point player, int16_t previous_row, int16_t previous_col) {
  EvaluateAt(game, player.row, player.col);
  EvaluateAt(game, previous_row, previous_col);
  ChooseMove(game);
}

void BM_ComputerTurn(benchmark::State& state) {
  GameState game;
  FillPatternWeights(game.PatternWeight);
  game.Board(14, 14) = kComputer;
  game.FreeCells = kAllPoints - 1;
  // All but the last move are played out; the last is the one timed.
  for (size_t i = 0; i + 1 < kPlayerMoves.size(); ++i) {
    const Point player = kPlayerMoves[i];
    game.Board(player.row, player.col) = kPlayer;
    ComputerTurn(game, player, game.ComputerRow, game.ComputerCol);
    game.Board(game.ComputerRow, game.ComputerCol) = kComputer;
    game.FreeCells -= 2;
  }
  const Point player = kPlayerMoves.back();
  game.Board(player.row, player.col) = kPlayer;
  const int16_t previous_row = game.ComputerRow;
  const int16_t previous_col = game.ComputerCol;
  // Repeating the turn on the same board does the same work: the evaluation keeps maxima
  // and its one lowering settles after the first pass.
  for (auto _ : state) {
    ComputerTurn(game, player, previous_row, previous_col);
    benchmark::DoNotOptimize(game.ComputerRow);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputerTurn);

}  // namespace
}  // namespace molvek
