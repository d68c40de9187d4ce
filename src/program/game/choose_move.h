// The computer's move: the free point it values most within the band of evaluated rows.
#pragma once

#include "program/game/game_state.h"

namespace molvek {

// Scans rows MinRow - 1 to MaxRow + 1 (held inside the play area), each from column 5 to
// 23, and sets ComputerRow/ComputerCol to the last free point met that holds the highest
// CellValue: among equal values the lower row wins, then the point further right. A value of
// 0 is still a choice. Points outside the band are never chosen, whatever their value.
// Touches neither Board, CellValue nor FreeCells. Returns false, leaving ComputerRow and
// ComputerCol as they were, only when the band holds no free point, which the turn's order
// of calls rules out (every marked row is inside the band, and one point is always free).
bool ChooseMove(GameState& game);

}  // namespace molvek
