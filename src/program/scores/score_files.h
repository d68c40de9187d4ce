// The two score files, "molvek.log" (the last 25 players) and "molvek.top" (the three best
// scores), read once per run and written back once.
//
// Several runs may share a folder. The player log's lock guards both files: the load reads
// them under a shared lock, and the save, under the exclusive lock, reads them again and
// applies this run's own changes to what it finds (the player placed in the log with the
// run's score, each of the run's scored games entered in the best three in the order
// played), so that no run undoes another. A run alone writes exactly the tables it shows.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "program/scores/score_record.h"

namespace molvek {

struct ScoreRun;

inline constexpr std::string_view kPlayerLogFile = "molvek.log";
inline constexpr std::string_view kTopScoresFile = "molvek.top";

// The score tables of the run. Index 0 holds record 1 of the file; PlayerSlot counts from 1.
struct ScoreTables {
  PlayerLogTable PlayerLog{};  // most recently added player first
  TopScoreTable TopScores{};   // best first
  uint16_t PlayerSlot = 1;
  bool loaded = false;                 // LoadScores has filled the tables in this run
  std::vector<uint16_t> scored_games;  // this run's scores, in the order played

  ScoreRecord& PlayerRecord() { return PlayerLog.at(PlayerSlot - 1u); }
};

// Reads both files (creating a missing one with empty records), finds or adds the player
// in the log and draws the score panel. A file that exists but is no plain file, is shorter
// than its table or may not be written ends the run with a run-time error and stays as it
// is.
void LoadScores(const ScoreRun& run);
// Writes this run's scores into both files in place, each in one journaled write that a
// kill cannot tear (scores/save_journal.h); a file that has gone, or may no longer be
// written, ends the run through FatalExit. The load finishes or drops a save that an
// earlier run left half-done.
void SaveScores(const ScoreRun& run);

}  // namespace molvek
