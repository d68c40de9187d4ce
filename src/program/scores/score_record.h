// The record of both score files and the rules that change their tables, apart from any
// file or screen: decoding a table from a file's bytes, placing a player in the log and
// entering a score in the best three.
//
// Both files are plain runs of 13-byte records with no header: a name length byte, ten name
// bytes (code page 437) and the score as an unsigned 16-bit number, low byte first. Files
// written by any earlier copy of the game read as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace molvek {

inline constexpr int kPlayerLogRecords = 25;
inline constexpr int kTopScoreRecords = 3;
inline constexpr int kScoreNameLength = 10;
inline constexpr size_t kScoreRecordBytes = 13;

// One entry of either table. A new record holds ten dots and the score 0.
struct ScoreRecord {
  uint8_t name_length = kScoreNameLength;
  std::array<uint8_t, kScoreNameLength> name{'.', '.', '.', '.', '.', '.', '.', '.', '.', '.'};
  uint16_t score = 0;

  // A record for a player: the name's first ten characters, padded with blanks.
  static ScoreRecord ForPlayer(std::string_view player_name, uint16_t score);
  static ScoreRecord Decode(std::span<const uint8_t, kScoreRecordBytes> bytes);
  std::array<uint8_t, kScoreRecordBytes> Encode() const;

  // The name as it shows. A length byte above ten (never written by this game) is not
  // followed past the ten name bytes: such a record shows all ten.
  std::string_view Name() const;
  // Same length and the same bytes, no case folding. A record whose length byte is above
  // ten matches nobody.
  bool HasName(std::string_view player_name) const;

  friend bool operator==(const ScoreRecord&, const ScoreRecord&) = default;
};

using PlayerLogTable = std::array<ScoreRecord, kPlayerLogRecords>;  // most recent player first
using TopScoreTable = std::array<ScoreRecord, kTopScoreRecords>;    // best first

// The table held by the first N records of `bytes`; nothing when there are fewer bytes.
// Bytes past the table are not looked at.
template <size_t N>
std::optional<std::array<ScoreRecord, N>> DecodeScoreTable(std::span<const uint8_t> bytes) {
  if (bytes.size() / kScoreRecordBytes < N) return std::nullopt;
  std::array<ScoreRecord, N> table{};
  for (size_t k = 0; k < N; ++k) {
    table[k] = ScoreRecord::Decode(
        bytes.subspan(k * kScoreRecordBytes).template first<kScoreRecordBytes>());
  }
  return table;
}

// Where the player stands in the log: the first record with their name, or a new record at
// the top, every other record moving down one place and the last dropping out.
struct LogPlace {
  uint16_t slot = 1;  // counted from 1
  bool found = false;
};
LogPlace PlaceInPlayerLog(PlayerLogTable& log, std::string_view player_name);

// Enters a score in the best three: it takes the first slot whose score is lower, pushing the
// ones below down and the third out; a score equal to one in the table goes below it.
void EnterInTopScores(TopScoreTable& top, std::string_view player_name, uint16_t score);

}  // namespace molvek
