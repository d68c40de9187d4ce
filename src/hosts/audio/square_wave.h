// The speaker's sound as samples: a square wave whose frequency follows the tones set, one
// tone per step of fixed length, with the phase carried on from step to step so a sweep is
// one unbroken wave rather than a string of clicks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace molvek {

inline constexpr int16_t kSquareWaveAmplitude = 6000;  // about -15 dB of full scale

class SquareWave {
 public:
  SquareWave(int64_t step_ns, int sample_rate);

  // Appends the samples of one step at `hz` (0: silence, the phase held). Step boundaries
  // fall between samples; the fraction left over is carried, so n steps always give
  // floor(n * step time * sample rate) samples.
  void AppendStep(uint16_t hz, std::vector<int16_t>& out);
  // Starts a new sound: phase and step count back to zero.
  void Restart();

  int64_t Steps() const { return steps_; }

 private:
  int64_t SamplesAfter(int64_t steps) const;

  int64_t step_ns_;
  int sample_rate_;
  int64_t steps_ = 0;
  uint32_t phase_ = 0;  // one cycle is 2^32; the first half is the high level
};

// The samples of `tones_hz` held for `step_ns` each, starting at phase zero.
std::vector<int16_t> SynthesiseTones(std::span<const uint16_t> tones_hz, int64_t step_ns,
                                     int sample_rate);

}  // namespace molvek
