#include "display/game_screen.h"

#include "run/program.h"

namespace molvek {

// Placeholder bodies; the screen arrives with the screens work.
void DrawGameScreen(Program& program) { program.game_clock.StartGameClock(); }
void DrawResultPanel(Program&) {}
void ClearResultPanel(Program&) {}

}  // namespace molvek
