// The board of a game on the screen: the empty grid, the markers, the count of free points
// and the result. The turn loop decides what happens and calls these to show it; nothing
// here reads or changes the game's state.
#pragma once

#include <cstdint>

#include "machine/console.h"
#include "program/display/screen.h"
#include "program/game/game_outcome.h"

namespace molvek {

// The grid of 19 x 19 empty points inside the board's frame.
void DrawEmptyGrid(Console& console);
// The marker of `side` (kPlayer or kComputer) on the screen cell (column, row).
void DrawMarker(Screen& screen, int16_t side, int column, int row);
// The count of free points under the board.
void DrawFreeCells(Console& console, uint16_t free_cells);
// The result panel beside the board with the words of `outcome` (not kNone). Leaves TextAttr
// at the panel's colours, as the announcement goes on in them.
void ShowGameResult(Console& console, Screen& screen, GameOutcome outcome);

}  // namespace molvek
