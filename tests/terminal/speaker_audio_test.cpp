// The speaker on the sound card: the square wave it synthesises, what reaches a device, and
// silence on stderr whatever the sound system has to say.
#include "hosts/audio/speaker_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/audio/square_wave.h"
#include "support/headless_fixture.h"
#include "support/sound_runs.h"

namespace molvek {
namespace {

constexpr int64_t kStep_ns = SpeakerAudio::kStep_ns;
constexpr int kRate = SpeakerAudio::kSampleRate;
constexpr int kSweepSteps = 2101;

// The tones of the move sweep at pitch factor k: (f x k) div 2 for f = 200..2300.
std::vector<uint16_t> MoveSweep(int k) {
  std::vector<uint16_t> tones;
  for (int f = 200; f <= 2300; ++f) tones.push_back(static_cast<uint16_t>(f * k / 2));
  return tones;
}

// The tone scheduled for each sample: sample i belongs to the step whose time span holds
// the i-th sample boundary.
std::vector<uint16_t> ScheduledPerSample(const std::vector<uint16_t>& tones, size_t count) {
  std::vector<uint16_t> per_sample;
  for (size_t i = 0; i < count; ++i) {
    // The first step n with floor((n + 1) * step * rate / 1e9) > i.
    size_t n = static_cast<size_t>(static_cast<int64_t>(i) * 1'000'000'000 / (kStep_ns * kRate));
    while (static_cast<int64_t>(n + 1) * kStep_ns * kRate / 1'000'000'000 <=
           static_cast<int64_t>(i)) {
      ++n;
    }
    per_sample.push_back(tones.at(n));
  }
  return per_sample;
}

struct Cycle {
  size_t start;
  size_t length;
};

// Full cycles between rising zero crossings; a wave starting at phase zero also starts a
// cycle at its first sample.
std::vector<Cycle> FullCycles(const std::vector<int16_t>& samples) {
  std::vector<size_t> rises = {0};
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] > 0) rises.push_back(i);
  }
  std::vector<Cycle> cycles;
  for (size_t i = 1; i < rises.size(); ++i)
    cycles.push_back({rises[i - 1], rises[i] - rises[i - 1]});
  return cycles;
}

double MeanScheduledHz(const std::vector<uint16_t>& per_sample, const Cycle& cycle) {
  double sum = 0;
  for (size_t i = cycle.start; i < cycle.start + cycle.length; ++i) sum += per_sample[i];
  return sum / static_cast<double>(cycle.length);
}

// Over every full cycle the tones scheduled for its samples add up to one whole turn of
// phase, to within the one sample a square wave can be off by at each end. A phase
// restarted or lost at a step boundary makes some cycle short or long.
void ExpectCyclesFollowSchedule(const std::vector<int16_t>& samples,
                                const std::vector<uint16_t>& tones) {
  const auto per_sample = ScheduledPerSample(tones, samples.size());
  for (const Cycle& cycle : FullCycles(samples)) {
    double turns = 0;
    double largest_step = 0;
    for (size_t i = cycle.start; i < cycle.start + cycle.length; ++i) {
      turns += static_cast<double>(per_sample[i]) / kRate;
      largest_step = std::max(largest_step, static_cast<double>(per_sample[i]) / kRate);
    }
    if (cycle.start > 0) {
      largest_step =
          std::max(largest_step, static_cast<double>(per_sample[cycle.start - 1]) / kRate);
    }
    EXPECT_NEAR(turns, 1.0, largest_step + 1e-6) << "cycle at sample " << cycle.start;
  }
}

struct SweepCase {
  int k;
  double first_hz;
  double last_hz;
};

class MoveSweepSamples : public ::testing::TestWithParam<SweepCase> {};

TEST_P(MoveSweepSamples, RiseFromFirstToLastToneWithoutBreak) {
  const SweepCase& sweep = GetParam();
  const auto tones = MoveSweep(sweep.k);
  const auto samples = SynthesiseTones(tones, kStep_ns, kRate);

  // 2101 steps of 50 us: 105.05 ms, 5042.4 samples.
  EXPECT_EQ(samples.size(), 5042u);
  for (int16_t s : samples) ASSERT_EQ(std::abs(s), kSquareWaveAmplitude);
  ExpectCyclesFollowSchedule(samples, tones);

  const auto cycles = FullCycles(samples);
  ASSERT_GE(cycles.size(), 50u);
  // The first cycle starts at the first tone. The sweep climbs by a hertz every 50-100 us,
  // so over that first cycle (4-7 ms) the tone already rises by a third: the cycle sits
  // between the first tone and the tone at its end, close to the mean of the two.
  const auto per_sample = ScheduledPerSample(tones, samples.size());
  const Cycle& first = cycles.front();
  const double first_hz = static_cast<double>(kRate) / static_cast<double>(first.length);
  EXPECT_EQ(per_sample[0], sweep.first_hz);
  EXPECT_GT(first_hz, sweep.first_hz);
  EXPECT_LT(first_hz, per_sample[first.start + first.length - 1]);
  EXPECT_NEAR(first_hz, MeanScheduledHz(per_sample, first), 0.02 * first_hz);
  // At the top the tone changes little over a cycle: the last cycle, ending at most one
  // cycle before the sound does, sounds the last tone (to within its one sample, 5% at
  // 2300 Hz and 48 kHz).
  const Cycle& last = cycles.back();
  EXPECT_GE(last.start + 2 * last.length, samples.size());
  EXPECT_NEAR(static_cast<double>(kRate) / static_cast<double>(last.length), sweep.last_hz,
              0.05 * sweep.last_hz);
}

INSTANTIATE_TEST_SUITE_P(LowAndHigh, MoveSweepSamples,
                         ::testing::Values(SweepCase{1, 100, 1150}, SweepCase{2, 200, 2300}));

TEST(SquareWave, HeldToneKeepsItsPeriodAcrossSteps) {
  // Steps of 2.4 samples: a phase restarted at every step would never cross zero.
  for (uint16_t hz : {100, 700, 1000, 2300}) {
    SCOPED_TRACE(hz);
    const std::vector<uint16_t> tones(4000, hz);  // 200 ms
    const auto samples = SynthesiseTones(tones, kStep_ns, kRate);
    const auto cycles = FullCycles(samples);
    EXPECT_NEAR(static_cast<double>(cycles.size()), hz * 0.2, 1.0);
    ExpectCyclesFollowSchedule(samples, tones);
  }
}

TEST(SquareWave, LengthIsStepsTimesStepTime) {
  struct Case {
    size_t steps;
    int64_t step_ns;
    int rate;
    size_t samples;
  };
  for (const Case& c :
       {Case{0, 50'000, 48'000, 0}, Case{1, 50'000, 48'000, 2}, Case{3, 50'000, 48'000, 7},
        Case{5, 50'000, 48'000, 12}, Case{2101, 50'000, 48'000, 5042},
        Case{1000, 30'000, 44'100, 1323}, Case{7, 1'000'000, 8'000, 56}}) {
    const std::vector<uint16_t> tones(c.steps, 440);
    EXPECT_EQ(SynthesiseTones(tones, c.step_ns, c.rate).size(), c.samples)
        << c.steps << " steps of " << c.step_ns << " ns at " << c.rate << " Hz";
  }
}

// Runs `body` with fd 2 sent to a file and returns what was written there.
template <typename Body>
std::string CapturedStderr(const std::filesystem::path& file, Body body) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, STDERR_FILENO);
  close(out);
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the audio environment for one test and clears it again.
class AudioEnvironment {
 public:
  explicit AudioEnvironment(std::vector<std::pair<std::string, std::string>> variables)
      : variables_(std::move(variables)) {
    for (const auto& [name, value] : variables_) setenv(name.c_str(), value.c_str(), 1);
  }
  ~AudioEnvironment() {
    for (const auto& variable : variables_) unsetenv(variable.first.c_str());
  }
  AudioEnvironment(const AudioEnvironment&) = delete;
  AudioEnvironment& operator=(const AudioEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

// Plays one sweep and returns its deadline, checking it lies a sweep or more ahead.
int64_t PlaySweep(SpeakerAudio& audio, int k) {
  const int64_t before_ns = SpeakerAudio::Now_ns();
  for (uint16_t hz : MoveSweep(k)) audio.Tone(hz);
  const int64_t deadline_ns = audio.Off();
  EXPECT_GE(deadline_ns, before_ns + kSweepSteps * kStep_ns);
  return deadline_ns;
}

void SleepUntil(int64_t deadline_ns) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(deadline_ns - SpeakerAudio::Now_ns()));
}

using testing::SoundRuns;

TEST(SpeakerAudio, DiskDeviceReceivesBothSweepsExactly) {
  testing::TempDir dir;
  const auto capture = dir.path() / "speaker.raw";
  AudioEnvironment environment({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}});
  std::string errors = CapturedStderr(dir.path() / "stderr.txt", [&] {
    SpeakerAudio audio;
    audio.Off();  // nothing set: no device needed yet
    EXPECT_FALSE(audio.HasDevice());
    SleepUntil(PlaySweep(audio, 1));
    EXPECT_TRUE(audio.HasDevice());
    SleepUntil(PlaySweep(audio, 2));
    audio.Close();
    EXPECT_FALSE(audio.HasDevice());
    audio.Tone(1000);  // a closed speaker stays closed
    EXPECT_FALSE(audio.HasDevice());
  });
  EXPECT_EQ(errors, "");

  std::ifstream in(capture, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  const auto runs = SoundRuns(samples);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], SynthesiseTones(MoveSweep(1), kStep_ns, kRate));
  EXPECT_EQ(runs[1], SynthesiseTones(MoveSweep(2), kStep_ns, kRate));
}

// Without a usable device the speaker is silent, keeps a sweep's pacing and prints nothing.
// ALSA with an empty configuration finds no card on any machine, and libasound complains
// about it on stderr; a driver SDL does not know fails before any device is looked for.
class NoSoundDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(NoSoundDevice, KeepsPacingAndStderrEmpty) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "empty.conf").put('\n');
  AudioEnvironment environment(
      {{"SDL_AUDIODRIVER", GetParam()}, {"ALSA_CONFIG_PATH", dir.path() / "empty.conf"}});
  std::string errors = CapturedStderr(dir.path() / "stderr.txt", [&] {
    SpeakerAudio audio;
    const int64_t before_ns = SpeakerAudio::Now_ns();
    for (uint16_t hz : MoveSweep(2)) audio.Tone(hz);
    const int64_t deadline_ns = audio.Off();
    const int64_t after_ns = SpeakerAudio::Now_ns();
    EXPECT_FALSE(audio.HasDevice());
    EXPECT_GE(deadline_ns, before_ns + kSweepSteps * kStep_ns);
    EXPECT_LE(deadline_ns, after_ns + kSweepSteps * kStep_ns);
  });
  EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoSoundDevice, ::testing::Values("alsa", "no-such-driver"));

}  // namespace
}  // namespace molvek
