// What the real terminal costs: the built program runs on a pseudo-terminal, read back
// through a terminal emulator, and the benchmark reports the bytes of the first paint, the
// bytes of one player move (the click until the computer's answer is drawn), the bytes of a
// whole paint of the game screen, and for waiting on the game screen with the clock running
// and on the intro (no clock): bytes, wake-ups and processor time per second. A wake-up is a
// sleep of the program's main thread that ended (the scheduler's count of its voluntary
// context switches). MOLVEK_BENCH_BINARY names another build of the program to measure, for
// a comparison. Where bsdgames' gomoku is installed, its bytes per move are measured beside.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/terminal_harness.h"

namespace molvek {
namespace {

using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;
using terminal_test::SgrMouse;

std::filesystem::path Binary() {
  const char* other = std::getenv("MOLVEK_BENCH_BINARY");
  return other != nullptr && other[0] != '\0' ? other : MOLVEK_BINARY;
}

// A folder of its own with a copy of the program (it writes its run counter into its file).
class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "molvek-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
    std::filesystem::copy_file(Binary(), directory_ / "molvek");
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  PtyOptions Options() const {
    PtyOptions options;
    options.program = directory_ / "molvek";
    options.directory = directory_;
    return options;
  }

 private:
  std::filesystem::path directory_;
};

// Bytes an ordinary move may cost at most.
constexpr double kBytesPerMoveGoal = 85;

bool ToGameScreen(PtyTerminal& terminal) {
  if (!terminal.WaitForText("Wanna Play? (Y/N)")) return false;
  terminal.Send("y");
  if (!terminal.WaitForText("Sound ON?")) return false;
  terminal.Send("n");
  if (!terminal.WaitForText("Enter Name Please")) return false;
  terminal.Send("bench\r");
  if (!terminal.WaitFor([&] { return terminal.Cell(23, 12).ch == U'✚'; })) return false;
  terminal.Drain(300);
  return true;
}

void BM_FirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    Sandbox sandbox;
    PtyTerminal terminal(sandbox.Options());
    if (!terminal.WaitForText("Wanna Play? (Y/N)")) {
      state.SkipWithError("no intro");
      return;
    }
    terminal.Drain(200);
    state.counters["bytes"] = static_cast<double>(terminal.Output().size());
  }
}
BENCHMARK(BM_FirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BytesPerMove(benchmark::State& state) {
  // Free points far apart; the computer wins after the fourth.
  constexpr int kPoints[][2] = {{5, 3}, {41, 3}, {5, 21}, {41, 21}};
  for (auto _ : state) {
    Sandbox sandbox;
    PtyTerminal terminal(sandbox.Options());
    if (!ToGameScreen(terminal)) {
      state.SkipWithError("no game screen");
      return;
    }
    size_t bytes = 0;
    int moves = 0;
    for (const auto& point : kPoints) {
      if (terminal.Cell(point[0], point[1]).ch != U'▫') continue;
      const int markers = terminal.Count(U'✚');
      const size_t before = terminal.Output().size();
      terminal.Send(SgrMouse(0, point[0], point[1]));
      terminal.Send(SgrMouse(0, point[0], point[1], true));
      if (!terminal.WaitFor([&] { return terminal.Count(U'✚') == markers + 1; })) break;
      terminal.Drain(30);  // the pointer beside the answer
      // The move that ends the game brings the closing box: no ordinary move.
      if (terminal.ScreenText().find("GAME OVER") != std::string::npos) break;
      bytes += terminal.Output().size() - before;
      ++moves;
      terminal.Drain(500);  // the click's repeat time
    }
    state.counters["moves"] = moves;
    state.counters["bytes_per_move"] = moves > 0 ? static_cast<double>(bytes) / moves : 0;
    state.counters["goal_at_most"] = kBytesPerMoveGoal;
  }
}
BENCHMARK(BM_BytesPerMove)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same figure of the peer, bsdgames' gomoku (a different game of five in a row, played
// by typed moves), where it is installed: from the move typed to the computer's answer drawn.
void BM_PeerBytesPerMove(benchmark::State& state) {
  const std::filesystem::path peer = "/usr/games/gomoku";
  if (!std::filesystem::exists(peer)) {
    state.SkipWithError("the peer (bsdgames' gomoku) is not installed");
    return;
  }
  for (auto _ : state) {
    Sandbox sandbox;
    PtyOptions options = sandbox.Options();
    options.program = peer;
    PtyTerminal terminal(options);
    if (!terminal.WaitForText("black or white?")) {
      state.SkipWithError("no peer board");
      return;
    }
    terminal.Send("b\r");
    if (!terminal.WaitForText("move?")) {
      state.SkipWithError("no peer prompt");
      return;
    }
    terminal.Drain(300);
    size_t bytes = 0;
    int moves = 0;
    for (const char* move : {"C3\r", "Q3\r", "C17\r", "Q17\r"}) {
      const int free_points = terminal.Count(U'.');
      const size_t before = terminal.Output().size();
      terminal.Send(move);
      if (!terminal.WaitFor([&] { return terminal.Count(U'.') <= free_points - 2; })) break;
      terminal.Drain(30);
      bytes += terminal.Output().size() - before;
      ++moves;
      terminal.Drain(300);
    }
    terminal.Send("quit\r");
    state.counters["moves"] = moves;
    state.counters["bytes_per_move"] = moves > 0 ? static_cast<double>(bytes) / moves : 0;
  }
}
BENCHMARK(BM_PeerBytesPerMove)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game screen drawn whole, as after a change of the terminal's size.
void BM_GameScreenPaint(benchmark::State& state) {
  for (auto _ : state) {
    Sandbox sandbox;
    PtyTerminal terminal(sandbox.Options());
    if (!ToGameScreen(terminal)) {
      state.SkipWithError("no game screen");
      return;
    }
    const size_t before = terminal.Output().size();
    kill(terminal.Pid(), SIGWINCH);  // a new size, the same as before: drawn whole
    terminal.Drain(400);
    // The clock may have ticked meanwhile: its few bytes are counted too.
    state.counters["bytes"] = static_cast<double>(terminal.Output().size() - before);
  }
}
BENCHMARK(BM_GameScreenPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

// The times the main thread of `pid` went to sleep and woke again so far.
long Wakeups(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    long count = 0;
    if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &count) == 1) return count;
  }
  return -1;
}

// Bytes, wake-ups and processor time per second of a program left alone for `wait_ms`.
void MeasureIdle(benchmark::State& state, PtyTerminal& terminal, int wait_ms) {
  const double cpu_before = terminal.CpuSeconds();
  const size_t bytes_before = terminal.Output().size();
  const long wakeups_before = Wakeups(terminal.Pid());
  terminal.Drain(wait_ms);
  const double seconds = wait_ms / 1000.0;
  state.counters["cpu_per_wall_second"] = (terminal.CpuSeconds() - cpu_before) / seconds;
  state.counters["bytes_per_second"] =
      static_cast<double>(terminal.Output().size() - bytes_before) / seconds;
  state.counters["wakeups_per_second"] =
      static_cast<double>(Wakeups(terminal.Pid()) - wakeups_before) / seconds;
}

void BM_IdleGameScreen(benchmark::State& state) {
  constexpr int kWait_ms = 10000;
  for (auto _ : state) {
    Sandbox sandbox;
    PtyTerminal terminal(sandbox.Options());
    if (!ToGameScreen(terminal)) {
      state.SkipWithError("no game screen");
      return;
    }
    terminal.Drain(1500);  // the first tick of the clock after the board's paint
    MeasureIdle(state, terminal, kWait_ms);
  }
}
BENCHMARK(BM_IdleGameScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleIntroScreen(benchmark::State& state) {
  constexpr int kWait_ms = 10000;
  for (auto _ : state) {
    Sandbox sandbox;
    PtyTerminal terminal(sandbox.Options());
    if (!terminal.WaitForText("Wanna Play? (Y/N)")) {
      state.SkipWithError("no intro");
      return;
    }
    terminal.Drain(300);
    MeasureIdle(state, terminal, kWait_ms);
  }
}
BENCHMARK(BM_IdleIntroScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molvek
