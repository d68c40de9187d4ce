// The PC speaker on the sound card. The machine hands it the tones the program sets and,
// when the program switches the speaker off, gets back the moment the sound will have been
// heard; the machine itself waits until then (running its timer ticks), because nothing here
// blocks. Without a sound device, or when one fails to open, the same moments are computed
// from the tone count, so the game keeps its pacing silently. Nothing is ever written to the
// terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/audio/square_wave.h"

namespace molvek {

class SpeakerAudio {
 public:
  static constexpr int64_t kStep_ns = 50'000;  // each tone's share of a sweep
  static constexpr int kSampleRate = 48'000;

  SpeakerAudio();
  ~SpeakerAudio();
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;

  // Adds one step of `hz` to the sound being built. The device is opened on the first tone
  // ever set (a game played without sound never touches the sound system); a failed open
  // is not retried.
  void Tone(uint16_t hz);
  // Hands the tones set since the last Off to the device and returns the time, on the
  // steady clock (Now_ns), by which they will have been played.
  int64_t Off();
  // The same, told on another clock that reads `now_ns` at this moment (a host's).
  int64_t OffOn(int64_t now_ns);
  // Stops any sound at once and gives the device back; later tones are silent.
  void Close();

  // True while a device is open and playing.
  bool HasDevice() const;
  static int64_t Now_ns();

 private:
  struct Device;  // the SDL side, kept out of this header

  void OpenOnce();
  void QueuePending();

  std::unique_ptr<Device> device_;
  bool open_tried_ = false;
  SquareWave wave_{kStep_ns, kSampleRate};
  std::vector<int16_t> pending_;
  int64_t pending_steps_ = 0;
};

}  // namespace molvek
