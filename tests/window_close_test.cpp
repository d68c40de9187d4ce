// Closing the window, wherever the player is: the machine reports the display closed and
// answers every wait with Esc and N in turn; the run ends as after a No at the intro, or
// as after Esc in the games with the scores saved, and never shows the closing screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "platform/pc/closing_keys.h"
#include "platform/vga/us_keyboard.h"
#include "run/run.h"
#include "support/game_script.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

// Thrown when a closed run keeps reading keys: it would never end.
struct RunDoesNotEnd {};

// The headless machine whose player closes the window once the script is used up.
class ClosingMachine : public HeadlessMachine {
 public:
  using HeadlessMachine::HeadlessMachine;

  bool DisplayClosed() const override { return closed_; }
  bool KeyAvailable() override {
    if (closed_) return true;
    try {
      return HeadlessMachine::KeyAvailable();
    } catch (const ScriptEnded&) {
      closed_ = true;
      return true;
    }
  }
  KeyWord ReadKey() override {
    if (!closed_) {
      try {
        return HeadlessMachine::ReadKey();
      } catch (const ScriptEnded&) {
        closed_ = true;
      }
    }
    if (++closing_keys_read_ > 1000) throw RunDoesNotEnd{};
    return closing_keys_.Next();
  }
  MouseStatus MouseQuery() override {
    MouseStatus status = HeadlessMachine::MouseQuery();
    if (closed_) status.buttons = 0;
    return status;
  }

 private:
  bool closed_ = false;
  ClosingKeys closing_keys_;
  int closing_keys_read_ = 0;
};

struct CloseCase {
  const char* name;
  std::string keys;      // typed, each 10 ms after the last
  int player_moves = 0;  // clicks of the game the player wins, after the keys
  bool scores_saved = false;
  int still_shown_row = 0;  // a row of the screen the window was closed on...
  std::string still_shown;  // ...and text it still holds
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class WindowCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WindowCloseTest, EndsTheRunWithoutClosingScreens) {
  const CloseCase& c = GetParam();
  testing::TempDir dir;
  HeadlessSetup setup;
  setup.current_directory = dir.path();
  ClosingMachine machine(setup);
  for (char key : c.keys) machine.Key(KeyForAscii(static_cast<uint8_t>(key)), 10);
  for (int i = 0; i < c.player_moves; ++i) {
    testing::ClickPoint(machine, testing::kPlayerWinsMoves[i]);
  }
  ProgramRun run(machine);
  int exit_code = -1;
  ASSERT_NO_THROW(exit_code = run.Execute());
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(machine.DisplayClosed());
  EXPECT_EQ(std::filesystem::exists(dir.path() / "molvek.log"), c.scores_saved);
  EXPECT_EQ(std::filesystem::exists(dir.path() / "molvek.top"), c.scores_saved);
  const std::string row = machine.RowText(c.still_shown_row);
  EXPECT_NE(row.find(c.still_shown), std::string::npos) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Closing, WindowCloseTest,
    ::testing::Values(CloseCase{"AtTheFirstQuestion", "", 0, false, 3, " GO-MOKU:  MOLVEK (V2.0) "},
                      CloseCase{"AtTheSoundQuestion", "y", 0, false, 3,
                                " GO-MOKU:  MOLVEK (V2.0) "},
                      CloseCase{"InTheNameField", "ynbo", 0, false, 12, " Enter Name Please "},
                      CloseCase{"WhileAMoveIsAwaited", "ynbob\r", 1, true, 2, "GOMOKU"},
                      CloseCase{"AtThePlayAgainQuestion", "ynbob\r", 6, true, 11, "  YOU WIN !  "}),
    [](const ::testing::TestParamInfo<CloseCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace molvek
