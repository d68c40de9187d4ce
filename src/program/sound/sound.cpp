#include "program/sound/sound.h"

namespace molvek {
namespace {

constexpr int kSweepFirst_hz = 200;
constexpr int kSweepLast_hz = 2300;
constexpr uint32_t kSweepPause_ms = 100;

// The steps follow one another without a wait of ours: the machine gives each tone its own
// short step time, so the whole sweep stays a chirp.
void PlayMoveSweep(Machine& machine, int pitch_factor) {
  for (int nominal_hz = kSweepFirst_hz; nominal_hz <= kSweepLast_hz; ++nominal_hz) {
    machine.SpeakerTone(static_cast<uint16_t>(nominal_hz * pitch_factor / 2));
  }
  machine.SpeakerOff();
  machine.Delay(kSweepPause_ms);
}

}  // namespace

void PlayMoveSound(Machine& machine, bool sound_on, bool is_player) {
  if (!sound_on) return;
  PlayEffect(machine, kMoveSweepEffect, !is_player, 1);
  machine.SpeakerOff();
}

void PlayEffect(Machine& machine, int effect, bool high_pitch, int16_t repeats) {
  const int pitch_factor = high_pitch ? 2 : 1;
  int16_t played = 0;
  do {
    if (effect == kMoveSweepEffect) PlayMoveSweep(machine, pitch_factor);
    machine.SpeakerOff();
    ++played;
  } while (played < repeats);
}

}  // namespace molvek
