// The count of the program's runs, kept inside the program's own file.
#pragma once

namespace molvek {

struct Program;

// Adds one to the run count stored in the program file.
void UpdateRunCounter(Program& program);
// The two farewell lines through the console: the run count, then the player's farewell.
void WriteFarewellLines(Program& program);

}  // namespace molvek
