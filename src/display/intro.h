// The run's opening screens: the intro page with its two questions, and the name entry.
#pragma once

namespace molvek {

struct Program;

// Shows the rules and asks whether to play (No sets RunOver) and whether to have sound.
void ShowIntro(Program& program);
// Takes the player's name into PlayerName (ten characters, upper-cased, padded) and
// PlayerNameLength.
void EnterPlayerName(Program& program);

}  // namespace molvek
