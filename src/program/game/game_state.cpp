/*
 * Resets the tables of a game but not its scalars, so FreeCells stays stale until NewBoard sets
 * it.
 */
#include "program/game/game_state.h"

namespace molvek {

void ResetGame(GameState& game) {
  FillPatternWeights(game.PatternWeight);
  game.CellValue.Fill(0);
  game.Board.Fill(0);
  game.HitMap.Fill(0);
  for (int column = 5; column <= 41; column += 2) {
    for (int row = 3; row <= 21; ++row) game.HitMap(column, row) = kPointGlyph;
  }
  game.HitMap(17, 2) = kQuitGlyph;
  game.HitMap(28, 2) = kStandingFigureGlyph;
}

}  // namespace molvek
