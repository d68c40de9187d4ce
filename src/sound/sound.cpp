#include "sound/sound.h"

#include "run/program.h"

namespace molvek {

// Placeholder bodies; the sound arrives with the whole-games work.
void PlayMoveSound(Program&, bool) {}
void PlayEffect(Program&, int, bool, int16_t) {}

}  // namespace molvek
