// The end-of-game announcement: which outcome shows, where and in which colours, the clock
// stopped and TextAttr given back.
#include "program/run/check_game_end.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_machine.h"
#include "program/run/program.h"

namespace molvek {
namespace {

struct EndCase {
  const char* name;
  uint8_t mover_side;
  int16_t player_five;
  int16_t value_taken;  // CellValue of the computer's point (15, 16)
  uint16_t free_cells;
  const char* title;  // "" when the game goes on
  int title_column;
  const char* result;
  int16_t score;  // what the scoring makes of 00:00:02; 0 when the game is not scored
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class CheckGameEndTest : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    program.console.Start();
    program.game_clock.StartGameClock();
    machine.Delay(2000);  // the clock reads 00:00:02
  }
  std::string Text(int column, int row, int count) const {
    return machine.RowText(row).substr(column - 1, count);
  }
  HeadlessMachine machine;
  Program program{machine};
  GameState& game = program.game;
};

TEST_P(CheckGameEndTest, ShowsTheOutcomeStopsTheClockAndKeepsTextAttr) {
  const EndCase& c = GetParam();
  game.MoverSide = c.mover_side;
  game.PlayerFive = c.player_five;
  game.ComputerRow = 15;
  game.ComputerCol = 16;
  game.ValueOf(15, 16) = c.value_taken;
  game.FreeCells = c.free_cells;
  program.console.TextAttr = 0x4E;
  const VideoMemory before = machine.Video();

  CheckGameEnd(program);

  EXPECT_EQ(program.console.TextAttr, 0x4E);
  EXPECT_EQ(program.CurrentScore, c.score);
  if (std::string(c.title).empty()) {
    EXPECT_FALSE(game.GameEnded);
    EXPECT_TRUE(program.game_clock.GameClockRunning);
    EXPECT_EQ(machine.Video(), before);
    return;
  }
  EXPECT_TRUE(game.GameEnded);
  EXPECT_FALSE(program.game_clock.GameClockRunning);
  EXPECT_EQ(Text(18, 23, 10), " 00:00:02 ");
  EXPECT_EQ(machine.AttrAt(55, 7), 0x60);  // the panel's frame, under the texts
  EXPECT_EQ(machine.AttrAt(58, 10), 0x20);
  const std::string title = c.title;
  const std::string result = c.result;
  EXPECT_EQ(Text(c.title_column, 9, static_cast<int>(title.size())), title);
  EXPECT_EQ(Text(59, 11, static_cast<int>(result.size())), result);
  for (size_t i = 0; i < title.size(); ++i) {
    EXPECT_EQ(machine.AttrAt(c.title_column + static_cast<int>(i), 9), 0x20);
  }
  for (size_t i = 0; i < result.size(); ++i) {
    EXPECT_EQ(machine.AttrAt(59 + static_cast<int>(i), 11), 0x20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CheckGameEndTest,
    ::testing::Values(
        EndCase{"PlayersFive", 0, 0, 0, 300, " GAME OVER ...", 57, "  YOU WIN !  ", 5000},
        // The player's five counts only while the player's marker is being handled.
        EndCase{"PlayerFiveAfterTheComputersMarker", 1, 0, 40, 300, "", 0, "", 0},
        EndCase{"ComputerTookAHundred", 1, -1, 100, 300, "GAME OVER ...", 59, "THE PC WINS !", 0},
        EndCase{"ComputerTookLessThanAHundred", 1, -1, 99, 300, "", 0, "", 0},
        // Even a stored 100 is no computer win while the player's marker is handled.
        EndCase{"HundredWhileThePlayerMoves", 0, -1, 100, 300, "", 0, "", 0},
        // A draw is scored by the clock's minutes field; 00 counts as 60 minutes.
        EndCase{"LastPointTaken", 1, -1, 70, 0, "GAME OVER ...", 59, "IT'S A DRAW!", 166},
        EndCase{"WinOnTheLastPointIsAWin", 1, -1, 100, 0, "GAME OVER ...", 59, "THE PC WINS !", 0},
        EndCase{"FullBoardWithThePlayerMoving", 0, -1, 0, 0, "GAME OVER ...", 59, "IT'S A DRAW!",
                166}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace molvek
