// The two score files, "molvek.log" (the last 25 players) and "molvek.top" (the three best
// scores), read once per run and written back once.
//
// Both files are plain runs of 13-byte records with no header: a name length byte, ten name
// bytes (code page 437) and the score as an unsigned 16-bit number, low byte first. Files
// written by any earlier copy of the game read as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace molvek {

struct Program;

inline constexpr int kPlayerLogRecords = 25;
inline constexpr int kTopScoreRecords = 3;
inline constexpr int kScoreNameLength = 10;
inline constexpr size_t kScoreRecordBytes = 13;
inline constexpr std::string_view kPlayerLogFile = "molvek.log";
inline constexpr std::string_view kTopScoresFile = "molvek.top";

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

// The score tables of the run. Index 0 holds record 1 of the file; PlayerSlot counts from 1.
struct ScoreTables {
  std::array<ScoreRecord, kPlayerLogRecords> PlayerLog{};  // most recently added player first
  std::array<ScoreRecord, kTopScoreRecords> TopScores{};   // best first
  uint16_t PlayerSlot = 1;
  bool loaded = false;  // LoadScores has filled the tables in this run

  ScoreRecord& PlayerRecord() { return PlayerLog.at(PlayerSlot - 1u); }
};

// Reads both files (creating a missing one with empty records), finds or adds the player
// in the log and draws the score panel.
void LoadScores(Program& program);
// Writes both files back in place; a file that has gone ends the run through FatalExit.
void SaveScores(Program& program);

}  // namespace molvek
