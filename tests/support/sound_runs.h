// Splits captured speaker samples into the sounds they hold.
#pragma once

#include <cstdint>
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

}  // namespace molvek::testing
