// The speaker sweep that goes with every marker placed.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace molvek {

// The one effect the program plays: a rising sweep of 2101 tone steps and a 100 ms pause.
inline constexpr int kMoveSweepEffect = 7;

// With `sound_on` (the player's answer at the intro): the low sweep after the player's
// marker, the high one after the computer's. The program goes on only when the sweep and its
// pause are over; with sound off it returns at once and silent.
void PlayMoveSound(Machine& machine, bool sound_on, bool is_player);
// Plays `effect` at least once and `repeats` times in all, the speaker off after each. The
// high pitch sounds every step at its nominal frequency, the low one an octave below.
void PlayEffect(Machine& machine, int effect, bool high_pitch, int16_t repeats);

}  // namespace molvek
