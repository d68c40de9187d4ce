// The save and the run count killed at every step that changes the disk: the run's file
// system stops it just before its n-th file made, write, flush, link, rename or removal, as
// a kill (SIGKILL) would stop it there, and nothing it does after reaches the disk. Each file
// is then wholly as before or wholly new, and the next run starts normally and leaves
// nothing beside the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "program/run/run.h"
#include "program/scores/run_counter.h"
#include "program/scores/score_files.h"
#include "program/scores/scoring.h"
#include "support/file_bytes.h"
#include "support/headless_fixture.h"
#include "support/test_file_system.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::TestFileSystem;

using testing::ReadBytes;
using testing::WriteBytes;

std::set<std::string> FolderEntries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Runs `work` on a file system that stops it just before its `stop_at`-th step that changes
// the disk (counted from 1). True when it was stopped; false when the work ended first, as
// it must then end: normally.
bool KilledAtStep(int stop_at, const std::function<void(FileSystem&)>& work) {
  TestFileSystem files;
  files.KillAtStep(stop_at);
  try {
    work(files);
  } catch (...) {
    // What the stopped run did after the kill reached nothing, however it ended.
    EXPECT_TRUE(files.killed()) << "step " << stop_at;
  }
  return files.killed();
}

// One run's games and save in `folder`: BOB enters the log and wins in 40 seconds.
void PlayAndSave(const fs::path& folder, FileSystem& files = SystemFiles()) {
  HeadlessSetup setup;
  setup.current_directory = folder;
  HeadlessMachine machine(setup);
  machine.UseFiles(files);
  ProgramRun run(machine);
  Program& program = run.program();
  program.PlayerName = "BOB       ";
  program.PlayerNameLength = 3;
  LoadScores(program.Scores());
  program.clock.ClockText = "00:00:40";
  program.game.FreeCells = 100;
  ScoreGame(program.Scores(), program.clock.ClockText, program.game.FreeCells);
  SaveScores(program.Scores());
}

// The next run's load, which must start normally.
void LoadAgain(const fs::path& folder) {
  HeadlessSetup setup;
  setup.current_directory = folder;
  HeadlessMachine machine(setup);
  ProgramRun run(machine);
  run.program().PlayerName = "ANN       ";
  LoadScores(run.program().Scores());
}

// A full log of 25 players and more bytes after it, and a full best three.
void WriteFullFiles(const fs::path& folder) {
  Bytes log;
  for (int k = 1; k <= 25; ++k) {
    const std::string name = "P" + std::to_string(100 + k).substr(1) + "       ";
    const auto record = ScoreRecord::ForPlayer(name, static_cast<uint16_t>(k)).Encode();
    log.insert(log.end(), record.begin(), record.end());
  }
  log.insert(log.end(), {0xAA, 0xBB, 0xCC});
  WriteBytes(folder / "molvek.log", log);
  Bytes top;
  for (const uint16_t score : {500, 300, 100}) {
    const auto record = ScoreRecord::ForPlayer("P01       ", score).Encode();
    top.insert(top.end(), record.begin(), record.end());
  }
  WriteBytes(folder / "molvek.top", top);
}

class SaveKillTest : public ::testing::TestWithParam<bool> {};

TEST_P(SaveKillTest, LeavesEachFileOldOrNewAndTheNextLoadClearsTheRest) {
  const bool first_run = GetParam();
  const auto prepare = [&](const fs::path& folder) {
    if (!first_run) WriteFullFiles(folder);
  };
  testing::TempDir reference;
  prepare(reference.path());
  if (first_run) LoadAgain(reference.path());  // the files as the first load makes them
  const Bytes old_log = ReadBytes(reference.path() / "molvek.log");
  const Bytes old_top = ReadBytes(reference.path() / "molvek.top");
  PlayAndSave(reference.path());
  const Bytes new_log = ReadBytes(reference.path() / "molvek.log");
  const Bytes new_top = ReadBytes(reference.path() / "molvek.top");
  ASSERT_NE(new_log, old_log);
  ASSERT_NE(new_top, old_top);

  int kills = 0;
  for (int step = 1; step < 100; ++step) {
    testing::TempDir dir;
    const fs::path& folder = dir.path();
    prepare(folder);
    if (!KilledAtStep(step, [&](FileSystem& files) { PlayAndSave(folder, files); })) break;
    ++kills;
    // A file that is there holds the old records or the new ones, never a mix.
    for (const auto& [name, before, after] :
         {std::tuple{"molvek.log", &old_log, &new_log}, {"molvek.top", &old_top, &new_top}}) {
      if (!fs::exists(folder / name)) {
        EXPECT_TRUE(first_run) << name << " gone at step " << step;
        continue;
      }
      const Bytes now = ReadBytes(folder / name);
      EXPECT_TRUE(now == *before || now == *after) << name << " torn at step " << step;
    }
    ASSERT_NO_THROW(LoadAgain(folder)) << "step " << step;
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"molvek.log", "molvek.top"}))
        << "step " << step;
    const Bytes log = ReadBytes(folder / "molvek.log");
    const Bytes top = ReadBytes(folder / "molvek.top");
    EXPECT_TRUE(log == old_log || log == new_log) << "step " << step;
    EXPECT_TRUE(top == old_top || top == new_top) << "step " << step;
  }
  // Every write, flush, link and removal of the load and the save was a place to die.
  EXPECT_GE(kills, first_run ? 22 : 14);
}

INSTANTIATE_TEST_SUITE_P(Save, SaveKillTest, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "FirstRun" : "FullFiles";
                         });

// The run count in a copy of the program and in a state file: killed at every step, the
// stored count is the old or the new one, and the next update counts from it and leaves
// nothing beside the file.
TEST(RunCountKillTest, LeavesTheOldOrTheNewCountAndTheNextUpdateClearsTheRest) {
  for (const bool in_state_file : {false, true}) {
    int kills = 0;
    for (int step = 1; step < 100; ++step) {
      testing::TempDir dir;
      testing::TempDir state_dir;
      const fs::path copy = dir.path() / "molvek";
      const fs::path state_file = state_dir.path() / "molvek" / "run-counter";
      // A small program file: the count is found by its tag wherever it stands.
      Bytes program(4000, 0x90);
      const auto record = BuiltInRunRecord().Bytes();
      std::copy(record.begin(), record.end(), program.begin() + 1000);
      WriteBytes(copy, program);
      const auto update = [&](FileSystem& files) {
        HeadlessSetup setup;
        setup.program_path = copy;
        setup.current_directory = dir.path();
        HeadlessMachine machine(setup);
        machine.UseFiles(files);
        ProgramRun run(machine);
        run.program().run_counter.state_file = state_file;
        if (in_state_file) run.program().run_counter.place = RunCountPlace::kStateFile;
        UpdateRunCounter(run.program().Scores());
        return run.program().run_counter.record.RunCounter.ToDouble();
      };
      const Bytes program_before = ReadBytes(copy);
      const bool killed = KilledAtStep(step, [&](FileSystem& files) { update(files); });
      if (!killed) break;
      ++kills;
      const fs::path counted = in_state_file ? state_file : copy;
      if (in_state_file && !fs::exists(state_file)) {
        EXPECT_EQ(update(SystemFiles()), BuiltInRunRecord().RunCounter.ToDouble() + 1) << step;
      } else if (!in_state_file) {
        const Bytes now = ReadBytes(copy);
        EXPECT_TRUE(now.size() == program_before.size()) << step;
        const double count = update(SystemFiles());
        EXPECT_TRUE(count == BuiltInRunRecord().RunCounter.ToDouble() + 1 ||
                    count == BuiltInRunRecord().RunCounter.ToDouble() + 2)
            << step;
      } else {
        EXPECT_EQ(fs::file_size(state_file), kRunRecordBytes) << step;
        update(SystemFiles());
      }
      EXPECT_EQ(FolderEntries(counted.parent_path()),
                std::set<std::string>{counted.filename().string()})
          << step;
    }
    EXPECT_GE(kills, 4) << in_state_file;
  }
}

}  // namespace
}  // namespace molvek
