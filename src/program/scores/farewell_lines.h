// The two lines a run that took a name ends with: the run count, then the player's farewell.
#pragma once

namespace molvek {

struct ScoreRun;

// Both lines through the console, from where its cursor stands.
void WriteFarewellLines(const ScoreRun& run);

}  // namespace molvek
