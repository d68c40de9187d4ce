// Runs the score files' reader on arbitrary bytes, as a player log and as a best-scores file
// of any length: it must never read outside them, a table it reads must write back as the
// very bytes it came from, and placing a player or entering a score must keep the tables'
// rules whatever the records hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "program/scores/score_record.h"

namespace {

template <size_t N>
void CheckTable(std::span<const uint8_t> bytes) {
  const auto table = molvek::DecodeScoreTable<N>(bytes);
  if (!table) {
    if (bytes.size() >= N * molvek::kScoreRecordBytes) std::abort();
    return;
  }
  for (size_t k = 0; k < N; ++k) {
    const auto encoded = (*table)[k].Encode();
    if (std::memcmp(encoded.data(), bytes.data() + k * molvek::kScoreRecordBytes, encoded.size()) !=
        0) {
      std::abort();
    }
    if ((*table)[k].Name().size() > molvek::kScoreNameLength) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckTable<molvek::kPlayerLogRecords>(bytes);
  CheckTable<molvek::kTopScoreRecords>(bytes);

  // The first bytes name a player and give a score; the rest are the two files.
  if (size < 12) return 0;
  const std::string name(reinterpret_cast<const char*>(data), 10);
  const auto score = static_cast<uint16_t>(data[10] | data[11] << 8);
  const std::span<const uint8_t> files = bytes.subspan(12);
  if (auto log = molvek::DecodeScoreTable<molvek::kPlayerLogRecords>(files)) {
    const molvek::LogPlace place = molvek::PlaceInPlayerLog(*log, name);
    if (place.slot < 1 || place.slot > molvek::kPlayerLogRecords) std::abort();
    if (!(*log)[place.slot - 1u].HasName(name)) std::abort();
  }
  if (auto top = molvek::DecodeScoreTable<molvek::kTopScoreRecords>(files)) {
    const molvek::TopScoreTable before = *top;
    molvek::EnterInTopScores(*top, name, score);
    // Either nothing changed, or the score took the first slot whose score was lower.
    const auto slot = std::find_if(before.begin(), before.end(),
                                   [&](const molvek::ScoreRecord& r) { return r.score < score; });
    if (slot == before.end() ? *top != before
                             : (*top)[static_cast<size_t>(slot - before.begin())] !=
                                   molvek::ScoreRecord::ForPlayer(name, score)) {
      std::abort();
    }
  }
  return 0;
}
