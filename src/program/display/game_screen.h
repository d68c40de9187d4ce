// The game screen: background, side panel, the framed board with its title bar, and the
// result panel beside the board.
#pragma once

#include <array>
#include <string_view>

#include "machine/console.h"
#include "program/display/screen.h"

namespace molvek {

// The side panel's three credit lines, 22 characters each, at column 54 of rows 3 to 5.
extern const std::array<std::string_view, 3> kCreditLines;

// Draws the whole game screen in its order; the game clock beside the board is the caller's
// to start.
void DrawGameScreen(Console& console, Screen& screen);
// The framed panel beside the board where a game's result is shown.
void DrawResultPanel(Screen& screen);
// Puts back what the result panel covered.
void ClearResultPanel(Screen& screen);

}  // namespace molvek
