// The player closes the display (the window, or the terminal hangs up), wherever the run is:
// the PC reports the display closed and answers every wait with Esc and N in turn; the run
// ends as after a No at the intro, or as after Esc in the games with the scores saved, and
// never shows the closing screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/run.h"
#include "support/game_script.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

struct CloseCase {
  const char* name;
  std::string keys;      // typed, each 10 ms after the last
  int player_moves = 0;  // clicks of the game the player wins, after the keys
  bool scores_saved = false;
  int still_shown_row = 0;  // a row of the screen the display was closed on...
  std::string still_shown;  // ...and text it still holds
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ClosedDisplayTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosedDisplayTest, EndsTheRunWithoutClosingScreens) {
  const CloseCase& c = GetParam();
  testing::TempDir dir;
  HeadlessSetup setup;
  setup.current_directory = dir.path();
  HeadlessMachine machine(setup);
  for (char key : c.keys) machine.Key(KeyForAscii(static_cast<uint8_t>(key)), 10);
  for (int i = 0; i < c.player_moves; ++i) {
    testing::ClickPoint(machine, testing::kPlayerWinsMoves[i]);
  }
  machine.CloseDisplay(500);
  ProgramRun run(machine);
  int exit_code = -1;
  ASSERT_NO_THROW(exit_code = run.Execute());
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(machine.DisplayClosed());
  EXPECT_EQ(std::filesystem::exists(dir.path() / "molvek.log"), c.scores_saved);
  EXPECT_EQ(std::filesystem::exists(dir.path() / "molvek.top"), c.scores_saved);
  if (c.scores_saved) {
    // The player's record is in the log, and a won game among the best scores.
    EXPECT_NE(FileText(dir.path() / "molvek.log").find("BOB"), std::string::npos);
    const bool won = c.player_moves == static_cast<int>(std::size(testing::kPlayerWinsMoves));
    EXPECT_EQ(FileText(dir.path() / "molvek.top").find("BOB") != std::string::npos, won);
  }
  const std::string row = machine.RowText(c.still_shown_row);
  EXPECT_NE(row.find(c.still_shown), std::string::npos) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Closing, ClosedDisplayTest,
    ::testing::Values(CloseCase{"AtTheFirstQuestion", "", 0, false, 3, " GO-MOKU:  MOLVEK (V2.0) "},
                      CloseCase{"AtTheSoundQuestion", "y", 0, false, 3,
                                " GO-MOKU:  MOLVEK (V2.0) "},
                      CloseCase{"InTheNameField", "ynbo", 0, false, 12, " Enter Name Please "},
                      CloseCase{"WhileAMoveIsAwaited", "ynbob\r", 1, true, 2, "GOMOKU"},
                      CloseCase{"AtThePlayAgainQuestion", "ynbob\r", 6, true, 11, "  YOU WIN !  "}),
    [](const ::testing::TestParamInfo<CloseCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace molvek
