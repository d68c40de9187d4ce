// Scoring a game by its time, the rankings, the score panel and the closing screens.
#pragma once

namespace molvek {

struct Program;

// Scores a won or drawn game from the stopped clock, ranks it and refreshes the panel.
void ScoreGame(Program& program);
// The information page, then the list of the top 25 players, which stays on the screen.
void ShowClosingScreens(Program& program);

}  // namespace molvek
