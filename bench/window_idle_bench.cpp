// What the window costs while the player thinks: `molvek --window` on an Xvfb display is
// brought to the game screen with xdotool and left alone; the benchmark reports the wake-ups
// and processor time per second of its main thread there (clock running) and on the intro
// (no clock). A wake-up is a sleep of the main thread that ended (the scheduler's count of
// its voluntary context switches). Skipped without Xvfb and xdotool. MOLVEK_BENCH_BINARY
// names another build of the program to measure, for a comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/virtual_display.h"

namespace molvek {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::VirtualDisplay;

std::string Binary() {
  const char* other = std::getenv("MOLVEK_BENCH_BINARY");
  return other != nullptr && other[0] != '\0' ? other : MOLVEK_BINARY;
}

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "molvek-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The main thread's voluntary context switches, and its processor time in seconds.
struct ThreadCounts {
  long wakeups = -1;
  double cpu_seconds = -1;
};

ThreadCounts Counts(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  ThreadCounts counts;
  std::ifstream status(task + "/status");
  std::string line;
  while (std::getline(status, line)) {
    std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &counts.wakeups);
  }
  std::ifstream schedstat(task + "/schedstat");
  unsigned long long run_ns = 0;
  if (schedstat >> run_ns) counts.cpu_seconds = static_cast<double>(run_ns) / 1e9;
  return counts;
}

void MeasureIdle(benchmark::State& state, pid_t pid, std::chrono::milliseconds wait) {
  const ThreadCounts before = Counts(pid);
  std::this_thread::sleep_for(wait);
  const ThreadCounts after = Counts(pid);
  const double seconds = std::chrono::duration<double>(wait).count();
  state.counters["wakeups_per_second"] =
      static_cast<double>(after.wakeups - before.wakeups) / seconds;
  state.counters["cpu_per_wall_second"] = (after.cpu_seconds - before.cpu_seconds) / seconds;
}

// Runs the program on a fresh display until its window shows; `to_game` answers the intro
// and enters a name. Returns false when the window never came.
bool StartOnDisplay(benchmark::State& state, bool to_game) {
  if (!VirtualDisplay::Available()) {
    state.SkipWithError("Xvfb or xdotool not installed");
    return false;
  }
  VirtualDisplay display(1024, 768);
  if (!display.Ready()) {
    state.SkipWithError("Xvfb did not start");
    return false;
  }
  Folder folder;
  ChildProcess molvek({Binary(), "--window"},
                      {"DISPLAY=" + display.Name(), "SDL_AUDIODRIVER=dummy"}, folder.Path());
  const auto place = testing::FindWindow(display, "^molvek$", 10s);
  if (!molvek.Started() || !place) {
    state.SkipWithError("no window");
    return false;
  }
  std::this_thread::sleep_for(1500ms);  // the intro drawn
  if (to_game) {
    // Without a window manager the keyboard goes to the window under the pointer.
    display.Xdotool("mousemove " + std::to_string(place->x + place->width / 2) + " " +
                    std::to_string(place->y + place->height / 2));
    display.Xdotool("key y");
    std::this_thread::sleep_for(1000ms);
    display.Xdotool("key n");
    std::this_thread::sleep_for(1000ms);
    display.Xdotool("type bench");
    display.Xdotool("key Return");
    std::this_thread::sleep_for(2000ms);
    // The clock runs on the game screen: two screenshots a second and a bit apart differ.
    const auto first = display.Screenshot();
    std::this_thread::sleep_for(1200ms);
    const auto second = display.Screenshot();
    if (!first || !second || first->pixels == second->pixels) {
      state.SkipWithError("the game screen did not show");
      return false;
    }
  }
  MeasureIdle(state, molvek.Pid(), 10s);
  return true;
}

void BM_WindowIdleGameScreen(benchmark::State& state) {
  for (auto _ : state) {
    if (!StartOnDisplay(state, true)) return;
  }
  // The clock's tick wakes the program once a second. Each picture sent costs a second
  // wake-up that SDL makes itself: on X it waits for the server (XSync) after every
  // upload of the window's pixels, however small the rectangle sent.
  state.counters["goal_wakeups_at_most"] = 1;
}
BENCHMARK(BM_WindowIdleGameScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WindowIdleIntroScreen(benchmark::State& state) {
  for (auto _ : state) {
    if (!StartOnDisplay(state, false)) return;
  }
}
BENCHMARK(BM_WindowIdleIntroScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molvek
