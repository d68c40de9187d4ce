// The two score files, "molvek.log" (the last 25 players) and "molvek.top" (the three best
// scores), read once per run and written back once.
#pragma once

namespace molvek {

struct Program;

// Reads both files (creating a missing one with empty records), finds or adds the player
// in the log and draws the score panel.
void LoadScores(Program& program);
// Writes both files back in place; a file that has gone ends the run through FatalExit.
void SaveScores(Program& program);

}  // namespace molvek
