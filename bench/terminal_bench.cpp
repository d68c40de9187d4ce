// What the real terminal costs: the built program runs on a pseudo-terminal, read back
// through a terminal emulator, and the benchmark reports the bytes of the first paint, the
// bytes of one player move (the click until the computer's answer is drawn), the bytes of a
// whole paint of the game screen, and the bytes and processor time per second of waiting on
// the game screen with the clock running. MOLVEK_BENCH_PROGRAM names another build of the
// program to measure instead (an older one, to compare).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "terminal_harness.h"

namespace molvek {
namespace {

using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;
using terminal_test::SgrMouse;

// A folder of its own with a copy of the program (it writes its run counter into its file).
class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "molvek-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
    const char* program = std::getenv("MOLVEK_BENCH_PROGRAM");
    std::filesystem::copy_file(program != nullptr ? program : MOLVEK_BINARY, directory_ / "molvek");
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
  }
}
BENCHMARK(BM_BytesPerMove)->Iterations(1)->Unit(benchmark::kMillisecond);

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

void BM_IdleGameScreen(benchmark::State& state) {
  constexpr int kWait_ms = 5000;
  for (auto _ : state) {
    Sandbox sandbox;
    PtyTerminal terminal(sandbox.Options());
    if (!ToGameScreen(terminal)) {
      state.SkipWithError("no game screen");
      return;
    }
    terminal.Drain(1500);  // the first tick of the clock after the board's paint
    const double cpu_before = terminal.CpuSeconds();
    const size_t bytes_before = terminal.Output().size();
    terminal.Drain(kWait_ms);
    const double cpu = terminal.CpuSeconds() - cpu_before;
    state.counters["cpu_per_wall_second"] = cpu / (kWait_ms / 1000.0);
    state.counters["bytes_per_second"] =
        static_cast<double>(terminal.Output().size() - bytes_before) / (kWait_ms / 1000.0);
  }
}
BENCHMARK(BM_IdleGameScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molvek
