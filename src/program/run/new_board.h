#pragma once

namespace molvek {

struct Program;

// Draws the empty grid and the computer's opening marker on the centre point, sets the
// start values of a game and starts the game clock. Runs after ResetGame, on a drawn screen.
void NewBoard(Program& program);

}  // namespace molvek
