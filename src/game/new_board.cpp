/*
 * Starts a game with the computer's marker already on the centre point, both drawn and entered in
 * the state. It clears no table itself, so ResetGame has to run before it.
 */
#include "game/new_board.h"

#include "display/screen.h"
#include "run/program.h"

namespace molvek {

void NewBoard(Program& program) {
  GameState& game = program.game;
  Console& console = program.console;
  program.mouse.MouseHide();
  game.FreeCells = kAllPoints;
  console.TextAttr = 0x78;
  // The leading space puts the first point on column 5, as in HitMap.
  std::string grid_row = " ";
  for (int point = 0; point < 19; ++point) {
    grid_row.push_back(static_cast<char>(kPointGlyph));
    grid_row.push_back(' ');
  }
  for (int row = 3; row <= 21; ++row) {
    console.GotoXY(4, row);
    console.Write(grid_row);
  }
  game.PlayerFive = -1;
  game.ComputerRow = 14;
  game.MinRow = 14;
  game.MaxRow = 14;
  game.ComputerCol = 14;
  game.Board(14, 14) = kComputer;
  game.MoverSide = 1;
  // Board point (14, 14) is screen column 5 + 2 * (14 - 5) = 23 and row 14 - 2 = 12.
  game.HitMap(23, 12) = kComputerStoneGlyph;
  program.screen.FillCells(CellWord(kComputerStoneGlyph, 0x71), 23, 12, 1);
  program.mouse.MouseMoveTo(23, 11);
  --game.FreeCells;
  program.mouse.MouseShow();
  program.game_clock.StartGameClock();
}

}  // namespace molvek
