#include "program/game/choose_move.h"

#include <algorithm>

namespace molvek {

bool ChooseMove(GameState& game) {
  // The band stays within rows 6..22 when it is widened only by the evaluation; the clamp
  // keeps the scan on the board whatever the state holds.
  const int first_row = std::max(game.MinRow - 1, kFirstPoint);
  const int last_row = std::min(game.MaxRow + 1, kLastPoint);
  int BestValue = -1;
  bool found = false;
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = kFirstPoint; col <= kLastPoint; ++col) {
      if (game.Board(row, col) != kEmpty) continue;
      const int value = game.ValueOf(row, col);
      if (value >= BestValue) {
        game.ComputerRow = static_cast<int16_t>(row);
        game.ComputerCol = static_cast<int16_t>(col);
        BestValue = value;
        found = true;
      }
    }
  }
  return found;
}

}  // namespace molvek
