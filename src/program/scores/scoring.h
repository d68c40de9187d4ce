// Scoring a game by its time, the rankings, the score panel and the closing screens.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "program/scores/score_files.h"

namespace molvek {

struct ScoreRun;

// The score's numerator: a won game scores this divided by its time in seconds.
inline constexpr int kScoreNumerator = 10000;

// The information page's text: 14 lines of 62 columns at column 11, rows 5 to 18.
inline constexpr int kInfoPageLines = 14;
inline constexpr int kInfoPageWidth = 62;
extern const std::array<std::string_view, kInfoPageLines> InfoPageText;

// Scores a won or drawn game from the stopped clock's text ("HH:MM:SS"), a draw told by no
// free point left, ranks it and refreshes the panel.
void ScoreGame(const ScoreRun& run, std::string_view clock_text, uint16_t free_cells);
// Finds the player in the log by name, or adds them at the top of it (the last record
// dropping out), and takes their logged score as the previous score.
void PlacePlayer(const ScoreRun& run);
// The panel beside the board with the three best scores and the player's own two.
void DrawScorePanel(const ScoreRun& run);
// The information page, then the list of the top 25 players, which stays on the screen.
void ShowClosingScreens(const ScoreRun& run);
// Descending by score; records of equal score keep their order.
void SortPlayerList(std::array<ScoreRecord, kPlayerLogRecords>& ranked_players);

}  // namespace molvek
