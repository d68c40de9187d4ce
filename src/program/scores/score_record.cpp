/*
 * Converts score records to and from their 13 file bytes and updates both tables in memory. Each
 * insertion shifts the later records down within a fixed-size array and writes a ForPlayer record
 * into the gap.
 */
#include "program/scores/score_record.h"

#include <algorithm>

namespace molvek {

ScoreRecord ScoreRecord::ForPlayer(std::string_view player_name, uint16_t score) {
  ScoreRecord record;
  const size_t length = std::min(player_name.size(), record.name.size());
  record.name_length = static_cast<uint8_t>(length);
  record.name.fill(' ');
  std::copy_n(player_name.begin(), length, record.name.begin());
  record.score = score;
  return record;
}

ScoreRecord ScoreRecord::Decode(std::span<const uint8_t, kScoreRecordBytes> bytes) {
  ScoreRecord record;
  record.name_length = bytes[0];
  std::copy_n(bytes.begin() + 1, record.name.size(), record.name.begin());
  // Bytes 0x10 and 0x27 give 0x2710, a score of 10000.
  record.score = static_cast<uint16_t>(bytes[11] | (bytes[12] << 8));
  return record;
}

std::array<uint8_t, kScoreRecordBytes> ScoreRecord::Encode() const {
  std::array<uint8_t, kScoreRecordBytes> bytes{};
  bytes[0] = name_length;
  std::copy(name.begin(), name.end(), bytes.begin() + 1);
  bytes[11] = static_cast<uint8_t>(score & 0xFF);
  bytes[12] = static_cast<uint8_t>(score >> 8);
  return bytes;
}

std::string_view ScoreRecord::Name() const {
  const size_t length = std::min<size_t>(name_length, name.size());
  // The view points into this record, so it must not outlive it.
  return {reinterpret_cast<const char*>(name.data()), length};
}

bool ScoreRecord::HasName(std::string_view player_name) const {
  // Name() cuts the length to ten, so without the first test a length byte of 200 could still
  // match a ten-character name.
  return name_length <= name.size() && Name() == player_name;
}

LogPlace PlaceInPlayerLog(PlayerLogTable& log, std::string_view player_name) {
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].HasName(player_name)) return {static_cast<uint16_t>(i + 1), true};
  }
  // Copying from the end keeps each record intact until it has moved.
  std::move_backward(log.begin(), log.end() - 1, log.end());
  log[0] = ScoreRecord::ForPlayer(player_name, 0);
  return {1, false};
}

void EnterInTopScores(TopScoreTable& top, std::string_view player_name, uint16_t score) {
  for (size_t k = 0; k < top.size(); ++k) {
    // With 900, 500, 300 in the table, a new 500 takes the third slot and 300 drops out; a 0 never
    // enters.
    if (top[k].score < score) {
      std::move_backward(top.begin() + static_cast<std::ptrdiff_t>(k), top.end() - 1, top.end());
      top[k] = ScoreRecord::ForPlayer(player_name, score);
      return;
    }
  }
}

}  // namespace molvek
