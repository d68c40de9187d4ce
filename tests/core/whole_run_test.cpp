// Whole runs from the intro to the farewell lines, with games played by scripted clicks
// against the computer: won, lost, played again and left.
#include <gtest/gtest.h>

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

using testing::BoardPoint;
using testing::ClickPoint;
using testing::ClickPoints;
using testing::kComputerWinsMoves;
using testing::kHold_ms;
using testing::kMoveGap_ms;
using testing::kPlayerWinsMoves;

const KeyWord kEnterKey{13, scan::kEnter};
const KeyWord kEscKey{27, scan::kEsc};

enum class Sound { kOff, kOn };

// A run in a folder of its own, with a program file of its own to count runs in.
class WholeRunTest : public ::testing::Test {
 protected:
  WholeRunTest() {
    std::ofstream(program_dir.path() / "molvek", std::ios::binary) << std::string(64, '\0');
    setup.current_directory = play_dir.path();
    setup.program_path = program_dir.path() / "molvek";
  }

  // Yes to playing, the sound answer, the name and Enter: the first game's board is drawn.
  static void Intro(HeadlessMachine& machine, Sound sound, std::string_view name) {
    machine.Key(KeyForChar('y'), 500);
    machine.Key(KeyForChar(sound == Sound::kOn ? 'y' : 'n'), 300);
    machine.Type(name, 300);
    machine.Key(kEnterKey, 200);
  }

  // Runs a copy of the script cut short, to look at the screen in the middle of a run.
  template <typename Script>
  void Peek(HeadlessMachine& machine, Script script) {
    script(machine);
    ProgramRun run(machine);
    EXPECT_THROW(run.Execute(), ScriptEnded);
  }

  static std::string Text(const HeadlessMachine& machine, int column, int row, int count) {
    return machine.RowText(row).substr(column - 1, count);
  }

  std::string LogFile() const {
    std::ifstream in(play_dir.path() / "molvek.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testing::TempDir play_dir;
  testing::TempDir program_dir;
  HeadlessSetup setup;
};

// Seconds of a clock text "HH:MM:SS".
int Seconds(const std::string& clock_text) {
  return std::stoi(clock_text.substr(0, 2)) * 3600 + std::stoi(clock_text.substr(3, 2)) * 60 +
         std::stoi(clock_text.substr(6, 2));
}

TEST_F(WholeRunTest, APlayerWinsWithSoundIsScoredAndDeclinesAnotherGame) {
  const auto game = [](HeadlessMachine& machine) {
    Intro(machine, Sound::kOn, "ann");
    ClickPoints(machine, kPlayerWinsMoves);
  };
  {
    HeadlessMachine peek(setup);
    Peek(peek, game);
    EXPECT_EQ(Text(peek, 57, 9, 14), " GAME OVER ...");
    EXPECT_EQ(Text(peek, 59, 11, 13), "  YOU WIN !  ");
    EXPECT_EQ(Text(peek, 76, 24, 3), "349");
    EXPECT_EQ(Text(peek, 6, 2, 3), " Y ");
    EXPECT_EQ(Text(peek, 1, 25, 27), " Want to play again (Y/N) ?");
  }
  HeadlessMachine machine(setup);
  game(machine);
  machine.Key(KeyForChar('n'), kMoveGap_ms);
  machine.Key(KeyForChar(' '), 1000);  // closes the information page
  ProgramRun run(machine);
  EXPECT_EQ(run.Execute(), 0);
  EXPECT_TRUE(machine.ScriptDone());

  const Program& program = run.program();
  EXPECT_TRUE(program.SoundOn);
  // The clock started with the board, about 1.5 s before the first click, and the sixth
  // click came about 9.25 s after the board.
  EXPECT_EQ(program.clock.ClockText, "00:00:09");
  EXPECT_EQ(program.CurrentScore, 10000 / Seconds(program.clock.ClockText));
  EXPECT_NE(LogFile().find("ANN"), std::string::npos);
  // Six low sweeps and five high ones: no answer followed the winning marker.
  int low = 0, high = 0;
  const auto& tones = machine.Tones();
  for (size_t i = 0; i < tones.size(); ++i) {
    if (tones[i].hz != 0 && (i == 0 || tones[i - 1].hz == 0)) (tones[i].hz == 100 ? low : high)++;
  }
  EXPECT_EQ(low, 6);
  EXPECT_EQ(high, 5);
  EXPECT_EQ(machine.RowText(24).substr(0, 39), " So long, ANN.  Take it easy,  ...  dlr");
  EXPECT_EQ(machine.CursorShape(), 0x0607);
}

TEST_F(WholeRunTest, ALostGameThenAnotherByTheYButtonLeftByTheQuitFigure) {
  const auto first_game_and_yes = [](HeadlessMachine& machine) {
    Intro(machine, Sound::kOff, "bob");
    ClickPoints(machine, kComputerWinsMoves);
    machine.Click(6, 2, kLeftButton, kMoveGap_ms, kHold_ms);
  };
  {
    HeadlessMachine peek(setup);
    Peek(peek, first_game_and_yes);
    // The same screen: the result panel gone, a fresh grid, the old count until a move.
    EXPECT_EQ(Text(peek, 59, 11, 13), std::string(13, '\xB2'));
    EXPECT_EQ(peek.AttrAt(59, 11), 0x08);
    EXPECT_EQ(peek.CharAt(31, 16), kPointGlyph);  // where the computer's fifth stood
    EXPECT_EQ(peek.CharAt(23, 12), kComputerStoneGlyph);
    EXPECT_EQ(Text(peek, 76, 24, 3), "352");
    EXPECT_EQ(Text(peek, 15, 2, 16).substr(2, 1), "\x8D");  // the title bar is untouched
    EXPECT_EQ(Text(peek, 6, 2, 3), "\x8E\x8E\x8E");
  }
  {
    HeadlessMachine peek(setup);
    Peek(peek, [&](HeadlessMachine& machine) {
      first_game_and_yes(machine);
      ClickPoint(machine, kComputerWinsMoves[0]);
    });
    EXPECT_EQ(Text(peek, 76, 24, 3), "358");
  }
  HeadlessMachine machine(setup);
  first_game_and_yes(machine);
  ClickPoint(machine, kComputerWinsMoves[0]);
  machine.Click(17, 2, kLeftButton, kMoveGap_ms, kHold_ms);
  machine.Key(KeyForChar(' '), 1000);
  ProgramRun run(machine);
  EXPECT_EQ(run.Execute(), 0);
  EXPECT_TRUE(machine.ScriptDone());

  const Program& program = run.program();
  EXPECT_EQ(program.CurrentScore, 0);                 // a lost game is not scored
  EXPECT_FALSE(program.game_clock.GameClockRunning);  // the exit stopped the second game's
  EXPECT_TRUE(machine.Tones().empty());
  EXPECT_NE(LogFile().find("BOB"), std::string::npos);
  EXPECT_EQ(machine.RowText(24).substr(0, 14), " So long, BOB.");
}

TEST_F(WholeRunTest, AnyKeyWithThePointerOnYPlaysAgainAndEscLeavesMidGame) {
  const auto script = [](HeadlessMachine& machine) {
    Intro(machine, Sound::kOff, "cy");
    ClickPoints(machine, kComputerWinsMoves);
    machine.Mouse(7, 2, 0, kMoveGap_ms);
    machine.Key(KeyForChar('k'), 500);
    ClickPoint(machine, kPlayerWinsMoves[0]);
  };
  {
    HeadlessMachine peek(setup);
    Peek(peek, script);
    EXPECT_EQ(Text(peek, 76, 24, 3), "358");
    EXPECT_EQ(peek.CharAt(25, 13), kComputerStoneGlyph);  // the usual answer to (16, 16)
  }
  HeadlessMachine machine(setup);
  script(machine);
  machine.Key(kEscKey, kMoveGap_ms);
  machine.Key(KeyForChar(' '), 1000);
  ProgramRun run(machine);
  EXPECT_EQ(run.Execute(), 0);
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_EQ(run.program().CurrentScore, 0);
  EXPECT_FALSE(run.program().game_clock.GameClockRunning);
  EXPECT_EQ(machine.RowText(24).substr(0, 13), " So long, CY.");
}

}  // namespace
}  // namespace molvek
