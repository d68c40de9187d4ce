// The run count kept in the program file: the 6-byte real, the search for the tag, the
// update of a copy of the built program, the per-user state file of an installed copy, and
// the farewell lines.
#include "program/scores/run_counter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "machine/program_end.h"
#include "program/run/run.h"
#include "program/scores/farewell_lines.h"
#include "program/scores/real48.h"
#include "support/file_bytes.h"
#include "support/headless_fixture.h"
#include "support/test_file_system.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::SystemFeature;
using testing::SystemHas;
using testing::TestFileSystem;

using testing::ReadBytes;
using testing::WriteBytes;

const std::array<uint8_t, kRunTagBytes>& Tag() {
  static const std::array<uint8_t, kRunTagBytes> tag = BuiltInRunRecord().RunTag;
  return tag;
}

size_t CountTags(const Bytes& bytes) {
  size_t count = 0;
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), Tag().begin(), Tag().end())) != bytes.end(); ++it) {
    ++count;
  }
  return count;
}

// The record a program file holds, as the system loads it with the program.
RunRecord RecordIn(const fs::path& path) {
  const Bytes bytes = ReadBytes(path);
  const std::optional<size_t> at = FindRunTag(bytes, Tag());
  EXPECT_TRUE(at.has_value()) << path;
  if (!at) return {};
  return RunRecord::FromBytes(
      std::span<const uint8_t, kRunRecordBytes>(bytes.data() + *at, kRunRecordBytes));
}

// The 6-byte real at `at`.
double CountAt(const Bytes& bytes, size_t at) {
  Real48 real;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), real.bytes.size(),
              real.bytes.begin());
  return real.ToDouble();
}

double CountIn(const fs::path& path) { return RecordIn(path).RunCounter.ToDouble(); }

void SetCountIn(const fs::path& path, double count) {
  Bytes bytes = ReadBytes(path);
  const size_t at = FindRunTag(bytes, Tag()).value();
  const Real48 real = Real48::FromDouble(count);
  std::copy(real.bytes.begin(), real.bytes.end(), bytes.begin() + at + kRunTagBytes);
  WriteBytes(path, bytes);
}

TEST(Real48Test, EncodesWholeNumbersExactly) {
  const struct {
    double value;
    std::array<uint8_t, 6> bytes;
  } cases[] = {
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {2.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {3.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0x40}},
      {10.0, {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
      {549755813888.0, {0xA8, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 2^39
      {549755813889.0, {0xA8, 0x01, 0x00, 0x00, 0x00, 0x00}},  // 2^39 + 1
      {-3.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0xC0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Real48::FromDouble(c.value).bytes, c.bytes) << c.value;
    EXPECT_EQ(Real48{c.bytes}.ToDouble(), c.value) << c.value;
  }
  // Exponent 0 is zero whatever the other bytes hold.
  EXPECT_EQ((Real48{{0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF}}.ToDouble()), 0.0);
  // Adding one stays exact up to 2^39 and past it.
  for (double n : {0.0, 7.0, 65535.0, 549755813887.0, 549755813888.0}) {
    EXPECT_EQ(Real48::FromDouble(Real48::FromDouble(n).ToDouble() + 1).ToDouble(), n + 1) << n;
  }
  // 2^40 - 1 fills the 40 bits exactly; 2^41 - 1 needs one more and rounds up to 2^41.
  EXPECT_EQ(Real48::FromDouble(1099511627775.0).bytes,
            (std::array<uint8_t, 6>{0xA8, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(Real48::FromDouble(2199023255551.0).bytes,
            (std::array<uint8_t, 6>{0xAA, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // Out of range: the largest there is, or 0.
  EXPECT_EQ(Real48::FromDouble(1e300).bytes[0], 0xFF);
  EXPECT_EQ(Real48::FromDouble(1e-300).ToDouble(), 0.0);
}

TEST(FindRunTagTest, FindsTheHighestOccurrenceFromOffsetTwo) {
  const auto file_with_tags = [](size_t size, std::initializer_list<size_t> offsets) {
    Bytes bytes(size, 0x61);
    for (size_t at : offsets) std::copy(Tag().begin(), Tag().end(), bytes.begin() + at);
    return bytes;
  };
  EXPECT_EQ(FindRunTag(file_with_tags(1000, {100, 900}), Tag()), 900u);
  EXPECT_EQ(FindRunTag(file_with_tags(1000, {100, 992}), Tag()), 992u);
  EXPECT_EQ(FindRunTag(file_with_tags(1000, {2}), Tag()), 2u);
  EXPECT_EQ(FindRunTag(file_with_tags(10, {2}), Tag()), 2u);
  EXPECT_EQ(FindRunTag(file_with_tags(1000, {1}), Tag()), std::nullopt);
  EXPECT_EQ(FindRunTag(file_with_tags(1000, {0}), Tag()), std::nullopt);
  EXPECT_EQ(FindRunTag(file_with_tags(9, {1}), Tag()), std::nullopt);
  EXPECT_EQ(FindRunTag(Bytes{}, Tag()), std::nullopt);
  Bytes almost = file_with_tags(1000, {500});
  almost[507] = 0x73;
  EXPECT_EQ(FindRunTag(almost, Tag()), std::nullopt);
}

// The built program's bytes; where no program is built beside the tests (the web page's
// build), a program-like file that holds the record once, as the built program does.
Bytes ProgramBytes() {
#ifdef MOLVEK_BINARY
  return ReadBytes(MOLVEK_BINARY);
#else
  Bytes program(40000, 0x90);
  const auto record = BuiltInRunRecord().Bytes();
  std::copy(record.begin(), record.end(), program.begin() + 10000);
  return program;
#endif
}

TEST(BuiltProgramTest, HoldsTheTagExactlyOnce) {
#ifndef MOLVEK_BINARY
  GTEST_SKIP() << "no program is built beside these tests";
#endif
  EXPECT_EQ(CountTags(ProgramBytes()), 1u);
  EXPECT_EQ(BuiltInRunRecord().RunTag,
            (std::array<uint8_t, 8>{0x07, 0x7A, 0x61, 0x64, 0x65, 0x64, 0x61, 0x72}));
}

// A copy of the built program in a folder of its own, and runs that end on it, on a file
// system of the test's (files_).
class RunCounterTest : public ::testing::Test {
 protected:
  RunCounterTest() {
    WriteBytes(copy_, ProgramBytes());
    fs::permissions(copy_, static_cast<fs::perms>(0755));
    SetCountIn(copy_, 5.0);
  }

  HeadlessSetup CounterSetup() const {
    HeadlessSetup setup;
    setup.current_directory = dir_.path();
    setup.program_path = copy_;
    return setup;
  }

  // One run's end on the copy: the count loaded with the program, the update, and the
  // farewell lines.
  void EndRun(HeadlessMachine& machine) {
    machine.UseFiles(files_);
    ProgramRun run(machine);
    Program& program = run.program();
    program.run_counter.record = RecordIn(copy_);
    program.run_counter.state_file = state_file_;
    program.PlayerName = "BOB       ";
    program.PlayerNameLength = 3;
    UpdateRunCounter(program.Scores());
    program.console.TextAttr = 0x07;
    program.console.GotoXY(1, 23);
    WriteFarewellLines(program.Scores());
  }

  static std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
  }

  testing::TempDir dir_;
  testing::TempDir state_dir_;
  fs::path copy_ = dir_.path() / "molvek";
  fs::path state_file_ = state_dir_.path() / "state" / "molvek" / "run-counter";
  TestFileSystem files_;
};

TEST_F(RunCounterTest, ThreeRunsRaiseTheCountByThree) {
  fs::permissions(copy_, static_cast<fs::perms>(0751));
  const Bytes before = ReadBytes(copy_);
  const size_t at = FindRunTag(before, Tag()).value();
  HeadlessMachine machine(CounterSetup());
  for (int run = 1; run <= 3; ++run) {
    HeadlessMachine each(CounterSetup());
    EndRun(run == 3 ? machine : each);
  }
  EXPECT_EQ(CountIn(copy_), 8.0);
  EXPECT_EQ(machine.RowText(23),
            Padded(" O.K.  To date this copy of MOLVEK was used     7  times."));
  EXPECT_EQ(machine.RowText(24), Padded(" So long, BOB.  Take it easy,  ...  dlr"));
  EXPECT_EQ(machine.CursorColumn(), 1);
  EXPECT_EQ(machine.CursorRow(), 25);
  EXPECT_EQ(machine.AttrAt(1, 23), 0x07);

  // Every byte but the count's six is as it was; the permission bits too; nothing is left
  // beside the program.
  Bytes after = ReadBytes(copy_);
  ASSERT_EQ(after.size(), before.size());
  const Real48 eight = Real48::FromDouble(8.0);
  Bytes expected = before;
  std::copy(eight.bytes.begin(), eight.bytes.end(), expected.begin() + at + kRunTagBytes);
  EXPECT_TRUE(after == expected);
  EXPECT_EQ(fs::status(copy_).permissions(), static_cast<fs::perms>(0751));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(state_file_));
}

// Runs that overlap each start from the count their program was loaded with; each adds one
// to the count stored when it ends, waiting while another run is updating it.
TEST_F(RunCounterTest, OverlappingRunsEachCount) {
  const RunRecord loaded = RecordIn(copy_);  // 5, for every run below
  // The system names the file of a program started before another run replaced it so.
  HeadlessSetup replaced = CounterSetup();
  replaced.program_path = copy_.string() + " (deleted)";
  const auto end_run = [&](HeadlessMachine& machine) {
    machine.UseFiles(files_);
    ProgramRun run(machine);
    run.program().run_counter.record = loaded;
    run.program().PlayerName = "BOB       ";
    UpdateRunCounter(run.program().Scores());
    run.program().console.GotoXY(1, 23);
    WriteFarewellLines(run.program().Scores());
  };
  HeadlessMachine first(CounterSetup());
  HeadlessMachine second(replaced);
  end_run(first);
  end_run(second);
  EXPECT_EQ(CountIn(copy_), 7.0);
  EXPECT_EQ(first.RowText(23).substr(44, 5), "    5");
  EXPECT_EQ(second.RowText(23).substr(44, 5), "    6");

  // Another run holds the folder's lock while it writes 10; the wait for it goes through the
  // machine, whose time moves on.
  files_.HoldLock(dir_.path());
  HeadlessMachine third(CounterSetup());
  third.Do(
      [&] {
        SetCountIn(copy_, 10.0);
        files_.LetGo(dir_.path());
      },
      300);
  end_run(third);
  EXPECT_TRUE(third.ScriptDone());
  EXPECT_GE(third.Now_ns(), 300'000'000);
  EXPECT_EQ(CountIn(copy_), 11.0);
  EXPECT_EQ(third.RowText(23).substr(44, 5), "   10");
}

// A signal during the wait for the folder's lock ends the wait at once: the run is not
// counted, and the line says so.
TEST_F(RunCounterTest, ASignalDuringTheWaitLeavesTheRunUncounted) {
  files_.HoldLock(dir_.path());
  HeadlessMachine machine(CounterSetup());
  machine.EndRequest(300);
  try {
    EndRun(machine);
    FAIL() << "the run was counted";
  } catch (const LockWaitEnded& ended) {
    EXPECT_FALSE(ended.by_break);
    EXPECT_EQ(ended.detail, dir_.path().string() +
                                " is locked by another run of the game, and the game was ended "
                                "while it waited: this run was not counted.");
  }
  EXPECT_EQ(machine.Now_ns(), 300'000'000);
  EXPECT_EQ(CountIn(copy_), 5.0);
}

// What an update stopped half-way left beside the program or the state file (a new file
// that never took the name) is cleared by the next update; names that only look alike stay.
TEST_F(RunCounterTest, TheNextUpdateClearsWhatAStoppedOneLeft) {
  fs::create_directories(state_file_.parent_path());
  WriteBytes(dir_.path() / ".molvek.Ab12Cd", Bytes(100, 0));
  WriteBytes(dir_.path() / ".molvek.log.save", Bytes(3, 0));
  WriteBytes(dir_.path() / ".molvek.toolong1", Bytes(3, 0));
  WriteBytes(state_file_.parent_path() / ".run-counter.Zz9yY8", Bytes(14, 0));
  HeadlessMachine machine(CounterSetup());
  EndRun(machine);
  EXPECT_EQ(CountIn(copy_), 6.0);
  EXPECT_FALSE(fs::exists(dir_.path() / ".molvek.Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir_.path() / ".molvek.log.save"));
  EXPECT_TRUE(fs::exists(dir_.path() / ".molvek.toolong1"));
  HeadlessMachine state_machine(CounterSetup());
  files_.DenyWriting(fs::canonical(copy_));
  EndRun(state_machine);
  EXPECT_FALSE(fs::exists(state_file_.parent_path() / ".run-counter.Zz9yY8"));
  EXPECT_TRUE(fs::exists(state_file_));
}

// A program file with a second name is not replaced by a rename, which would leave the other
// name behind with the old count: the state file counts instead.
TEST_F(RunCounterTest, AProgramFileWithAnotherNameCountsInTheStateFile) {
  if (!SystemHas(SystemFeature::kHardLinks)) GTEST_SKIP() << "no hard links here";
  fs::create_hard_link(copy_, dir_.path() / "molvek-again");
  HeadlessMachine machine(CounterSetup());
  EndRun(machine);
  EXPECT_EQ(CountIn(copy_), 5.0);
  EXPECT_EQ(CountAt(ReadBytes(state_file_), kRunTagBytes), 6.0);
  EXPECT_EQ(fs::hard_link_count(copy_), 2u);
}

// A state folder that cannot hold the count costs the run nothing: the count is left, the
// farewell line shows the count the run started with, and one line says what to do.
TEST_F(RunCounterTest, AStateFolderThatIsAFileLeavesTheCountUnkept) {
  const fs::path file = state_dir_.path() / "state";
  WriteBytes(file, Bytes(1, 'x'));
  HeadlessMachine machine(CounterSetup());
  ProgramRun run(machine);
  Program& program = run.program();
  program.run_counter.record = RecordIn(copy_);
  program.run_counter.state_file = state_file_;
  program.run_counter.place = RunCountPlace::kStateFile;
  program.PlayerName = "BOB       ";
  program.PlayerNameLength = 3;
  CheckRunCounterPlace(program.Scores());
  EXPECT_EQ(program.run_counter.unkept,
            "the run count cannot be kept in " + state_file_.string() + ": " + file.string() +
                " is a file, not a folder. Make " + state_file_.parent_path().string() +
                " a folder you may write; this run was not counted.");
  UpdateRunCounter(program.Scores());
  program.console.GotoXY(1, 23);
  WriteFarewellLines(program.Scores());
  EXPECT_EQ(machine.RowText(23).substr(44, 5), "    5");
  EXPECT_EQ(ReadBytes(file), Bytes(1, 'x'));
}

TEST_F(RunCounterTest, ADeclinedIntroStillCounts) {
  HeadlessMachine machine(CounterSetup());
  machine.Type("n");
  ProgramRun run(machine);
  run.program().run_counter.record = RecordIn(copy_);
  EXPECT_EQ(run.Execute(), 0);
  EXPECT_EQ(CountIn(copy_), 6.0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(machine.RowText(row).find("O.K."), std::string::npos) << row;
  }
}

TEST_F(RunCounterTest, AProgramFileWithoutTheTagIsLeftAlone) {
  const RunRecord loaded = RecordIn(copy_);
  Bytes altered = ReadBytes(copy_);
  altered[FindRunTag(altered, Tag()).value()] = 0x08;
  WriteBytes(copy_, altered);
  struct stat before {};
  ASSERT_EQ(::stat(copy_.c_str(), &before), 0);

  HeadlessMachine machine(CounterSetup());
  ProgramRun run(machine);
  run.program().run_counter.record = loaded;
  run.program().PlayerName = "BOB       ";
  UpdateRunCounter(run.program().Scores());
  run.program().console.GotoXY(1, 23);
  WriteFarewellLines(run.program().Scores());

  EXPECT_TRUE(ReadBytes(copy_) == altered);
  struct stat after {};
  ASSERT_EQ(::stat(copy_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not even rewritten
  EXPECT_EQ(machine.RowText(23).substr(0, 57),
            " O.K.  To date this copy of MOLVEK was used     5  times.");
}

TEST_F(RunCounterTest, ATagNearTheEndTakesTheRecordAndMayLengthenTheFile) {
  Bytes bytes = ReadBytes(copy_);
  const size_t first = FindRunTag(bytes, Tag()).value();
  bytes.insert(bytes.end(), {0x01, 0x02});
  bytes.insert(bytes.end(), Tag().begin(), Tag().end());
  bytes.insert(bytes.end(), {0x03, 0x04});
  WriteBytes(copy_, bytes);
  HeadlessMachine machine(CounterSetup());
  ProgramRun run(machine);
  run.program().run_counter.record.RunCounter = Real48::FromDouble(41);
  UpdateRunCounter(run.program().Scores());

  const Bytes after = ReadBytes(copy_);
  ASSERT_EQ(after.size(), bytes.size() + 4);  // the record ran 4 bytes past the old end
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - 10, after.begin()));
  EXPECT_EQ(CountAt(after, after.size() - 6), 42.0);
  EXPECT_EQ(CountAt(after, first + kRunTagBytes), 5.0);  // the lower record stays as it was
}

struct Unwritable {
  const char* name;
  bool file;
  bool folder;
};

class UnwritableTest : public RunCounterTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableTest, CountsInTheStateFileAndStartsFromIt) {
  const Bytes program = ReadBytes(copy_);
  const fs::path copy = fs::canonical(copy_);
  if (GetParam().file) files_.DenyWriting(copy);
  if (GetParam().folder) files_.DenyWriting(copy.parent_path());
  HeadlessMachine first(CounterSetup());
  EndRun(first);
  const Real48 six = Real48::FromDouble(6.0);
  Bytes expected(Tag().begin(), Tag().end());
  expected.insert(expected.end(), six.bytes.begin(), six.bytes.end());
  EXPECT_EQ(ReadBytes(state_file_), expected);
  EXPECT_EQ(first.RowText(23).substr(44, 5), "    5");

  HeadlessMachine second(CounterSetup());
  EndRun(second);  // loaded with 5 again: the state file knows better
  EXPECT_EQ(CountAt(ReadBytes(state_file_), kRunTagBytes), 7.0);
  EXPECT_EQ(second.RowText(23).substr(44, 5), "    6");
  EXPECT_TRUE(ReadBytes(copy_) == program);
}

INSTANTIATE_TEST_SUITE_P(RunCounter, UnwritableTest,
                         ::testing::Values(Unwritable{"File", true, false},
                                           Unwritable{"Folder", false, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RunCounterTest, APackagedCopyCountsInTheStateFileEvenWhenItsFileIsWritable) {
  struct stat before {};
  ASSERT_EQ(::stat(copy_.c_str(), &before), 0);
  const Bytes program = ReadBytes(copy_);
  for (const double expected : {6.0, 7.0}) {
    HeadlessMachine machine(CounterSetup());
    ProgramRun run(machine);
    run.program().run_counter.record = RecordIn(copy_);
    run.program().run_counter.state_file = state_file_;
    run.program().run_counter.place = RunCountPlace::kStateFile;
    UpdateRunCounter(run.program().Scores());
    EXPECT_EQ(CountAt(ReadBytes(state_file_), kRunTagBytes), expected);
  }
  EXPECT_TRUE(ReadBytes(copy_) == program);
  struct stat after {};
  ASSERT_EQ(::stat(copy_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not even rewritten
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(RunCounterTest, AReadOnlyFolderSendsTheCountToTheStateFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the superuser";
  fs::permissions(dir_.path(), static_cast<fs::perms>(0555));
  HeadlessMachine machine(CounterSetup());
  EndRun(machine);
  fs::permissions(dir_.path(), static_cast<fs::perms>(0755));
  EXPECT_EQ(CountIn(copy_), 5.0);
  EXPECT_EQ(ReadBytes(state_file_).size(), kRunRecordBytes);
}

TEST_F(RunCounterTest, AStateFileWithoutTheTagIsReplaced) {
  fs::create_directories(state_file_.parent_path());
  WriteBytes(state_file_, Bytes(20, 0x55));
  files_.DenyWriting(fs::canonical(copy_));
  HeadlessMachine machine(CounterSetup());
  EndRun(machine);
  EXPECT_EQ(ReadBytes(state_file_).size(), kRunRecordBytes);
  EXPECT_EQ(machine.RowText(23).substr(44, 5), "    5");
  WriteBytes(state_file_, Bytes(13, 0x55));  // shorter than a record: left as it is
  HeadlessMachine again(CounterSetup());
  again.UseFiles(files_);
  ProgramRun run(again);
  run.program().run_counter.record = RecordIn(copy_);
  run.program().run_counter.state_file = state_file_;
  UpdateRunCounter(run.program().Scores());
  EXPECT_EQ(run.program().run_counter.unkept,
            "the run count cannot be kept in " + state_file_.string() +
                ": it is shorter than a run record. Remove it, and the count starts again; this "
                "run was not counted.");
  EXPECT_EQ(ReadBytes(state_file_), Bytes(13, 0x55));
}

TEST_F(RunCounterTest, AFolderInThePlaceOfTheProgramIsARunTimeError) {
  fs::remove(copy_);
  fs::create_directory(copy_);
  HeadlessMachine machine(CounterSetup());
  ProgramRun run(machine);
  try {
    UpdateRunCounter(run.program().Scores());
    FAIL() << "the update went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), EISDIR);
    EXPECT_EQ(error.place(), "UpdateRunCounter");
  }
}

TEST(RunCounterMissingProgramTest, CountsInMemoryOnly) {
  HeadlessMachine machine;  // its program file does not exist
  ProgramRun run(machine);
  run.program().run_counter.record.RunCounter = Real48::FromDouble(3);
  run.program().run_counter.state_file = "/nonexistent/state";
  UpdateRunCounter(run.program().Scores());
  EXPECT_EQ(run.program().run_counter.record.RunCounter.ToDouble(), 4.0);
}

struct FarewellCase {
  double stored;  // the count after this run's update
  const char* shown;
};

TEST(FarewellLinesTest, ShowTheCountBeforeThisRunIn5Columns) {
  const FarewellCase cases[] = {{1, "    0"},         {23, "   22"},  {100000, "99999"},
                                {1000001, "1000000"}, {3.5, "    3"}, {0, "   -1"}};
  for (const FarewellCase& c : cases) {
    HeadlessMachine machine;
    ProgramRun run(machine);
    Program& program = run.program();
    program.run_counter.record.RunCounter = Real48::FromDouble(c.stored);
    program.PlayerName = "ZED       ";
    program.PlayerNameLength = 0;  // the name field was left with Esc
    program.console.GotoXY(1, 23);
    WriteFarewellLines(program.Scores());
    EXPECT_EQ(machine.RowText(23).substr(0, 44 + std::string(c.shown).size() + 8),
              std::string(" O.K.  To date this copy of MOLVEK was used ") + c.shown + "  times.")
        << c.stored;
    EXPECT_EQ(machine.RowText(24).substr(0, 36), " So long, .  Take it easy,  ...  dlr");
  }
}

TEST(StateFileTest, FollowsXdgStateHomeOrHome) {
  TestFileSystem files;
  files.SetEnvironment("HOME", "/home/zed");
  files.SetEnvironment("XDG_STATE_HOME", "/var/state");
  EXPECT_EQ(DefaultRunCounterStateFile(files), fs::path("/var/state/molvek/run-counter"));
  files.SetEnvironment("XDG_STATE_HOME", "relative");  // not absolute: ignored
  EXPECT_EQ(DefaultRunCounterStateFile(files),
            fs::path("/home/zed/.local/state/molvek/run-counter"));
  files.SetEnvironment("XDG_STATE_HOME", std::nullopt);
  EXPECT_EQ(DefaultRunCounterStateFile(files),
            fs::path("/home/zed/.local/state/molvek/run-counter"));
}

}  // namespace
}  // namespace molvek
