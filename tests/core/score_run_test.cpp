// Whole runs in which the score files fail: a short log ends the run at its loading with the
// run-time error, and a best-scores file that has gone by the save ends it through the
// failure message, with the log saved and the run not counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/run.h"
#include "program/scores/run_counter.h"
#include "support/game_script.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScoreRunTest : public ::testing::Test {
 protected:
  ScoreRunTest() {
    // A program file that carries its run record with a count of 5.
    RunRecord record = BuiltInRunRecord();
    record.RunCounter = Real48::FromDouble(5.0);
    const auto bytes = record.Bytes();
    std::string program(64, '\0');
    program.append(bytes.begin(), bytes.end());
    program.append(16, '\0');
    std::ofstream(ProgramFile(), std::ios::binary) << program;
    setup.current_directory = play_dir.path();
    setup.program_path = ProgramFile();
  }

  fs::path ProgramFile() const { return program_dir.path() / "molvek"; }

  // Yes to playing, no sound, the name and Enter: the first game's board is drawn.
  static void Intro(HeadlessMachine& machine) {
    machine.Key(KeyForChar('y'), 500);
    machine.Key(KeyForChar('n'), 300);
    machine.Type("ann", 300);
    machine.Key(KeyWord{13, scan::kEnter}, 200);
  }

  testing::TempDir play_dir;
  testing::TempDir program_dir;
  HeadlessSetup setup;
};

TEST_F(ScoreRunTest, AShortLogEndsTheRunWithError100BeforeTheFirstMove) {
  std::ofstream(play_dir.path() / "molvek.log", std::ios::binary) << std::string(300, '.');
  const std::string program_before = FileBytes(ProgramFile());
  HeadlessMachine machine(setup);
  Intro(machine);
  testing::ClickPoint(machine, {15, 15});  // never reached
  ProgramRun run(machine);
  const int exit_code = run.Execute();

  EXPECT_EQ(exit_code, 100);
  // What the program prints on standard error once the screen is given back.
  EXPECT_EQ(run.ErrorLine(), (play_dir.path() / "molvek.log").string() +
                                 " is 300 bytes long; a player log has 325. Move it away and a "
                                 "new one is made.");
  // The clock's exit action gave the tick hook back; the clock had started with the board.
  EXPECT_FALSE(machine.GetTickHook());
  // The message stands where the console's cursor was, and no move was made.
  bool message_shown = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    message_shown |= machine.RowText(row).find("Runtime error 100 at ") != std::string::npos;
  }
  EXPECT_TRUE(message_shown);
  EXPECT_EQ(run.program().game.FreeCells, 360);
  EXPECT_EQ(machine.CharAt(25, 13), kPointGlyph);
  // Nothing was written: the log keeps its bytes and the run is not counted.
  EXPECT_EQ(FileBytes(play_dir.path() / "molvek.log"), std::string(300, '.'));
  EXPECT_EQ(FileBytes(ProgramFile()), program_before);
}

TEST_F(ScoreRunTest, ABestScoresFileGoneByTheSaveSavesTheLogShowsTheFailureAndCountsNoRun) {
  const std::string program_before = FileBytes(ProgramFile());
  const fs::path top = play_dir.path() / "molvek.top";
  HeadlessMachine machine(setup);
  Intro(machine);
  machine.Do([&] { fs::remove(top); }, 1000);  // while the first game is played
  machine.Key(KeyWord{27, scan::kEsc}, 500);   // leave the games: the scores are saved

  // Stop at the failure message's wait for a key to read it.
  {
    HeadlessMachine peek(setup);
    Intro(peek);
    peek.Do([&] { fs::remove(top); }, 1000);
    peek.Key(KeyWord{27, scan::kEsc}, 500);
    ProgramRun run(peek);
    EXPECT_THROW(run.Execute(), ScriptEnded);
    const std::string message = " System Failure:  Missing Log File.  Terminating program ... ";
    EXPECT_EQ(peek.RowText(25).substr(0, message.size()), message);
    EXPECT_EQ(peek.RowText(25).substr(75, 4), "*** ");
  }

  machine.Key(KeyForChar('x'), 500);
  ProgramRun run(machine);
  EXPECT_EQ(run.Execute(), 1);
  EXPECT_EQ(run.ErrorLine(), top.string() +
                                 " is missing: the best scores of this run were not saved (the "
                                 "player log was). A new one is made at the next start.");
  EXPECT_NE(FileBytes(play_dir.path() / "molvek.log").find("ANN       "), std::string::npos);
  EXPECT_FALSE(fs::exists(top));
  EXPECT_EQ(FileBytes(ProgramFile()), program_before);
  EXPECT_FALSE(machine.GetTickHook());
  EXPECT_EQ(machine.RowText(25), std::string(80, ' '));  // the screen cleared at the end
}

}  // namespace
}  // namespace molvek
