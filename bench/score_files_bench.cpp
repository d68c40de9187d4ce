// Cost of the score files' work in one run: the load at the first game (under the shared
// lock) and the save at the end (under the exclusive lock, both files read again, written in
// place and flushed to the disk), in a folder on the temporary file system.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "hosts/headless/headless_machine.h"
#include "program/run/run.h"
#include "program/scores/score_files.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "molvek-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_LoadAndSaveScores(benchmark::State& state) {
  const Folder folder;
  HeadlessSetup setup;
  setup.current_directory = folder.path();
  HeadlessMachine machine(setup);
  for (auto _ : state) {
    ProgramRun run(machine);
    run.program().PlayerName = "BENCH     ";
    run.program().PlayerNameLength = 5;
    LoadScores(run.program().Scores());
    run.program().CurrentScore = 120;
    run.program().scores.scored_games.push_back(120);
    SaveScores(run.program().Scores());
  }
}
BENCHMARK(BM_LoadAndSaveScores)->Unit(benchmark::kMicrosecond);

// A save that changes both files every time (a higher score each run): every write, flush
// and journal that a save does.
void BM_SaveThatChangesBothFiles(benchmark::State& state) {
  const Folder folder;
  HeadlessSetup setup;
  setup.current_directory = folder.path();
  HeadlessMachine machine(setup);
  uint16_t score = 0;
  for (auto _ : state) {
    ProgramRun run(machine);
    run.program().PlayerName = "BENCH     ";
    run.program().PlayerNameLength = 5;
    LoadScores(run.program().Scores());
    score = static_cast<uint16_t>(score % 10000 + 1);
    run.program().CurrentScore = static_cast<int16_t>(score);
    run.program().scores.scored_games.push_back(score);
    SaveScores(run.program().Scores());
  }
}
BENCHMARK(BM_SaveThatChangesBothFiles)->Unit(benchmark::kMicrosecond);

// The first run in a folder: both files made beside their place and linked into it.
void BM_CreateScoreFiles(benchmark::State& state) {
  const Folder folder;
  HeadlessSetup setup;
  setup.current_directory = folder.path();
  HeadlessMachine machine(setup);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder.path() / kPlayerLogFile);
    fs::remove(folder.path() / kTopScoresFile);
    state.ResumeTiming();
    ProgramRun run(machine);
    run.program().PlayerName = "BENCH     ";
    LoadScores(run.program().Scores());
  }
}
BENCHMARK(BM_CreateScoreFiles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace molvek
