#include "game/check_game_end.h"

#include <string_view>

#include "display/game_screen.h"
#include "game/game_outcome.h"
#include "run/program.h"
#include "scores/scoring.h"

namespace molvek {
namespace {

constexpr uint8_t kResultAttr = 0x20;  // black on green, the result panel's colours

struct ResultTexts {
  int title_column;
  std::string_view title;
  std::string_view result;
};

constexpr int kTitleRow = 9;
constexpr int kResultColumn = 59;
constexpr int kResultRow = 11;

}  // namespace

void CheckGameEnd(Program& program) {
  Console& console = program.console;
  const uint8_t saved_attr = console.TextAttr;
  console.TextAttr = kResultAttr;
  const GameOutcome outcome = DecideGameEnd(program.game);
  if (outcome != GameOutcome::kNone) {
    ResultTexts texts{59, "GAME OVER ...", "THE PC WINS !"};
    if (outcome == GameOutcome::kPlayerWins) texts = {57, " GAME OVER ...", "  YOU WIN !  "};
    if (outcome == GameOutcome::kDraw) texts = {59, "GAME OVER ...", "IT'S A DRAW!"};
    program.game.GameEnded = true;
    DrawResultPanel(program);
    console.GotoXY(texts.title_column, kTitleRow);
    console.Write(texts.title);
    console.GotoXY(kResultColumn, kResultRow);
    console.Write(texts.result);
    // The clock stops before the scoring reads its final time. A lost game is not scored;
    // the scoring tells a draw from a win by the board being full.
    program.game_clock.StopGameClock();
    if (outcome != GameOutcome::kComputerWins) ScoreGame(program);
  }
  console.TextAttr = saved_attr;
}

}  // namespace molvek
