// The run's opening screens: the intro page with its two questions, and the name entry.
#pragma once

#include <array>
#include <string_view>

namespace molvek {

struct Program;

// The intro page's 17 lines, written from column 11 of rows 5 to 21; each carries its
// trailing spaces. Lines 4 and 6 hold the player's and the computer's marker glyphs.
extern const std::array<std::string_view, 17> IntroText;

// Shows the rules and asks whether to play (No sets RunOver) and whether to have sound.
void ShowIntro(Program& program);
// Takes the player's name into PlayerName (ten characters, upper-cased, padded) and
// PlayerNameLength.
void EnterPlayerName(Program& program);

}  // namespace molvek
