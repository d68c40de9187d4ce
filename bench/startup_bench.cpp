// What a start costs in the terminal, side by side with a peer: the built program and, where
// bsdgames is installed, its gomoku (another game, taken only as the yardstick of a small
// terminal program). Each is started on a pseudo-terminal read back through a terminal
// emulator, the two in turn, and the benchmark reports, next to their goals: the shared
// libraries mapped and the peak memory (VmHWM) once the first screen is drawn, the time
// from the start to the first screen drawn, and the time from the start to the end of the
// process when the first screen is answered at once with the key that quits. Times are
// medians of the rounds. MOLVEK_BENCH_BINARY names another build of the program, and
// MOLVEK_BENCH_PEER another peer.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/terminal_harness.h"

namespace molvek {
namespace {

using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;

constexpr int kRounds = 15;
constexpr double kLibraryGoal = 10;
constexpr double kPeakMemoryGoal_MB = 5;
constexpr double kStartRatioGoal = 1.2;

std::filesystem::path Binary() {
  const char* other = std::getenv("MOLVEK_BENCH_BINARY");
  return other != nullptr && other[0] != '\0' ? other : MOLVEK_BINARY;
}

std::filesystem::path Peer() {
  const char* other = std::getenv("MOLVEK_BENCH_PEER");
  return other != nullptr && other[0] != '\0' ? other : "/usr/games/gomoku";
}

// One of the two programs: how to start it, what its first screen shows, how to quit there.
struct Program {
  std::filesystem::path path;
  std::string first_screen;
  std::string quit_keys;
};

// A folder of its own with a copy of the program (it writes its run counter into its file).
class Sandbox {
 public:
  explicit Sandbox(const std::filesystem::path& program) {
    std::string pattern = (std::filesystem::temp_directory_path() / "molvek-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
    program_ = directory_ / program.filename();
    std::filesystem::copy_file(program, program_);
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  PtyOptions Options() const {
    PtyOptions options;
    options.program = program_;
    options.directory = directory_;
    return options;
  }

 private:
  std::filesystem::path directory_;
  std::filesystem::path program_;
};

// What one start measured.
struct Start {
  int libraries = 0;
  double peak_MB = 0;
  double first_screen_ms = 0;
  double start_exit_ms = 0;
};

int MappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
      files.insert(line.substr(slash));
    }
  }
  return static_cast<int>(files.size());
}

double PeakMemory_MB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    long kilobytes = 0;
    if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kilobytes) == 1) return kilobytes / 1024.0;
  }
  return -1;
}

double Milliseconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

std::optional<Start> Run(const Program& program) {
  Sandbox sandbox(program.path);
  const auto begin = std::chrono::steady_clock::now();
  PtyTerminal terminal(sandbox.Options());
  if (!terminal.WaitForText(program.first_screen)) return std::nullopt;
  Start start;
  start.first_screen_ms = Milliseconds(begin);
  start.libraries = MappedLibraries(terminal.Pid());
  start.peak_MB = PeakMemory_MB(terminal.Pid());
  // The end is watched on a process descriptor, so it is seen the moment it comes.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, terminal.Pid(), 0));
  terminal.Send(program.quit_keys);
  if (process >= 0) {
    pollfd fd{process, POLLIN, 0};
    poll(&fd, 1, 10000);
    close(process);
  }
  start.start_exit_ms = Milliseconds(begin);
  if (!terminal.WaitExit()) return std::nullopt;
  return start;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both programs started in turn, kRounds times; the medians of each figure.
struct Figures {
  bool peer = false;
  Start molvek;
  Start other;
};

const Figures& Measure() {
  static const Figures figures = [] {
    Figures result;
    const Program molvek{Binary(), "Wanna Play? (Y/N)", "n"};
    const Program peer{Peer(), "black or white?", "black\rquit\r"};
    result.peer = std::filesystem::exists(peer.path);
    std::vector<Start> ours;
    std::vector<Start> theirs;
    for (int round = 0; round < kRounds; ++round) {
      if (auto start = Run(molvek)) ours.push_back(*start);
      if (!result.peer) continue;
      if (auto start = Run(peer)) theirs.push_back(*start);
    }
    const auto medians = [](const std::vector<Start>& starts) {
      std::vector<double> libraries, peak, first, whole;
      for (const Start& s : starts) {
        libraries.push_back(s.libraries);
        peak.push_back(s.peak_MB);
        first.push_back(s.first_screen_ms);
        whole.push_back(s.start_exit_ms);
      }
      return Start{static_cast<int>(Median(libraries)), Median(peak), Median(first), Median(whole)};
    };
    result.molvek = medians(ours);
    result.other = medians(theirs);
    return result;
  }();
  return figures;
}

void Report(benchmark::State& state, double ours, double theirs, const char* goal_name,
            double goal) {
  for (auto _ : state) {
  }
  const Figures& figures = Measure();
  state.counters["molvek"] = ours;
  if (figures.peer) {
    state.counters["peer"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  }
  state.counters[goal_name] = goal;
}

void BM_LibrariesAtFirstScreen(benchmark::State& state) {
  const Figures& f = Measure();
  Report(state, f.molvek.libraries, f.other.libraries, "goal_at_most", kLibraryGoal);
}
BENCHMARK(BM_LibrariesAtFirstScreen)->Iterations(1);

void BM_PeakMemoryAtFirstScreen_MB(benchmark::State& state) {
  const Figures& f = Measure();
  Report(state, f.molvek.peak_MB, f.other.peak_MB, "goal_at_most", kPeakMemoryGoal_MB);
}
BENCHMARK(BM_PeakMemoryAtFirstScreen_MB)->Iterations(1);

void BM_ExecToFirstScreen_ms(benchmark::State& state) {
  const Figures& f = Measure();
  Report(state, f.molvek.first_screen_ms, f.other.first_screen_ms, "goal_ratio_at_most",
         kStartRatioGoal);
}
BENCHMARK(BM_ExecToFirstScreen_ms)->Iterations(1);

void BM_StartAndExit_ms(benchmark::State& state) {
  const Figures& f = Measure();
  Report(state, f.molvek.start_exit_ms, f.other.start_exit_ms, "goal_ratio_at_most",
         kStartRatioGoal);
}
BENCHMARK(BM_StartAndExit_ms)->Iterations(1);

}  // namespace
}  // namespace molvek
