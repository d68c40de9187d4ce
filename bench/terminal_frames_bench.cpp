// What one presented frame costs the terminal front end: every frame of a whole run (the
// intro, a game of eleven moves the player wins with the pointer moved to each point,
// the closing screens) is recorded on the
// headless PC, then put through what the terminal host does with a frame (the frame taken
// over, the changes encoded for xterm-256color). Reported: the time per frame, the bytes per
// frame and, where valgrind is installed, the instructions per frame counted by callgrind
// (the benchmark runs itself under it).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "hosts/terminal/frame_encoder.h"
#include "hosts/terminal/terminal_host.h"
#include "program/run/run.h"
#include "support/game_script.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

constexpr double kInstructionsGoal = 29'000;  // a tenth of the whole-screen scan's 290,000

// The pointer's way to each point of the game.
constexpr int kPointerSteps = 6;
constexpr uint32_t kPointerStep_ms = 250;

// A PcFrame's contents, kept beyond the Present call.
struct RecordedFrame {
  VideoMemory video{};
  std::optional<PointerOverlay> pointer;
  int cursor_column = 1;
  int cursor_row = 1;
  bool cursor_visible = true;
  std::bitset<kFontCharacters> loaded;
};

class RecordingMachine : public HeadlessMachine {
 public:
  explicit RecordingMachine(HeadlessSetup setup) : HeadlessMachine(std::move(setup)) {}
  void Present(const PcFrame& frame) override {
    HeadlessMachine::Present(frame);
    frames.push_back({frame.video, frame.pointer, frame.cursor_column, frame.cursor_row,
                      frame.cursor_visible, frame.loaded});
  }
  std::vector<RecordedFrame> frames;
};

const std::vector<RecordedFrame>& RunFrames() {
  static const std::vector<RecordedFrame> frames = [] {
    testing::TempDir play_dir;
    testing::TempDir program_dir;
    std::ofstream(program_dir.path() / "molvek", std::ios::binary) << std::string(64, '\0');
    HeadlessSetup setup;
    setup.current_directory = play_dir.path();
    setup.program_path = program_dir.path() / "molvek";
    RecordingMachine machine(setup);
    machine.Key(KeyForChar('y'), 500);
    machine.Key(KeyForChar('n'), 300);
    machine.Type("bench", 300);
    machine.Key(KeyWord{13, scan::kEnter}, 200);
    // As a person plays: the pointer moved over the board to each point in a few steps,
    // then the click.
    int column = 40;
    int row = 12;
    uint32_t after_ms = testing::kMoveGap_ms;
    for (const testing::BoardPoint& point : testing::kPlayerWinsMoves) {
      for (int step = 1; step <= kPointerSteps; ++step) {
        machine.Mouse(column + (point.ScreenColumn() - column) * step / kPointerSteps,
                      row + (point.ScreenRow() - row) * step / kPointerSteps, 0, after_ms);
        after_ms = kPointerStep_ms;
      }
      testing::ClickPoint(machine, point, kPointerStep_ms);
      column = point.ScreenColumn();
      row = point.ScreenRow();
      after_ms = testing::kMoveGap_ms;
    }
    machine.Key(KeyForChar('n'), testing::kMoveGap_ms);
    machine.Key(KeyForChar(' '), 1000);
    ProgramRun(machine).Execute();
    return machine.frames;
  }();
  return frames;
}

const TerminalCodes& Codes() {
  static const TerminalCodes codes = [] {
    std::string error;
    std::optional<TerminalCodes> loaded = LoadTerminalCodes("xterm-256color", error);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return *loaded;
  }();
  return codes;
}

// Frames that change a few cells of the frame before (a move, the clock, the pointer), as
// most frames of a game do; the others are screens drawn anew.
std::vector<bool> SmallChanges(const std::vector<RecordedFrame>& frames) {
  std::vector<bool> small(frames.size(), false);
  for (size_t i = 1; i < frames.size(); ++i) {
    int changed = 0;
    for (size_t cell = 0; cell < frames[i].video.size(); ++cell) {
      changed += frames[i].video[cell] != frames[i - 1].video[cell] ? 1 : 0;
    }
    small[i] = changed <= 40;
  }
  return small;
}

enum class Counted { kAll, kSmallChanges };

// What the terminal host and its screen do with each frame, but the write; returns the
// bytes the frames came to. Under callgrind only the presents of `counted` frames are
// counted, not the setup.
size_t PresentAll(const std::vector<RecordedFrame>& frames, Counted counted) {
  static const FontImage font{};
  const std::vector<bool> small = SmallChanges(frames);
  FrameEncoder encoder(Codes(), DepthOf(Codes()), TextEncoding::kUtf8);
  std::string output;
  output.reserve(16384);
  Frame shown;
  size_t bytes = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const RecordedFrame& recorded = frames[i];
    const bool count = counted == Counted::kAll || small[i];
    if (count) CALLGRIND_TOGGLE_COLLECT;
    const PcFrame frame{recorded.video,      recorded.pointer,        recorded.cursor_column,
                        recorded.cursor_row, recorded.cursor_visible, font,
                        recorded.loaded};
    MakeTerminalFrame(frame, true, shown);
    output.clear();
    encoder.Encode(shown, output);
    if (count) CALLGRIND_TOGGLE_COLLECT;
    bytes += output.size();
    benchmark::DoNotOptimize(output.data());
  }
  return bytes;
}

void BM_PresentGameFrames(benchmark::State& state) {
  const std::vector<RecordedFrame>& frames = RunFrames();
  size_t bytes = 0;
  for (auto _ : state) bytes = PresentAll(frames, Counted::kAll);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames.size()));
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames.size();
}
BENCHMARK(BM_PresentGameFrames)->Unit(benchmark::kMicrosecond);

// Run by the benchmark below under callgrind.
void BM_PresentUnderCallgrind(benchmark::State& state) {
  if (!RUNNING_ON_VALGRIND) {
    state.SkipWithError("runs under callgrind only");
    return;
  }
  for (auto _ : state) PresentAll(RunFrames(), static_cast<Counted>(state.range(0)));
}
BENCHMARK(BM_PresentUnderCallgrind)->Arg(0)->Arg(1)->Iterations(1);

// The instructions the presents of `counted` frames take, counted by callgrind in a run of
// this program; 0 when that fails.
double CountedInstructions(Counted counted) {
  const std::string out_file = (std::filesystem::temp_directory_path() /
                                ("molvek-frames-callgrind-" + std::to_string(getpid()) + ".out"))
                                   .string();
  const std::string command =
      "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + out_file +
      " /proc/" + std::to_string(getpid()) + "/exe --benchmark_filter=BM_PresentUnderCallgrind/" +
      std::to_string(static_cast<int>(counted)) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return 0;
  std::ifstream in(out_file);
  std::string line;
  double instructions = 0;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
      instructions = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    }
  }
  std::filesystem::remove(out_file);
  return instructions;
}

// Instructions per presented frame: over every frame of the run, and over the frames of a
// few changed cells (the goal's own case).
void BM_InstructionsPerFrame(benchmark::State& state) {
  if (RUNNING_ON_VALGRIND) {
    state.SkipWithError("already under valgrind");
    return;
  }
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("valgrind is not installed");
    return;
  }
  const std::vector<RecordedFrame>& frames = RunFrames();
  const std::vector<bool> small = SmallChanges(frames);
  const auto small_count = static_cast<double>(std::count(small.begin(), small.end(), true));
  double all = 0;
  double few = 0;
  for (auto _ : state) {
    all = CountedInstructions(Counted::kAll);
    few = CountedInstructions(Counted::kSmallChanges);
  }
  if (all == 0 || few == 0) {
    state.SkipWithError("callgrind run failed");
    return;
  }
  state.counters["all_frames"] = static_cast<double>(frames.size());
  state.counters["per_frame"] = all / static_cast<double>(frames.size());
  state.counters["small_frames"] = small_count;
  state.counters["per_small_frame"] = few / small_count;
  state.counters["goal_per_frame"] = kInstructionsGoal;
  state.SetLabel(all / static_cast<double>(frames.size()) <= kInstructionsGoal ? "within goal"
                                                                               : "OVER GOAL");
}
BENCHMARK(BM_InstructionsPerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molvek
