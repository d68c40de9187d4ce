#include "game/check_game_end.h"

#include "run/program.h"

namespace molvek {

// Placeholder body; arrives with the whole-games work.
void CheckGameEnd(Program&) {}

}  // namespace molvek
