/*
 * Sets up a game with the computer's marker already on the centre, leaving 360 of 361 points free.
 */
#include "program/run/new_board.h"

#include "program/display/board_view.h"
#include "program/run/program.h"

namespace molvek {

void NewBoard(Program& program) {
  GameState& game = program.game;
  program.mouse.MouseHide();
  game.FreeCells = kAllPoints;
  DrawEmptyGrid(program.console);
  game.PlayerFive = -1;
  game.ComputerRow = 14;
  game.MinRow = 14;
  game.MaxRow = 14;
  game.ComputerCol = 14;
  game.Board(14, 14) = kComputer;
  game.MoverSide = 1;
  game.HitMap(23, 12) = kComputerStoneGlyph;
  DrawMarker(program.screen, kComputer, 23, 12);
  // Mouse cells count from 0, so this is screen column 24, row 12, just right of the marker at
  // (23, 12).
  program.mouse.MouseMoveTo(23, 11);
  --game.FreeCells;
  program.mouse.MouseShow();
  program.game_clock.StartGameClock();
}

}  // namespace molvek
