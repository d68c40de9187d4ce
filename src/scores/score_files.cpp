#include "scores/score_files.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "run/program.h"
#include "scores/scoring.h"

namespace molvek {

namespace {

constexpr std::string_view kMissingLogFile =
    " System Failure:  Missing Log File.  Terminating program ... ";

std::filesystem::path ScoreFilePath(const Program& program, std::string_view name) {
  return program.machine.CurrentDirectory() / std::string(name);
}

// Reads the table from an existing file, or creates the file holding empty records; either
// way the table ends up as the file is. A file shorter than the table ends the run with
// run-time error 100; bytes past the table are neither read nor touched.
template <size_t N>
void LoadTable(Program& program, std::string_view name, std::array<ScoreRecord, N>& table) {
  const std::filesystem::path path = ScoreFilePath(program, name);
  if (program.keyboard.FileExists(name)) {
    DosFile file(path, DosFile::Mode::kOpenExisting, "LoadScores");
    std::array<uint8_t, kScoreRecordBytes> bytes{};
    for (ScoreRecord& record : table) {
      file.Read(bytes);
      record = ScoreRecord::Decode(bytes);
    }
    file.Close();
  } else {
    DosFile file(path, DosFile::Mode::kCreate, "LoadScores");
    for (ScoreRecord& record : table) {
      record = ScoreRecord{};
      file.Write(record.Encode());
    }
    file.Close();
  }
}

// Writes the table over the start of the existing file, never shortening it and never
// creating it: a file that has gone ends the run.
template <size_t N>
void SaveTable(Program& program, std::string_view name, const std::array<ScoreRecord, N>& table) {
  if (!program.keyboard.FileExists(name)) FatalExit(program, kMissingLogFile);
  DosFile file(ScoreFilePath(program, name), DosFile::Mode::kOpenExisting, "SaveScores");
  for (const ScoreRecord& record : table) file.Write(record.Encode());
  file.Close();
}

}  // namespace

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
  return {reinterpret_cast<const char*>(name.data()), length};
}

bool ScoreRecord::HasName(std::string_view player_name) const {
  return name_length <= name.size() && Name() == player_name;
}

void LoadScores(Program& program) {
  ScoreTables& scores = program.scores;
  LoadTable(program, kPlayerLogFile, scores.PlayerLog);
  LoadTable(program, kTopScoresFile, scores.TopScores);
  scores.loaded = true;
  PlacePlayer(program);
  DrawScorePanel(program);
}

void SaveScores(Program& program) {
  ScoreTables& scores = program.scores;
  // Without a load there is nothing of this run to keep, and writing the empty tables would
  // wipe the players' scores.
  if (!scores.loaded) return;
  scores.PlayerRecord().score = static_cast<uint16_t>(program.CurrentScore);
  SaveTable(program, kPlayerLogFile, scores.PlayerLog);
  SaveTable(program, kTopScoresFile, scores.TopScores);
}

}  // namespace molvek
