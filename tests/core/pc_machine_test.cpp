// The old PC as the PC core gives it to every host, tested once on the headless host with
// virtual time: the key buffer, break checking, the mouse driver's range and click latch, the
// tick scheduler's deadlines, catch-up and guard, and tick times exact for any run length.
#include "pc/pc_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "machine/program_end.h"
#include "program/run/program.h"

namespace molvek {
namespace {

constexpr KeyWord kCtrlC{0x03, scan::kC};

TEST(TickTimeTest, IsExactFarBeyondTheTwoHoursWhereTheProductLeaves64Bits) {
  __extension__ using Wide = __int128;
  const int64_t ticks_in_100_years = 100LL * 36525 * 864 * 1193182 / 65536;
  for (int64_t n :
       {int64_t{0}, int64_t{1}, int64_t{18}, int64_t{140'737}, int64_t{140'738}, int64_t{1'193'181},
        int64_t{1'193'182}, int64_t{1'640'000}, int64_t{98'765'432'109}, ticks_in_100_years}) {
    const Wide exact = Wide{n} * kTickPeriodNumerator_ns / kTickPeriodDenominator;
    EXPECT_EQ(TickTime_ns(n), static_cast<int64_t>(exact)) << "tick " << n;
  }
}

TEST(SaturatingAddTest, DeadlinesStopAtTheEndsOfTime) {
  struct Case {
    int64_t a;
    int64_t b;
    int64_t sum;
  };
  const Case cases[] = {
      {5, -7, -2},
      {INT64_MAX - kLongestWait_ns, kLongestWait_ns, INT64_MAX},
      {INT64_MAX - kLongestWait_ns + 1, kLongestWait_ns, INT64_MAX},
      {INT64_MAX, INT64_MAX, INT64_MAX},
      {INT64_MIN, -1, INT64_MIN},
      {INT64_MAX, INT64_MIN, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(SaturatingAdd(c.b, c.a), c.sum) << c.b << " + " << c.a;
  }
}

// The old PC's answers for each kind of host, made once from what the host says it is.
TEST(SetupForTest, TheOldPcsAnswersFollowTheHostsDescription) {
  struct Case {
    const char* name;
    HostDisplay display;
    bool mouse;
    bool font;
    uint16_t equipment_word;
    uint8_t video_mode;
    uint8_t ega_bh;
    uint16_t mouse_status;
    size_t rom_8x14_bytes;  // 0: selector 02h answers the 8 x 16 font
  };
  const Case cases[] = {
      {"colour terminal", HostDisplay::kColour, true, false, 0x0020, 3, 0, 0xFFFF, 256 * 14},
      {"monochrome terminal", HostDisplay::kMonochrome, true, false, 0x0030, 7, 1, 0xFFFF,
       256 * 14},
      {"window or page", HostDisplay::kColour, true, true, 0x0020, 3, 0, 0xFFFF, 0},
      {"no mouse", HostDisplay::kColour, false, true, 0x0020, 3, 0, 0, 0},
  };
  FontImage font{};
  font[65 * 16 + 3] = 0x7E;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostDescription description;
    description.display = c.display;
    description.mouse = c.mouse;
    description.sound = false;
    description.bell = HostBell::kSpeaker;
    if (c.font) description.font = font;
    const PcSetup setup = SetupFor(description, {"/games/molvek", "/home/player"});
    EXPECT_EQ(setup.equipment_word, c.equipment_word);
    EXPECT_EQ(setup.video_mode, c.video_mode);
    EXPECT_EQ(setup.ega.bh, c.ega_bh);
    EXPECT_EQ(setup.ega.bl, 3);
    EXPECT_EQ(setup.refresh_control, 0x12);
    EXPECT_EQ(setup.mouse_status, c.mouse_status);
    EXPECT_EQ(setup.rom_font_8x16, c.font ? font : FontImage{});
    EXPECT_EQ(setup.rom_font_8x14, std::vector<uint8_t>(c.rom_8x14_bytes, 0));
    EXPECT_EQ(setup.bell, HostBell::kSpeaker);
    EXPECT_FALSE(setup.sound);
    EXPECT_EQ(setup.folders.program_path, "/games/molvek");
    EXPECT_EQ(setup.folders.current_directory, "/home/player");
  }
}

class PcMachineTest : public ::testing::Test {
 protected:
  HeadlessMachine machine;
};

TEST_F(PcMachineTest, AFullKeyBufferRefusesKeysWithABeep) {
  for (int i = 0; i < 20; ++i) machine.Key(KeyForAscii(static_cast<uint8_t>('a' + i)));
  machine.Delay(1);
  machine.Idle(1000);
  std::string read;
  while (machine.KeyAvailable()) read.push_back(static_cast<char>(machine.ReadKey().character));
  EXPECT_EQ(read, "abcdefghijklmno");
  EXPECT_EQ(machine.Bells(), 1);  // five refused at once: one bell (see pc_waits_test)
}

TEST_F(PcMachineTest, CtrlCBreaksOnlyWithBreakCheckingOnAndCtrlBreakAlways) {
  machine.Key(kCtrlC);
  EXPECT_EQ(machine.ReadKey(), kCtrlC);
  machine.SetExtendedBreak(true);
  machine.Key(kCtrlC, 10);
  machine.Key(KeyForChar('x'), 10);
  EXPECT_THROW(machine.ReadKey(), BreakEnd);
  EXPECT_EQ(machine.ReadKey(), KeyForChar('x'));
  machine.SetExtendedBreak(false);
  machine.Break(10);
  EXPECT_THROW(machine.Delay(20), BreakEnd);
}

TEST_F(PcMachineTest, MouseHeldInItsRangeAndPressesOutsideItAreNoClicks) {
  ASSERT_EQ(machine.MouseResetDriver(), 0xFFFF);
  machine.MouseSetHorizontalRange(16, 320);  // columns 3 to 41
  machine.MouseSetVerticalRange(0, 152);     // rows 1 to 20
  // A press on the clock line (row 23) is outside: the pointer is held on the range's edge
  // and the button is not down for the program, not even once it moves inside.
  machine.Mouse(25, 23, kLeftButton, 10);
  machine.Delay(20);
  EXPECT_EQ(machine.MouseQuery(), (MouseStatus{0, 192, 152}));
  machine.Mouse(25, 10, kLeftButton, 10);
  machine.Delay(20);
  EXPECT_EQ(machine.MouseQuery(), (MouseStatus{0, 192, 72}));
  // Let go and pressed again inside while the program polls: a click, seen once even when
  // released before the program looks.
  machine.Mouse(25, 10, 0, 10);
  machine.Click(26, 10, kLeftButton, 10, 0);
  EXPECT_FALSE(machine.KeyAvailable());  // the release
  EXPECT_FALSE(machine.KeyAvailable());  // the click
  EXPECT_EQ(machine.MouseQuery(), (MouseStatus{kLeftButton, 200, 72}));
  EXPECT_EQ(machine.MouseQuery().buttons, 0);
  // Function 4 places the pointer on whole cells inside the range.
  machine.MouseSetPosition(500, 3);
  EXPECT_EQ(machine.MouseQuery(), (MouseStatus{0, 320, 0}));
}

// The driver shows the buttons held when it is asked, as the old one did; a press made
// while the program polls (looking at the keyboard between two queries) also counts once
// when it is let go before the next query. A press made and let go while the program does
// something else is gone.
TEST_F(PcMachineTest, APressCountsWhenMadeOrStillHeldWhileTheProgramReadsTheMouse) {
  struct Case {
    const char* name;
    uint32_t hold_ms;  // pressed 10 ms in, let go this much later
    void (*program)(HeadlessMachine&);
    uint16_t seen;  // by the query that follows
  };
  const Case cases[] = {
      {"let go in a delay", 20, [](HeadlessMachine& m) { m.Delay(100); }, 0},
      {"let go in a sound", 20,
       [](HeadlessMachine& m) {
         for (int step = 0; step < 2000; ++step) m.SpeakerTone(440);  // 100 ms
         m.SpeakerOff();
       },
       0},
      {"let go in a wait for a key", 20,
       [](HeadlessMachine& m) {
         m.Key(KeyForChar('k'), 50);
         m.ReadKey();
       },
       0},
      {"let go in a delay, then polled", 20,
       [](HeadlessMachine& m) {
         m.Delay(100);
         m.Mouse(30, 12, 0, 100);  // a move wakes the poll
         m.KeyAvailable();
       },
       0},
      {"still held after a delay", 200, [](HeadlessMachine& m) { m.Delay(100); }, kLeftButton},
      {"held through a delay, let go while polled", 150,
       [](HeadlessMachine& m) {
         m.Delay(100);
         m.KeyAvailable();  // wakes at the release
       },
       kLeftButton},
      {"pressed and let go in one burst while polled", 0,
       [](HeadlessMachine& m) {
         m.MouseQuery();
         m.KeyAvailable();
       },
       kLeftButton},
      {"pressed and let go between two looks while polled", 20,
       [](HeadlessMachine& m) {
         m.MouseQuery();
         m.KeyAvailable();  // the press
         m.KeyAvailable();  // the release
       },
       kLeftButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMachine pc;
    pc.MouseResetDriver();
    pc.Click(20, 10, kLeftButton, 10, c.hold_ms);
    c.program(pc);
    EXPECT_EQ(pc.MouseQuery().buttons, c.seen);
    pc.Delay(500);                          // let go by now
    EXPECT_EQ(pc.MouseQuery().buttons, 0);  // seen once
  }
}

TEST_F(PcMachineTest, TicksRunOnAbsoluteDeadlinesAllOfThemInOrderNeverInsideThemselves) {
  std::vector<int64_t> ticks_seen;
  int depth = 0;
  int deepest = 0;
  machine.SetTickHook([&] {
    ++depth;
    deepest = std::max(deepest, depth);
    ticks_seen.push_back(machine.TicksRun());
    machine.Delay(1);  // a hook that waits runs no tick inside itself
    --depth;
  });
  machine.Delay(1000);
  // Tick n is due at n x 65536 / 1193182 s: 18 by one second, none early.
  EXPECT_EQ(machine.TicksRun(), 18);
  EXPECT_EQ(deepest, 1);
  // Three hours in one wait: every tick runs, in order, none twice.
  machine.Idle(3 * 3600 * 1000);
  machine.Key(KeyForChar('k'));
  EXPECT_EQ(machine.ReadKey(), KeyForChar('k'));
  int64_t expected = machine.Now_ns() / 1000 * kTickPeriodDenominator / 65'536'000'000;
  while (TickTime_ns(expected + 1) <= machine.Now_ns()) ++expected;
  while (TickTime_ns(expected) > machine.Now_ns()) --expected;
  EXPECT_EQ(machine.TicksRun(), expected);
  ASSERT_EQ(static_cast<int64_t>(ticks_seen.size()), expected);
  for (size_t i = 0; i < ticks_seen.size(); ++i) {
    ASSERT_EQ(ticks_seen[i], static_cast<int64_t>(i) + 1);
  }
}

// After the program, its last screen stays as it is until a key, a button pressed anew or
// the display's closing; a move, or a button held down since before, leaves it up.
TEST(KeepLastScreenTest, AKeyANewPressOrTheClosingEndsIt) {
  struct Case {
    const char* name;
    bool held_before;  // the left button is down when the hold begins
    void (*script)(HeadlessMachine&);
    bool ends;  // false: still held when the script runs out
  };
  const Case cases[] = {
      {"a key", false,
       [](HeadlessMachine& m) {
         m.Mouse(30, 12, 0, 100);
         m.Key(KeyForChar('x'), 100);
       },
       true},
      {"a press", false, [](HeadlessMachine& m) { m.Click(70, 24, kLeftButton, 100, 50); }, true},
      {"the display closed", false, [](HeadlessMachine& m) { m.CloseDisplay(100); }, true},
      {"moves", false,
       [](HeadlessMachine& m) {
         m.Mouse(30, 12, 0, 100);
         m.Mouse(70, 24, 0, 100);
       },
       false},
      {"a button held since before, moved and let go", true,
       [](HeadlessMachine& m) {
         m.Mouse(30, 12, kLeftButton, 100);
         m.Mouse(30, 12, 0, 100);
       },
       false},
      {"a button held since before, let go and pressed again", true,
       [](HeadlessMachine& m) {
         m.Mouse(30, 12, 0, 100);
         m.Click(30, 12, kLeftButton, 100);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMachine pc;
    pc.MouseResetDriver();
    pc.MouseShowPointer();
    if (c.held_before) {
      pc.Mouse(20, 10, kLeftButton);
      pc.Delay(10);
    }
    pc.Refresh();
    const int presents = pc.Presents();
    c.script(pc);
    if (c.ends) {
      pc.KeepLastScreen();
    } else {
      EXPECT_THROW(pc.KeepLastScreen(), ScriptEnded);
    }
    EXPECT_EQ(pc.Presents(), presents) << "the screen changed";
  }
}

// The game clock's field through a day and an hour of virtual time, read at the seconds
// where the text changes shape; the old tick arithmetic froze the clock at 2:08:50.
TEST(GameClockDayTest, TheFieldFollowsTwentyFiveHours) {
  HeadlessMachine machine;
  Program program{machine};
  program.console.Start();
  program.game_clock.StartGameClock();
  // Ticks that make the first n seconds of the clock: 18 each, 19 after every fifth, 20 in
  // place of every 31st of those 19s.
  const auto ticks_for = [](int seconds) {
    int64_t ticks = 0;
    for (int n = 1; n <= seconds; ++n)
      ticks += (n > 1 && n % 155 == 1) ? 20 : (n > 1 && n % 5 == 1) ? 19 : 18;
    return ticks;
  };
  struct Reading {
    int seconds;
    const char* field;
  };
  const Reading readings[] = {
      {2 * 3600 + 8 * 60 + 50, "02:08:50"},
      {10 * 3600, "10:00:00"},
      {24 * 3600 - 1, "23:59:59"},
      {24 * 3600, " 0:00:00"},
      {25 * 3600, " 1:00:00"},
  };
  for (const Reading& reading : readings) {
    const int64_t target_ns = TickTime_ns(ticks_for(reading.seconds));
    machine.Delay(static_cast<uint32_t>((target_ns - machine.Now_ns()) / 1'000'000 + 1));
    EXPECT_EQ(machine.RowText(23).substr(18, 8), reading.field) << reading.seconds << " s";
  }
}

}  // namespace
}  // namespace molvek
