// The games of a run: the player's clicks, the computer's answers, the play-again question.
#pragma once

namespace molvek {

struct Program;

// Plays games until the player leaves (Esc, the quit figure, or No to playing again).
void TurnLoop(Program& program);

}  // namespace molvek
