// Whole runs through the intro and the name entry to the program's end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/intro.h"
#include "program/run/run.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

const KeyWord kEnterKey{13, scan::kEnter};
const KeyWord kEscKey{27, scan::kEsc};

// A run in a folder of its own, with a program file of its own to count runs in.
class RunSequenceTest : public ::testing::Test {
 protected:
  RunSequenceTest() {
    std::ofstream(program_dir.path() / "molvek", std::ios::binary) << std::string(64, '\0');
    setup.current_directory = play_dir.path();
    setup.program_path = program_dir.path() / "molvek";
  }

  testing::TempDir play_dir;
  testing::TempDir program_dir;
  HeadlessSetup setup;
};

TEST_F(RunSequenceTest, DecliningAtTheIntroEndsWithTheIntroOnScreen) {
  HeadlessMachine machine(setup);
  machine.Key(KeyForChar('n'), 500);
  ProgramRun run(machine);
  EXPECT_EQ(run.Execute(), 0);

  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_TRUE(run.program().RunOver);
  EXPECT_EQ(run.program().PlayerName, " ");                 // no name entry
  EXPECT_TRUE(std::filesystem::is_empty(play_dir.path()));  // no score file
  EXPECT_EQ(machine.CursorShape(), 0x0607);
  // The intro stays: its title, its text, and the status line cleared after the answer.
  EXPECT_EQ(machine.RowText(3).substr(26, 27), "\xB5 GO-MOKU:  MOLVEK (V2.0) \xC6");
  EXPECT_EQ(machine.RowText(6).substr(10, 62), IntroText[1]);
  EXPECT_EQ(machine.RowText(25).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(machine.AttrAt(1, 25), 0x74);
}

TEST_F(RunSequenceTest, PlayingRunTakesTheNameAndReachesTheEnd) {
  HeadlessMachine machine(setup);
  machine.Key(KeyForChar('y'), 500);
  machine.Key(KeyForChar('n'), 300);  // no sound
  machine.Type("bob", 300);
  machine.Key(kEnterKey, 200);
  // Leaving the games, then a key for the closing pages.
  machine.Key(kEscKey, 2000);
  machine.Key(KeyForChar(' '), 1000);
  ProgramRun run(machine);
  EXPECT_EQ(run.Execute(), 0);

  const Program& program = run.program();
  EXPECT_FALSE(program.SoundOn);
  EXPECT_EQ(program.PlayerName, "BOB       ");
  EXPECT_EQ(program.PlayerNameLength, 3);
  EXPECT_TRUE(program.RunOver);
  EXPECT_FALSE(program.game_clock.GameClockRunning);
  EXPECT_FALSE(program.mouse.PointerVisible);
  EXPECT_EQ(machine.CursorShape(), 0x0607);
}

}  // namespace
}  // namespace molvek
