// The clock unit and the game clock: the tick pattern, the text's roll-overs, the field on
// the screen, and the timer hook and exit action it takes and gives back.
#include "program/clock/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "program/run/program.h"

namespace molvek {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { program.console.Start(); }

  // Runs ticks straight into the handler until the text changes; returns how many it took.
  int TicksToNextSecond() {
    const std::string before = clock.ClockText;
    int ticks = 0;
    do {
      clock.ClockTick();
      ++ticks;
    } while (clock.ClockText == before && ticks < 100);
    return ticks;
  }

  std::string Row23(int column, int count) const {
    return machine.RowText(23).substr(column - 1, count);
  }

  HeadlessMachine machine;
  Program program{machine};
  Clock& clock = program.clock;
  GameClock& game_clock = program.game_clock;
};

// The length of the n-th second (from 1) counted from the program's start values: 18 ticks,
// 19 after every fifth second, and 20 in place of every 31st of those 19s.
int ExpectedSecondLength(int n) {
  if (n > 1 && n % 155 == 1) return 20;
  if (n > 1 && n % 5 == 1) return 19;
  return 18;
}

TEST_F(ClockTest, SecondsFollowThe18_19_20PatternFromTheStartValues) {
  clock.StartClock(19, 23, 0x06);
  std::vector<int> lengths;
  for (int second = 1; second <= 700; ++second) lengths.push_back(TicksToNextSecond());
  EXPECT_EQ(std::vector<int>(lengths.begin(), lengths.begin() + 6),
            (std::vector<int>{18, 18, 18, 18, 18, 19}));
  EXPECT_EQ(lengths[155], 20);  // the 156th second
  EXPECT_EQ(lengths[310], 20);  // the 311th
  for (int second = 1; second <= 700; ++second) {
    ASSERT_EQ(lengths[second - 1], ExpectedSecondLength(second)) << "second " << second;
  }
  // Any 155 consecutive seconds after the first take 2822 ticks: 18.20645 ticks a second.
  for (int first = 2; first + 155 - 1 <= 700; ++first) {
    int ticks = 0;
    for (int second = first; second < first + 155; ++second) ticks += lengths[second - 1];
    ASSERT_EQ(ticks, 2822) << "from second " << first;
  }
  EXPECT_EQ(clock.ClockText, "00:11:40");
}

TEST_F(ClockTest, TheMachinesTicksAdvanceAndRedrawTheGameClock) {
  game_clock.StartGameClock();
  program.console.TextAttr = 0x4E;
  machine.Delay(980);  // 17 ticks
  EXPECT_EQ(machine.TicksRun(), 17);
  EXPECT_EQ(Row23(19, 8), "00:00:00");
  machine.Delay(20);  // the 18th tick completes the first second
  EXPECT_EQ(machine.TicksRun(), 18);
  EXPECT_EQ(Row23(19, 8), "00:00:01");
  // A minute and a bit: 61 seconds take 18 x 49 + 19 x 12 = 1110 ticks.
  machine.Delay(static_cast<uint32_t>((TickTime_ns(1110) - machine.Now_ns()) / 1'000'000 + 1));
  EXPECT_EQ(machine.TicksRun(), 1110);
  EXPECT_EQ(Row23(19, 8), "00:01:01");
  EXPECT_EQ(program.console.TextAttr, 0x4E);  // each redraw gives the attribute back
  for (int column = 18; column <= 27; ++column) EXPECT_EQ(machine.AttrAt(column, 23), 0x06);
}

TEST_F(ClockTest, CountersCarryAcrossAStopAndAStart) {
  game_clock.StartGameClock();
  for (int tick = 0; tick < 11; ++tick) clock.ClockTick();
  ASSERT_EQ(clock.TickCountdown, 7);
  game_clock.StopGameClock();
  machine.Delay(5000);  // ticks while stopped reach nothing
  EXPECT_EQ(clock.TickCountdown, 7);
  game_clock.StartGameClock();
  EXPECT_EQ(clock.ClockText, "00:00:00");
  EXPECT_EQ(TicksToNextSecond(), 7);
  // The group and cycle counters carried over too: five seconds into the run's count the
  // sixth lasts 19 ticks.
  for (int second = 2; second <= 5; ++second) EXPECT_EQ(TicksToNextSecond(), 18);
  EXPECT_EQ(TicksToNextSecond(), 19);
}

struct RollOver {
  const char* before;
  const char* after;
};

TEST_F(ClockTest, AdvanceClockTextRollsEveryFieldOver) {
  const RollOver cases[] = {
      {"00:00:00", "00:00:01"}, {"00:00:09", "00:00:10"}, {"00:00:59", "00:01:00"},
      {"00:09:59", "00:10:00"}, {"00:59:59", "01:00:00"}, {"09:59:59", "10:00:00"},
      {"19:59:59", "20:00:00"}, {"12:34:56", "12:34:57"}, {"22:59:59", "23:00:00"},
      {"23:59:59", " 0:00:00"}, {" 0:00:00", " 0:00:01"}, {" 0:59:59", " 1:00:00"},
      {" 9:59:59", "10:00:00"},
  };
  for (const RollOver& c : cases) {
    clock.ClockText = c.before;
    clock.AdvanceClockText();
    EXPECT_EQ(clock.ClockText, c.after) << "after " << c.before;
  }
}

TEST_F(ClockTest, TheDayWrapShowsABlankHoursTens) {
  game_clock.StartGameClock();
  clock.ClockText = "23:59:59";
  TicksToNextSecond();
  EXPECT_EQ(Row23(18, 10), "  0:00:00 ");
  EXPECT_EQ(machine.AttrAt(19, 23), 0x06);
  // Nine hours, 59 minutes and 59 seconds on, the tens come back as "1".
  clock.ClockText = " 9:59:59";
  TicksToNextSecond();
  EXPECT_EQ(Row23(19, 8), "10:00:00");
}

TEST_F(ClockTest, StartClockBlanksItsFieldAndLeavesTextAttrAtTheClockAttribute) {
  program.screen.FillCells(CellWord('X', 0x1F), 1, 23, 80);
  program.console.TextAttr = 0x4E;
  clock.StartClock(19, 23, 0x06);
  EXPECT_EQ(machine.RowText(23), std::string(17, 'X') + " 00:00:00 " + std::string(53, 'X'));
  EXPECT_EQ(machine.AttrAt(17, 23), 0x1F);
  for (int column = 18; column <= 27; ++column) EXPECT_EQ(machine.AttrAt(column, 23), 0x06);
  EXPECT_EQ(machine.AttrAt(28, 23), 0x1F);
  EXPECT_EQ(program.console.TextAttr, 0x06);
  EXPECT_TRUE(clock.ClockInstalled);
}

TEST_F(ClockTest, StopGameClockLeavesTheFinalTimeAndGivesBackTheHookAndTextAttr) {
  int other_ticks = 0;
  machine.SetTickHook([&other_ticks] { ++other_ticks; });
  program.screen.FillCells(CellWord('X', 0x1F), 1, 23, 80);
  game_clock.StartGameClock();
  machine.Delay(2900);        // 52 ticks
  EXPECT_EQ(other_ticks, 0);  // the clock does not chain to the hook it replaced
  EXPECT_EQ(Row23(19, 8), "00:00:02");
  program.console.TextAttr = 0x4E;
  game_clock.StopGameClock();
  EXPECT_FALSE(game_clock.GameClockRunning);
  EXPECT_FALSE(clock.ClockInstalled);
  EXPECT_EQ(clock.ClockText, "00:00:02");
  EXPECT_EQ(Row23(17, 12), "X 00:00:02 X");
  for (int column = 18; column <= 27; ++column) EXPECT_EQ(machine.AttrAt(column, 23), 0x06);
  EXPECT_EQ(program.console.TextAttr, 0x4E);
  // The earlier hook runs again and the clock stands still.
  machine.Delay(3000);
  EXPECT_GT(other_ticks, 50);
  EXPECT_EQ(Row23(19, 8), "00:00:02");
  // A second stop with no clock running changes nothing.
  const VideoMemory before = machine.Video();
  game_clock.StopGameClock();
  EXPECT_EQ(machine.Video(), before);
  EXPECT_EQ(program.console.TextAttr, 0x4E);
}

TEST_F(ClockTest, StopClockKeepsTextAttr) {
  clock.StartClock(19, 23, 0x06);
  program.console.TextAttr = 0x5A;
  clock.StopClock();
  EXPECT_EQ(program.console.TextAttr, 0x5A);
  EXPECT_EQ(Row23(18, 10), std::string(10, ' '));
  EXPECT_EQ(clock.ClockText, "00:00:00");
}

TEST_F(ClockTest, StartGameClockTwiceStartsOneClock) {
  int other_ticks = 0;
  machine.SetTickHook([&other_ticks] { ++other_ticks; });
  game_clock.StartGameClock();
  machine.Delay(1000);
  game_clock.StartGameClock();  // finds it running: no restart, no second install
  EXPECT_EQ(clock.ClockText, "00:00:01");
  game_clock.StopGameClock();
  machine.Delay(1000);
  EXPECT_GT(other_ticks, 0);
}

TEST_F(ClockTest, ANewGameClockRestartsFromZeroAfterAStop) {
  game_clock.StartGameClock();
  machine.Delay(5000);
  game_clock.StopGameClock();
  game_clock.StartGameClock();
  EXPECT_EQ(Row23(18, 10), " 00:00:00 ");
  EXPECT_TRUE(game_clock.GameClockRunning);
}

TEST_F(ClockTest, TheExitHookPutsTheTickHookAndTheChainBack) {
  int other_ticks = 0;
  bool earlier_action_ran = false;
  machine.SetTickHook([&other_ticks] { ++other_ticks; });
  program.exit_chain.SetHead([&earlier_action_ran] { earlier_action_ran = true; });
  game_clock.StartGameClock();
  machine.Delay(1000);
  EXPECT_EQ(other_ticks, 0);
  program.exit_chain.RunAll();  // the program ends with the clock running
  EXPECT_TRUE(earlier_action_ran);
  machine.Delay(1000);
  EXPECT_GT(other_ticks, 0);
  EXPECT_EQ(Row23(19, 8), "00:00:01");
}

TEST_F(ClockTest, StopUnlinksTheExitActionSoTheChainGoesOnWithoutIt) {
  bool earlier_action_ran = false;
  program.exit_chain.SetHead([&earlier_action_ran] { earlier_action_ran = true; });
  game_clock.StartGameClock();
  game_clock.StopGameClock();
  int other_ticks = 0;
  machine.SetTickHook([&other_ticks] { ++other_ticks; });
  program.exit_chain.RunAll();
  EXPECT_TRUE(earlier_action_ran);
  machine.Delay(1000);  // the clock's exit action did not run: the later hook stays
  EXPECT_GT(other_ticks, 0);
}

}  // namespace
}  // namespace molvek
