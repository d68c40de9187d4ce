// The game screen: background, side panel, the framed board with its title bar, and the
// result panel beside the board.
#pragma once

namespace molvek {

struct Program;

// Draws the whole game screen in its order and starts the game clock.
void DrawGameScreen(Program& program);
// The framed panel beside the board where a game's result is shown.
void DrawResultPanel(Program& program);
// Puts back what the result panel covered.
void ClearResultPanel(Program& program);

}  // namespace molvek
