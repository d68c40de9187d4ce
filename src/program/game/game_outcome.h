// How a game stands after a move: the decision behind the end-of-game announcement, apart
// from its drawing, clock and scoring.
#pragma once

#include "program/game/game_state.h"

namespace molvek {

enum class GameOutcome {
  kNone,          // play goes on
  kPlayerWins,    // the player's marker completed five in a row
  kComputerWins,  // the computer took a point valued 100: it completed five
  kDraw,          // the last free point is taken
};

// Decides the outcome in the order the announcement tests it: the player's five (only while
// MoverSide is 0), then the computer's win, read from the stored value of the point it has
// just taken at (ComputerRow, ComputerCol) (only while MoverSide is not 0), then a full
// board. A five of computer markers that the evaluation never valued 100 is not a win.
GameOutcome DecideGameEnd(const GameState& game);

}  // namespace molvek
