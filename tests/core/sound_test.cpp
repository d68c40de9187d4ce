// The move sweep on the speaker: its tones, its pause, its repeats, and silence with sound off.
#include "program/sound/sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "hosts/headless/headless_machine.h"
#include "program/run/program.h"

namespace molvek {
namespace {

constexpr int kSteps = 2101;
constexpr int64_t kStep_ns = 50'000;  // the headless machine's step time
constexpr int64_t kPause_ns = 100'000'000;

// The nominal frequencies 200..2300 as the speaker hears them at pitch factor k.
std::vector<uint16_t> Sweep(int k) {
  std::vector<uint16_t> tones;
  for (int f = 200; f <= 2300; ++f) tones.push_back(static_cast<uint16_t>(f * k / 2));
  return tones;
}

// Checks one sweep from `first`: the tones back to back, then only "off" entries, and returns
// the index after them. The next sound may start no earlier than the 100 ms pause allows.
size_t ExpectSweep(const std::vector<ToneEntry>& log, size_t first, int k) {
  const std::vector<uint16_t> expected = Sweep(k);
  EXPECT_GE(log.size(), first + kSteps + 1);
  if (log.size() < first + kSteps + 1) return log.size();
  const int64_t start_ns = log[first].time_ns;
  for (int i = 0; i < kSteps; ++i) {
    EXPECT_EQ(log[first + i].hz, expected[i]) << "step " << i;
    EXPECT_EQ(log[first + i].time_ns, start_ns + i * kStep_ns) << "step " << i;
  }
  size_t next = first + kSteps;
  EXPECT_EQ(log[next].hz, 0);
  EXPECT_EQ(log[next].time_ns, start_ns + kSteps * kStep_ns);
  while (next < log.size() && log[next].hz == 0) ++next;
  if (next < log.size()) {
    EXPECT_GE(log[next].time_ns, start_ns + kSteps * kStep_ns + kPause_ns);
  }
  return next;
}

class SoundTest : public ::testing::Test {
 protected:
  HeadlessMachine machine;
  Program program{machine};
};

TEST_F(SoundTest, PlayersSweepRisesFrom100To1150HzAndPauses) {
  program.SoundOn = true;
  PlayMoveSound(program.machine, program.SoundOn, true);
  const auto& log = machine.Tones();
  EXPECT_EQ(log.front().hz, 100);
  EXPECT_EQ(log[1].hz, 100);  // 200 and 201 both give 100 Hz
  EXPECT_EQ(log[kSteps - 1].hz, 1150);
  EXPECT_EQ(ExpectSweep(log, 0, 1), log.size());
  EXPECT_EQ(log.back().hz, 0);  // the speaker is off when it returns
  EXPECT_EQ(machine.Now_ns(), kSteps * kStep_ns + kPause_ns);
}

TEST_F(SoundTest, ComputersSweepIsAnOctaveHigherInStepsOf1Hz) {
  program.SoundOn = true;
  PlayMoveSound(program.machine, program.SoundOn, false);
  const auto& log = machine.Tones();
  EXPECT_EQ(log.front().hz, 200);
  EXPECT_EQ(log[1].hz, 201);
  EXPECT_EQ(log[kSteps - 1].hz, 2300);
  EXPECT_EQ(ExpectSweep(log, 0, 2), log.size());
  EXPECT_EQ(machine.Now_ns(), kSteps * kStep_ns + kPause_ns);
}

TEST_F(SoundTest, SoundOffMakesNoToneAndNoPause) {
  program.SoundOn = false;
  PlayMoveSound(program.machine, program.SoundOn, true);
  PlayMoveSound(program.machine, program.SoundOn, false);
  EXPECT_TRUE(machine.Tones().empty());
  EXPECT_EQ(machine.Now_ns(), 0);
}

TEST_F(SoundTest, PlayEffectPlaysAtLeastOnceAndThenAsOftenAsAsked) {
  struct Case {
    int16_t repeats;
    int sweeps;
  };
  for (const Case c : {Case{1, 1}, Case{0, 1}, Case{-5, 1}, Case{3, 3}}) {
    HeadlessMachine m;
    Program p{m};
    PlayEffect(p.machine, kMoveSweepEffect, true, c.repeats);
    size_t next = 0;
    for (int sweep = 0; sweep < c.sweeps; ++sweep) next = ExpectSweep(m.Tones(), next, 2);
    EXPECT_EQ(next, m.Tones().size()) << "repeats " << c.repeats;
    EXPECT_EQ(m.Now_ns(), c.sweeps * (kSteps * kStep_ns + kPause_ns)) << "repeats " << c.repeats;
  }
}

TEST_F(SoundTest, AnEffectOtherThanTheSweepOnlySwitchesTheSpeakerOff) {
  PlayEffect(program.machine, 3, false, 2);
  for (const ToneEntry& tone : machine.Tones()) EXPECT_EQ(tone.hz, 0);
  EXPECT_EQ(machine.Now_ns(), 0);
}

}  // namespace
}  // namespace molvek
