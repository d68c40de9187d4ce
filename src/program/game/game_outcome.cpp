/*
 * Judges the position after a move from the shared game state without changing it; a win on the
 * last free point outranks the draw.
 */
#include "program/game/game_outcome.h"

namespace molvek {
namespace {

constexpr int kWinningValue = 100;

bool IsPlayPoint(int row, int col) {
  return row >= kFirstPoint && row <= kLastPoint && col >= kFirstPoint && col <= kLastPoint;
}

}  // namespace

GameOutcome DecideGameEnd(const GameState& game) {
  if (game.MoverSide == 0 && game.PlayerFive == 0) return GameOutcome::kPlayerWins;
  // The range test must come first, since ValueOf subtracts 4 and indexes its table unchecked.
  if (game.MoverSide != 0 && IsPlayPoint(game.ComputerRow, game.ComputerCol) &&
      game.ValueOf(game.ComputerRow, game.ComputerCol) >= kWinningValue) {
    return GameOutcome::kComputerWins;
  }
  if (game.FreeCells == 0) return GameOutcome::kDraw;
  return GameOutcome::kNone;
}

}  // namespace molvek
