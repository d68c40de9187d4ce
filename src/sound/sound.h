// The speaker sweep that goes with every marker placed.
#pragma once

#include <cstdint>

namespace molvek {

struct Program;

// With sound on: the low sweep after the player's marker, the high one after the computer's.
void PlayMoveSound(Program& program, bool is_player);
// Plays `effect` at least once and `repeats` times in all, the speaker off after each.
void PlayEffect(Program& program, int effect, bool high_pitch, int16_t repeats);

}  // namespace molvek
