// The game screen: background, side panel, the framed board with its title bar, and the
// result panel beside the board.
#pragma once

#include <array>
#include <string_view>

namespace molvek {

struct Program;

// The side panel's three credit lines, 22 characters each, at column 54 of rows 3 to 5.
extern const std::array<std::string_view, 3> kCreditLines;

// Draws the whole game screen in its order and starts the game clock.
void DrawGameScreen(Program& program);
// The framed panel beside the board where a game's result is shown.
void DrawResultPanel(Program& program);
// Puts back what the result panel covered.
void ClearResultPanel(Program& program);

}  // namespace molvek
