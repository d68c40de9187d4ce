// How the PC waits, on a host with virtual time: it sleeps until input or the tick at which
// the tick hook acts and then runs every tick that came due, in order; it shows a frame only
// when something in it changed; it rings no bell within 100 ms of the last; and while the
// host holds the game (a terminal too small) or the process is stopped, no time passes for
// the program and its input is dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/program_end.h"
#include "pc/pc_machine.h"
#include "program/clock/clock.h"
#include "program/run/program.h"

namespace molvek {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;

// A host whose clock moves only in its waits. Things happen at scripted times: input arrives
// (and ends the wait), the display starts or stops holding the game, the process is stopped
// for a while.
class FakeHost : public Host {
 public:
  struct Wait {
    int64_t from_ns;
    int64_t until_ns;
  };

  void At(int64_t at_ns, HostEvent event) {
    Add(at_ns, [event](FakeHost&, std::vector<HostEvent>& events) { events.push_back(event); });
  }
  void HoldAt(int64_t at_ns, bool holding) {
    Add(at_ns, [holding](FakeHost& host, std::vector<HostEvent>&) { host.holding_ = holding; });
  }
  // The process stops at `at_ns` and is continued `for_ns` later.
  void StopAt(int64_t at_ns, int64_t for_ns) {
    Add(at_ns, [for_ns](FakeHost& host, std::vector<HostEvent>&) {
      host.now_ns_ += for_ns;
      host.stopped_ns_ += for_ns;
    });
  }

  const std::vector<Wait>& Waits() const { return waits_; }
  // The waits that slept: those that let time pass.
  int Sleeps() const {
    int sleeps = 0;
    for (const Wait& wait : waits_) sleeps += wait.until_ns > wait.from_ns ? 1 : 0;
    return sleeps;
  }
  int Presents() const { return presents_; }
  const std::vector<int64_t>& Beeps() const { return beeps_; }
  const std::vector<uint16_t>& Steps() const { return steps_; }
  int Flushes() const { return flushes_; }
  void Advance(int64_t ns) { now_ns_ += ns; }

  HostDescription Description() const override { return {}; }
  int64_t Now_ns() override { return now_ns_; }
  void WaitForInput(int64_t until_ns, WaitPurpose, std::vector<HostEvent>& events) override {
    waits_.push_back({now_ns_, until_ns});
    while (!script_.empty() && script_.front().at_ns <= until_ns) {
      const bool was_holding = holding_;
      now_ns_ = std::max(now_ns_, script_.front().at_ns);
      const auto happen = script_.front().happen;
      script_.pop_front();
      happen(*this, events);
      // Input, or a change in holding, ends the wait at the moment it happens.
      if (!events.empty() || holding_ != was_holding) return;
    }
    now_ns_ = std::max(now_ns_, until_ns);
  }
  void Present(const PcFrame&) override { ++presents_; }
  void SpeakerStep(uint16_t hz, int64_t) override { steps_.push_back(hz); }
  int64_t SpeakerFlush() override {
    ++flushes_;
    return now_ns_;
  }
  void Beep() override { beeps_.push_back(now_ns_); }
  bool Holding() const override { return holding_; }
  int64_t Stopped_ns() const override { return stopped_ns_; }
  bool Closed() const override { return false; }

 private:
  struct Happening {
    int64_t at_ns;
    std::function<void(FakeHost&, std::vector<HostEvent>&)> happen;
  };
  void Add(int64_t at_ns, std::function<void(FakeHost&, std::vector<HostEvent>&)> happen) {
    script_.push_back({at_ns, std::move(happen)});
  }

  int64_t now_ns_ = 0;
  std::deque<Happening> script_;
  std::vector<Wait> waits_;
  int presents_ = 0;
  std::vector<int64_t> beeps_;
  std::vector<uint16_t> steps_;
  int flushes_ = 0;
  bool holding_ = false;
  int64_t stopped_ns_ = 0;
};

HostKey KeyY() { return HostKey{KeyWord{'y', scan::kY}}; }
HostMouse Press(int column, int row) { return HostMouse{kLeftButton, column, row}; }
HostMouse Release(int column, int row) { return HostMouse{0, column, row}; }

class PcWaitsTest : public ::testing::Test {
 protected:
  PcWaitsTest() { program.console.Start(); }

  // What the game screen does while the player thinks: a key or a click ends it.
  void WaitKeyOrClickUntil(int64_t end_ns) {
    while (host.Now_ns() < end_ns) {
      if (machine.KeyAvailable()) return;
      if (machine.MouseQuery().buttons != 0) return;
    }
  }
  std::string ClockOnScreen() const {
    std::string text;
    for (int column = kGameClockColumn; column < kGameClockColumn + 8; ++column) {
      text.push_back(static_cast<char>(
          machine.Video()[(kGameClockRow - 1) * kScreenColumns + column - 1] & 0xFF));
    }
    return text;
  }

  FakeHost host;
  PcMachine machine{host, PcSetup{}};
  Program program{machine};
};

TEST_F(PcWaitsTest, IdleClockSleepsFromSecondToSecondAndMissesNoTick) {
  program.game_clock.StartGameClock();
  std::vector<std::string> shown;
  for (int sleep = 0; sleep < 60; ++sleep) {
    EXPECT_FALSE(machine.KeyAvailable());
    EXPECT_EQ(machine.MouseQuery().buttons, 0);
    shown.push_back(ClockOnScreen());
  }
  // One sleep a second, each ending on the tick that completes it: the text moves on by one
  // second every time, and no tick went missing on the way (60 seconds are 1091 ticks).
  EXPECT_EQ(host.Sleeps(), 60);
  for (int second = 1; second <= 60; ++second) {
    char text[9];
    std::snprintf(text, sizeof text, "00:%02d:%02d", second / 60, second % 60);
    ASSERT_EQ(shown[static_cast<size_t>(second - 1)], text);
  }
  EXPECT_EQ(host.Now_ns(), TickTime_ns(1091));
  EXPECT_EQ(machine.TicksRun(), 1091);
}

// A hook that acts on every `period`-th tick and says so; it notes each tick it sees.
struct CountingHook {
  int64_t period = 10;
  int64_t countdown = 10;
  std::vector<int64_t> seen;
  std::vector<int64_t> acted;
  TickHook Install(const PcMachine& machine) {
    return TickHook(
        [this, &machine] {
          seen.push_back(machine.TicksRun());
          if (--countdown == 0) {
            countdown = period;
            acted.push_back(machine.TicksRun());
          }
        },
        [this] { return countdown; });
  }
};

TEST_F(PcWaitsTest, InputWakesTheSleepAndTheTicksSleptThroughRunInOrder) {
  CountingHook hook;
  machine.SetTickHook(hook.Install(machine));
  host.At(300 * kMs, KeyY());  // 5 ticks in
  EXPECT_TRUE(machine.KeyAvailable());
  EXPECT_EQ(hook.seen, (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(machine.ReadKey().character, 'y');
  // The next sleep ends at the tenth tick, where the hook acts, and brings the five between.
  EXPECT_FALSE(machine.KeyAvailable());
  EXPECT_EQ(host.Waits().back().until_ns, TickTime_ns(10));
  EXPECT_EQ(hook.seen, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(hook.acted, (std::vector<int64_t>{10}));
}

TEST_F(PcWaitsTest, TheSleepEndsWhereTheHookActs) {
  struct Case {
    const char* name;
    TickHook hook;
    int64_t ticks_ahead;  // 0: no tick ends the sleep
  };
  const Case cases[] = {
      {"no hook: only input ends it", TickHook(), 0},
      {"a hook that says nothing may act on the next tick", TickHook([] {}), 1},
      {"a hook that acts on its seventh tick", TickHook([] {}, [] { return int64_t{7}; }), 7},
      {"a hook that acts just beyond the longest wait",
       TickHook([] {}, [] { return TicksBy(kLongestWait_ns) + 2; }), 0},
      {"a hook that says it acts at the end of time", TickHook([] {}, [] { return INT64_MAX; }), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.SetTickHook(c.hook);
    const int64_t from_ns = host.Now_ns();
    const int64_t ticks = machine.TicksRun();
    EXPECT_FALSE(machine.KeyAvailable());
    EXPECT_EQ(host.Waits().back().until_ns,
              c.ticks_ahead == 0 ? from_ns + kLongestWait_ns : TickTime_ns(ticks + c.ticks_ahead));
  }
}

TEST_F(PcWaitsTest, AFrameIsShownOnlyWhenSomethingInItChanged) {
  machine.SetTickHook([] {});  // wakes every tick, changes nothing
  machine.Refresh();
  const int first = host.Presents();
  for (int poll = 0; poll < 50; ++poll) {
    machine.KeyAvailable();
    machine.MouseQuery();
  }
  EXPECT_EQ(host.Presents(), first);

  const std::vector<std::function<void()>> changes = {
      [&] { machine.Video()[100] = 0x1E41; },
      [&] { machine.SetCursorPosition(10, 5); },
      [&] { machine.SetCursorShape(0x2000); },
      [&] {
        machine.MouseResetDriver();
        machine.MouseShowPointer();
      },
      [&] { machine.MouseSetPosition(80, 80); },
      [&] {
        const std::vector<uint8_t> glyph(16, 0xFF);
        machine.LoadUserFont(glyph, 1, 200, 0, 16);
      },
  };
  for (size_t change = 0; change < changes.size(); ++change) {
    SCOPED_TRACE(change);
    const int before = host.Presents();
    changes[change]();
    machine.KeyAvailable();
    machine.MouseQuery();
    EXPECT_EQ(host.Presents(), before + 1);
  }
}

TEST_F(PcWaitsTest, BellsWithin100msOfTheLastOneRungAreDropped) {
  const int64_t tries_ms[] = {0, 50, 99, 100, 150, 199, 250, 400};
  for (int64_t at_ms : tries_ms) {
    host.Advance(at_ms * kMs - host.Now_ns());
    machine.Bell();
  }
  EXPECT_EQ(host.Beeps(), (std::vector<int64_t>{0, 100 * kMs, 250 * kMs, 400 * kMs}));
}

// A host without a bell of its own hears the BIOS's beep on its speaker: 896 Hz for 250 ms,
// handed over whole; a host without sound hears nothing, and is asked for nothing.
TEST(PcBellTest, TheBiosBeepSoundsOnTheSpeakerOfAHostWithoutABell) {
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with sound" : "without sound");
    FakeHost host;
    PcSetup setup;
    setup.bell = HostBell::kSpeaker;
    setup.sound = sound;
    PcMachine machine(host, setup);
    machine.Bell();
    EXPECT_TRUE(host.Beeps().empty());
    EXPECT_EQ(host.Steps(), std::vector<uint16_t>(sound ? 5000 : 0, 896));
    EXPECT_EQ(host.Flushes(), sound ? 1 : 0);
    // The program goes on at once: the beep is not waited for.
    EXPECT_EQ(host.Now_ns(), 0);
  }
}

TEST_F(PcWaitsTest, APasteIntoAFullKeyBufferRingsAtMostOneBellPer100ms) {
  // 2,000 keys in half a second while the program is busy for a second.
  for (int key = 0; key < 2000; ++key) host.At(key * 250'000, KeyY());
  machine.Delay(1000);
  ASSERT_FALSE(host.Beeps().empty());
  EXPECT_LE(host.Beeps().size(), 5U);
  for (size_t beep = 1; beep < host.Beeps().size(); ++beep) {
    EXPECT_GE(host.Beeps()[beep] - host.Beeps()[beep - 1], 100 * kMs);
  }
  int keys = 0;
  while (machine.KeyAvailable()) {
    machine.ReadKey();
    ++keys;
  }
  EXPECT_EQ(keys, static_cast<int>(kKeyBufferSize));
}

TEST_F(PcWaitsTest, WhileTheGameIsHeldTheClockStandsStillAndInputIsDropped) {
  program.game_clock.StartGameClock();
  host.HoldAt(2'500 * kMs, true);
  host.At(5 * kSecond, KeyY());
  host.At(5 * kSecond, Press(10, 10));
  host.At(6 * kSecond, Release(10, 10));
  host.HoldAt(10 * kSecond, false);
  machine.Delay(12'500);
  // The delay lasted the 7.5 s of the hold longer, and the clock counted 12.5 s, not 20.
  EXPECT_EQ(host.Now_ns(), 20 * kSecond);
  EXPECT_EQ(program.clock.ClockText, "00:00:12");
  EXPECT_EQ(machine.TicksRun(), TicksBy(12'500 * kMs));
  // No wake-ups while held: nothing to wait for but the host.
  for (const FakeHost::Wait& wait : host.Waits()) {
    if (wait.from_ns >= 2'500 * kMs && wait.from_ns < 10 * kSecond) {
      EXPECT_GE(wait.until_ns, wait.from_ns + kLongestWait_ns);
    }
  }
  // The key and the click made meanwhile are gone.
  EXPECT_EQ(machine.MouseQuery().buttons, 0);
  host.At(host.Now_ns() + 1, KeyY());  // something to end the look
  EXPECT_TRUE(machine.KeyAvailable());
  EXPECT_EQ(machine.ReadKey().character, 'y');
  EXPECT_FALSE(machine.KeyAvailable());
}

TEST_F(PcWaitsTest, ABreakStillEndsAHeldGame) {
  machine.SetExtendedBreak(true);
  host.HoldAt(1 * kSecond, true);
  host.At(2 * kSecond, HostKey{KeyWord{0x03, scan::kC}});
  EXPECT_THROW(machine.Delay(5000), BreakEnd);
}

TEST_F(PcWaitsTest, TimeTheProcessWasStoppedIsLeftOutOfTheClock) {
  program.game_clock.StartGameClock();
  host.StopAt(3 * kSecond, 30 * kSecond);
  machine.Delay(5000);
  EXPECT_EQ(host.Now_ns(), 35 * kSecond);
  EXPECT_EQ(program.clock.ClockText, "00:00:05");
  EXPECT_EQ(machine.TicksRun(), TicksBy(5 * kSecond));
}

}  // namespace
}  // namespace molvek
