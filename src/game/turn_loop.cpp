#include "game/turn_loop.h"

#include "run/program.h"

namespace molvek {

// Placeholder body; the loop arrives with the whole-games work.
void TurnLoop(Program&) {}

}  // namespace molvek
