// Splits captured speaker samples into the sounds they hold.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace molvek::testing {

// Maximal runs of sound between silences (samples of 0).
inline std::vector<std::vector<int16_t>> SoundRuns(const std::vector<int16_t>& samples) {
  std::vector<std::vector<int16_t>> runs;
  bool in_run = false;
  for (int16_t s : samples) {
    if (s == 0) {
      in_run = false;
      continue;
    }
    if (!in_run) runs.emplace_back();
    in_run = true;
    runs.back().push_back(s);
  }
  return runs;
}

// The same for a captured file of 16-bit little-endian samples (SDL's disk audio driver).
inline std::vector<std::vector<int16_t>> SoundRunsOfCapture(std::span<const uint8_t> bytes) {
  std::vector<int16_t> samples;
  samples.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return SoundRuns(samples);
}

}  // namespace molvek::testing
