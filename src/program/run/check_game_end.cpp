#include "program/run/check_game_end.h"

#include "program/display/board_view.h"
#include "program/game/game_outcome.h"
#include "program/run/program.h"
#include "program/scores/scoring.h"

namespace molvek {

void CheckGameEnd(Program& program) {
  Console& console = program.console;
  const uint8_t saved_attr = console.TextAttr;
  const GameOutcome outcome = DecideGameEnd(program.game);
  if (outcome != GameOutcome::kNone) {
    program.game.GameEnded = true;
    ShowGameResult(console, program.screen, outcome);
    // The clock stops before the scoring reads its final time. A lost game is not scored;
    // the scoring tells a draw from a win by the board being full.
    program.game_clock.StopGameClock();
    if (outcome != GameOutcome::kComputerWins) {
      ScoreGame(program.Scores(), program.clock.ClockText, program.game.FreeCells);
    }
  }
  console.TextAttr = saved_attr;
}

}  // namespace molvek
