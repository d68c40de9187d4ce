/*
 * Turns a run of tones into one square wave: each step takes its sample count from a running total
 * rather than from its own length, and the phase lives on between steps until Restart.
 */
#include "hosts/audio/square_wave.h"

namespace molvek {

namespace {
constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
}

SquareWave::SquareWave(int64_t step_ns, int sample_rate)
    : step_ns_(step_ns), sample_rate_(sample_rate) {}

int64_t SquareWave::SamplesAfter(int64_t steps) const {
  return steps * step_ns_ * sample_rate_ / kNanosecondsPerSecond;
}

void SquareWave::AppendStep(uint16_t hz, std::vector<int16_t>& out) {
  // The difference of two rounded-down totals, so no fraction is lost: at 50,000 ns and 48,000 Hz
  // a step is 2.4 samples, and five steps from zero get 2, 2, 3, 2 and 3, twelve in all.
  const int64_t count = SamplesAfter(steps_ + 1) - SamplesAfter(steps_);
  ++steps_;
  // A phase accumulator: the increment per sample is hz / rate of a 2^32 cycle.
  const auto increment = static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) /
                                               static_cast<uint64_t>(sample_rate_));
  for (int64_t i = 0; i < count; ++i) {
    if (hz == 0) {
      out.push_back(0);
      continue;
    }
    out.push_back(phase_ < 0x8000'0000u ? kSquareWaveAmplitude : -kSquareWaveAmplitude);
    phase_ += increment;  // wraps at the end of a cycle, as meant
  }
}

void SquareWave::Restart() {
  steps_ = 0;
  phase_ = 0;
}

std::vector<int16_t> SynthesiseTones(std::span<const uint16_t> tones_hz, int64_t step_ns,
                                     int sample_rate) {
  SquareWave wave(step_ns, sample_rate);
  std::vector<int16_t> samples;
  for (uint16_t hz : tones_hz) wave.AppendStep(hz, samples);
  return samples;
}

}  // namespace molvek
