#include "display/intro.h"

#include "run/program.h"

namespace molvek {

// Placeholder bodies; the screens arrive with the screens work.
void ShowIntro(Program& program) { program.RunOver = true; }
void EnterPlayerName(Program& program) {
  program.PlayerName = "          ";
  program.PlayerNameLength = 0;
}

}  // namespace molvek
