// The end-of-game test after each move: the player's five, the computer's five, a full board.
#pragma once

namespace molvek {

struct Program;

// Shows the outcome in the result panel, stops the game clock and scores a won or drawn
// game; does nothing while the game goes on.
void CheckGameEnd(Program& program);

}  // namespace molvek
