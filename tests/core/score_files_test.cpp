// The score files on disk: their creation, their exact bytes, the load and the save in place,
// the ends of the run when a file is short, not a file, read-only or has gone, and two runs
// that share a folder.
#include "program/scores/score_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "machine/dos_file.h"
#include "machine/program_end.h"
#include "program/run/run.h"
#include "program/scores/save_journal.h"
#include "program/scores/scoring.h"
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

const Bytes kEmptyRecord = {0x0A, '.', '.', '.', '.', '.', '.', '.', '.', '.', '.', 0x00, 0x00};

Bytes Record(std::string_view name, uint16_t score) {
  const auto bytes = ScoreRecord::ForPlayer(name, score).Encode();
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Times(const Bytes& record, int count) {
  Bytes all;
  for (int i = 0; i < count; ++i) all.insert(all.end(), record.begin(), record.end());
  return all;
}

// The run plays on a file system of the test's (files_): the system's own, unless a case
// puts a fault in it.
class ScoreFilesTest : public ::testing::Test {
 protected:
  ScoreFilesTest() : machine_(FolderSetup()), run_(machine_) {
    machine_.UseFiles(files_);
    program().PlayerName = "BOB       ";
    program().PlayerNameLength = 3;
  }

  HeadlessSetup FolderSetup() const {
    HeadlessSetup setup;
    setup.current_directory = dir_.path();
    return setup;
  }
  Program& program() { return run_.program(); }
  fs::path LogPath() const { return dir_.path() / "molvek.log"; }
  fs::path TopPath() const { return dir_.path() / "molvek.top"; }

  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // A won game of this run, scored from the clock as the game ends it.
  void Score(std::string_view clock_text) {
    program().clock.ClockText = clock_text;
    program().game.FreeCells = 100;
    ScoreGame(program().Scores(), program().clock.ClockText, program().game.FreeCells);
  }

  testing::TempDir dir_;
  TestFileSystem files_;
  HeadlessMachine machine_;
  ProgramRun run_;
};

TEST_F(ScoreFilesTest, MissingFilesAreCreatedWithEmptyRecords) {
  const mode_t umask = ::umask(022);
  LoadScores(program().Scores());
  ::umask(umask);
  EXPECT_EQ(ReadBytes(LogPath()), Times(kEmptyRecord, 25));
  EXPECT_EQ(ReadBytes(TopPath()), Times(kEmptyRecord, 3));
  // Made beside them and renamed into place: the two files and nothing else, with the
  // permissions an ordinary create gives.
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"molvek.log", "molvek.top"}));
  EXPECT_EQ(fs::status(LogPath()).permissions(), static_cast<fs::perms>(0644));
  // Memory holds the same, apart from the new player placed at the top of the log.
  for (const ScoreRecord& record : program().scores.TopScores) EXPECT_EQ(record, ScoreRecord{});
  EXPECT_EQ(program().scores.PlayerLog[0], ScoreRecord::ForPlayer("BOB       ", 0));
  EXPECT_EQ(program().scores.PlayerLog[24], ScoreRecord{});
}

TEST_F(ScoreFilesTest, ScoresAreStoredLowByteFirst) {
  LoadScores(program().Scores());
  program().CurrentScore = 258;
  SaveScores(program().Scores());
  const Bytes log = ReadBytes(LogPath());
  ASSERT_EQ(log.size(), 325u);
  EXPECT_EQ(
      Bytes(log.begin(), log.begin() + 13),
      Concat({{0x0A}, Bytes{'B', 'O', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {0x02, 0x01}}));
  // The next run finds the player with that score.
  HeadlessMachine next_machine(FolderSetup());
  ProgramRun next(next_machine);
  next.program().PlayerName = "BOB       ";
  LoadScores(next.program().Scores());
  EXPECT_EQ(next.program().PreviousScore, 258);
  EXPECT_EQ(next.program().scores.PlayerSlot, 1);
}

TEST_F(ScoreFilesTest, LongerFilesAreReadAndSavedInPlaceKeepingTheirTail) {
  Bytes tail(75);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(0xA0 + i);
  const Bytes log =
      Concat({Record("ANN       ", 40), Times(kEmptyRecord, 23), Record("BOB       ", 7), tail});
  ASSERT_EQ(log.size(), 400u);
  const Bytes top = Concat({Record("ANN       ", 900), Record("CY        ", 800),
                            Record("ANN       ", 700), Bytes{1, 2, 3}});
  WriteBytes(LogPath(), log);
  WriteBytes(TopPath(), top);

  LoadScores(program().Scores());
  EXPECT_EQ(ReadBytes(LogPath()), log);  // loading changes no file
  EXPECT_EQ(program().scores.PlayerSlot, 25);
  EXPECT_EQ(program().PreviousScore, 7);
  EXPECT_EQ(program().scores.TopScores[1], ScoreRecord::ForPlayer("CY        ", 800));

  Score("00:00:10");  // 1000: third of the best
  SaveScores(program().Scores());
  const Bytes saved_log = ReadBytes(LogPath());
  EXPECT_EQ(saved_log, Concat({Record("ANN       ", 40), Times(kEmptyRecord, 23),
                               Record("BOB       ", 1000), tail}));
  EXPECT_EQ(ReadBytes(TopPath()), Concat({Record("BOB       ", 1000), Record("ANN       ", 900),
                                          Record("CY        ", 800), Bytes{1, 2, 3}}));
}

struct ShortFile {
  const char* name;
  std::optional<size_t> log_bytes;  // none: there is no such file
  std::optional<size_t> top_bytes;
  std::string (*detail)(const fs::path& folder);
};

class ShortFileTest : public ScoreFilesTest, public ::testing::WithParamInterface<ShortFile> {};

// The run ends before anything is made: a missing best-scores file is not created beside a
// log that cannot be used.
TEST_P(ShortFileTest, EndsTheLoadWithRunTimeError100) {
  if (GetParam().log_bytes) WriteBytes(LogPath(), Bytes(*GetParam().log_bytes, '.'));
  if (GetParam().top_bytes) WriteBytes(TopPath(), Bytes(*GetParam().top_bytes, '.'));
  const std::set<std::string> entries = FolderEntries();
  try {
    LoadScores(program().Scores());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 100);
    EXPECT_STREQ(error.what(), "Runtime error 100 at LoadScores.");
    // For a person: the file by its full path, what is wrong, what to do.
    EXPECT_EQ(error.detail(), GetParam().detail(dir_.path()));
  }
  if (GetParam().log_bytes) {
    EXPECT_EQ(fs::file_size(LogPath()), *GetParam().log_bytes);
  }
  if (GetParam().top_bytes) {
    EXPECT_EQ(fs::file_size(TopPath()), *GetParam().top_bytes);
  }
  EXPECT_EQ(FolderEntries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFiles, ShortFileTest,
    ::testing::Values(ShortFile{"Log0", 0, 39,
                                [](const fs::path& folder) {
                                  return (folder / "molvek.log").string() +
                                         " is 0 bytes long; a player log has 325. Move "
                                         "it away and a new one is made.";
                                }},
                      ShortFile{"Top38", 325, 38,
                                [](const fs::path& folder) {
                                  return (folder / "molvek.top").string() +
                                         " is 38 bytes long; a best-scores file has 39. "
                                         "Move it away and a new one is made.";
                                }},
                      ShortFile{"Log1WithoutTop", 1, std::nullopt,
                                [](const fs::path& folder) {
                                  return (folder / "molvek.log").string() +
                                         " is 1 byte long; a player log has 325. Move "
                                         "it away and a new one is made.";
                                }},
                      ShortFile{"Top1WithoutLog", std::nullopt, 1,
                                [](const fs::path& folder) {
                                  return (folder / "molvek.top").string() +
                                         " is 1 byte long; a best-scores file has 39. "
                                         "Move it away and a new one is made.";
                                }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct GoneFile {
  const char* name;
  bool log_gone;
  bool top_gone;
};

class GoneFileTest : public ScoreFilesTest, public ::testing::WithParamInterface<GoneFile> {};

TEST_P(GoneFileTest, EndsTheRunThroughFatalExitWithoutCreatingIt) {
  const std::string message = " System Failure:  Missing Log File.  Terminating program ... ";
  const GoneFile& gone = GetParam();
  {
    // Stopped at the wait for a key to read the message.
    LoadScores(program().Scores());
    program().CurrentScore = 77;
    if (gone.log_gone) fs::remove(LogPath());
    if (gone.top_gone) fs::remove(TopPath());
    EXPECT_THROW(SaveScores(program().Scores()), ScriptEnded);
    EXPECT_EQ(machine_.RowText(25).substr(0, message.size()), message);
    EXPECT_EQ(machine_.RowText(25).substr(75, 4), "*** ");
  }
  fs::remove(LogPath());
  fs::remove(TopPath());

  HeadlessMachine machine(FolderSetup());
  ProgramRun run(machine);
  run.program().PlayerName = "BOB       ";
  LoadScores(run.program().Scores());
  run.program().CurrentScore = 77;
  if (gone.log_gone) fs::remove(LogPath());
  if (gone.top_gone) fs::remove(TopPath());
  machine.Key(KeyForChar('x'));
  try {
    SaveScores(run.program().Scores());
    FAIL() << "the save returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
    const fs::path gone_path = gone.log_gone ? LogPath() : TopPath();
    EXPECT_EQ(end.detail,
              gone_path.string() + " is missing: " +
                  (gone.log_gone ? "the scores of this run were not saved"
                                 : "the best scores of this run were not saved (the player log "
                                   "was)") +
                  ". A new one is made at the next start.");
  }
  EXPECT_EQ(fs::exists(LogPath()), !gone.log_gone);
  EXPECT_EQ(fs::exists(TopPath()), !gone.top_gone);
  if (!gone.log_gone) {
    // The log was written before the best scores were found missing.
    EXPECT_EQ(ReadBytes(LogPath()), Concat({Record("BOB       ", 77), Times(kEmptyRecord, 24)}));
  }
  if (!gone.top_gone) {
    EXPECT_EQ(ReadBytes(TopPath()), Times(kEmptyRecord, 3));
  }
  EXPECT_EQ(machine.RowText(1), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(ScoreFiles, GoneFileTest,
                         ::testing::Values(GoneFile{"Log", true, false},
                                           GoneFile{"Top", false, true},
                                           GoneFile{"Both", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScoreFilesTest, SaveWithoutALoadLeavesTheFilesAlone) {
  const Bytes log = Concat({Record("ANN       ", 40), Times(kEmptyRecord, 24)});
  WriteBytes(LogPath(), log);
  WriteBytes(TopPath(), Times(kEmptyRecord, 3));
  SaveScores(program().Scores());
  EXPECT_EQ(ReadBytes(LogPath()), log);
}

struct NotAFile {
  const char* name;
  void (*make)(const fs::path& path);
  int code;
  const char* what;
  std::optional<SystemFeature> needs;  // what the system must have to make it
};

class NotAFileTest : public ScoreFilesTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotAFileTest, IsRefusedAtOnceAndLeftAsItIs) {
  if (GetParam().needs && !SystemHas(*GetParam().needs)) GTEST_SKIP() << "the system has none";
  GetParam().make(LogPath());
  const fs::file_status before = fs::symlink_status(LogPath());
  ::alarm(20);  // a load that blocks on the thing fails the test instead of hanging it
  try {
    LoadScores(program().Scores());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_EQ(error.detail(), LogPath().string() + " is " + GetParam().what +
                                  ", not a file. Move it away and a new one is made.");
  }
  ::alarm(0);
  EXPECT_EQ(fs::symlink_status(LogPath()).type(), before.type());
  EXPECT_FALSE(fs::exists(TopPath()));
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFiles, NotAFileTest,
    ::testing::Values(
        NotAFile{"Folder", [](const fs::path& path) { fs::create_directory(path); }, EISDIR,
                 "a folder", std::nullopt},
        NotAFile{"NamedPipe",
                 [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, EINVAL,
                 "a named pipe", SystemFeature::kNamedPipes},
        NotAFile{"Device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
                 EINVAL, "a device", SystemFeature::kDevices}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A file that may not be written, for root too: the load stops before the games, so that
// nothing is played for a score that could not be kept, and the file stays as it is. (Error
// 13 is the system's EACCES, which the browser's system numbers otherwise.)
TEST_F(ScoreFilesTest, AReadOnlyFileIsError13AndStaysAsItIs) {
  const Bytes log = Concat({Record("ANN       ", 40), Times(kEmptyRecord, 24), Bytes(75, 0x5A)});
  WriteBytes(LogPath(), log);
  fs::permissions(LogPath(), static_cast<fs::perms>(0444));
  try {
    LoadScores(program().Scores());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.what(), "Runtime error " + std::to_string(EACCES) + " at LoadScores.");
    EXPECT_EQ(error.detail(), LogPath().string() +
                                  " is read-only. Make it writable (chmod u+w), or move it away "
                                  "and a new one is made.");
  }
  EXPECT_EQ(ReadBytes(LogPath()), log);
  EXPECT_EQ(fs::status(LogPath()).permissions(), static_cast<fs::perms>(0444));
  EXPECT_FALSE(fs::exists(TopPath()));
}

TEST_F(ScoreFilesTest, ACreateThatRunsOutOfRoomLeavesNoFile) {
  files_.RoomFor(100);  // the log's 325 bytes stop half-way
  try {
    LoadScores(program().Scores());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    EXPECT_STREQ(error.what(), "Runtime error 101 at LoadScores.");
    EXPECT_EQ(error.detail(), LogPath().string() +
                                  " cannot be created: the disk is full. Nothing was left "
                                  "behind; make room and start again.");
  }
  EXPECT_TRUE(FolderEntries().empty());
  // With room again, the next run starts as a first one.
  HeadlessMachine machine(FolderSetup());
  ProgramRun run(machine);
  run.program().PlayerName = "BOB       ";
  LoadScores(run.program().Scores());
  EXPECT_EQ(ReadBytes(LogPath()), Times(kEmptyRecord, 25));
}

// What the file system lacks or fails at, put before the first load: the run makes do
// without (a name taken by a rename, no locks, no journal), or the save ends with the
// system's error; either way each file holds the old records or the new ones, and the next
// load leaves nothing else in the folder.
struct FileSystemFault {
  const char* name;
  void (*put)(TestFileSystem& files, const fs::path& folder);
  int code;  // the save's run-time error; 0: it goes through
};

void PrintTo(const FileSystemFault& c, std::ostream* out) { *out << c.name; }

class FileSystemFaultTest : public ScoreFilesTest,
                            public ::testing::WithParamInterface<FileSystemFault> {};

TEST_P(FileSystemFaultTest, LeavesEachFileOldOrNew) {
  GetParam().put(files_, dir_.path());
  LoadScores(program().Scores());
  const Bytes old_log = ReadBytes(LogPath());
  EXPECT_EQ(old_log, Times(kEmptyRecord, 25));
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"molvek.log", "molvek.top"}));
  Score("00:00:40");  // 250
  const Bytes new_log = Concat({Record("BOB       ", 250), Times(kEmptyRecord, 24)});
  try {
    SaveScores(program().Scores());
    EXPECT_EQ(GetParam().code, 0) << "the save went through";
    EXPECT_EQ(ReadBytes(LogPath()), new_log);
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"molvek.log", "molvek.top"}));
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_EQ(error.place(), "SaveScores");
  }

  HeadlessMachine next_machine(FolderSetup());
  ProgramRun next(next_machine);
  next.program().PlayerName = "ANN       ";
  LoadScores(next.program().Scores());
  const Bytes log = ReadBytes(LogPath());
  EXPECT_TRUE(log == old_log || log == new_log);
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"molvek.log", "molvek.top"}));
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFiles, FileSystemFaultTest,
    ::testing::Values(
        // Links: a new file takes its name by a rename.
        FileSystemFault{"NoLinks",
                        [](TestFileSystem& files, const fs::path&) {
                          files.Fail(TestFileSystem::Call::kLink, EPERM, {}, 1,
                                     TestFileSystem::Times::kFromThenOn);
                        },
                        0},
        // Locks: every file stays unlocked.
        FileSystemFault{"NoLocks",
                        [](TestFileSystem& files, const fs::path&) {
                          files.Fail(TestFileSystem::Call::kLock, ENOLCK, {}, 1,
                                     TestFileSystem::Times::kFromThenOn);
                        },
                        0},
        // A journal: the one write, which a kill does not cut.
        FileSystemFault{"NoRoomForTheJournal",
                        [](TestFileSystem& files, const fs::path& folder) {
                          files.Fail(TestFileSystem::Call::kOpen, ENOSPC,
                                     folder / ".molvek.log.save");
                        },
                        0},
        // The log's own flush: the save cannot say its records reached the disk.
        FileSystemFault{"TheLogsFlushFails",
                        [](TestFileSystem& files, const fs::path& folder) {
                          files.Fail(TestFileSystem::Call::kFlush, EIO, folder / "molvek.log");
                        },
                        EIO}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Two runs in one folder, each loading before the other saves: both players and all their
// games are kept, in the order the saves came.
TEST_F(ScoreFilesTest, TwoRunsInOneFolderBothCount) {
  WriteBytes(LogPath(), Concat({Record("CY        ", 7), Times(kEmptyRecord, 24)}));
  WriteBytes(TopPath(), Concat({Record("CY        ", 150), Times(kEmptyRecord, 2)}));
  HeadlessMachine other_machine(FolderSetup());
  ProgramRun other(other_machine);
  Program& ann = other.program();
  ann.PlayerName = "ANN       ";
  LoadScores(program().Scores());
  LoadScores(ann.Scores());

  ann.clock.ClockText = "00:00:50";  // 200
  ann.game.FreeCells = 100;
  ScoreGame(ann.Scores(), ann.clock.ClockText, ann.game.FreeCells);
  Score("00:00:30");  // 333
  Score("00:01:40");  // 100
  SaveScores(ann.Scores());
  SaveScores(program().Scores());

  const Bytes log = ReadBytes(LogPath());
  EXPECT_EQ(log, Concat({Record("BOB       ", 100), Record("ANN       ", 200),
                         Record("CY        ", 7), Times(kEmptyRecord, 22)}));
  EXPECT_EQ(ReadBytes(TopPath()), Concat({Record("BOB       ", 333), Record("ANN       ", 200),
                                          Record("CY        ", 150)}));
  // The last run to save holds what the files hold, for its closing screens.
  EXPECT_EQ(program().scores.PlayerLog[1], ScoreRecord::ForPlayer("ANN       ", 200));
  EXPECT_EQ(program().scores.PlayerSlot, 1);
  EXPECT_EQ(program().scores.TopScores[1], ScoreRecord::ForPlayer("ANN       ", 200));
}

// A save that finds the files locked by another run waits for it through the machine: the
// game clock goes on meanwhile, and the save then keeps what the other run wrote.
TEST_F(ScoreFilesTest, TheSaveWaitsForAnotherRunsLockWithTheClockGoingOn) {
  LoadScores(program().Scores());
  Score("00:00:40");  // 250
  program().game_clock.StartGameClock();
  files_.HoldLock(LogPath());
  const int64_t ticks_before = machine_.TicksRun();
  machine_.Do(
      [&] {
        EXPECT_EQ(program().clock.ClockText, "00:00:02");  // the clock went on meanwhile
        const auto record = ScoreRecord::ForPlayer("ANN       ", 90).Encode();
        const int fd = ::open(LogPath().c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::pwrite(fd, record.data(), record.size(), 0), 13);
        ::close(fd);
        files_.LetGo(LogPath());
      },
      2000);
  SaveScores(program().Scores());
  EXPECT_TRUE(machine_.ScriptDone());
  EXPECT_GE(machine_.TicksRun() - ticks_before, 36);
  EXPECT_EQ(program().clock.ClockText, "00:00:02");
  EXPECT_EQ(ReadBytes(LogPath()),
            Concat({Record("BOB       ", 250), Record("ANN       ", 90), Times(kEmptyRecord, 23)}));
}

// A lock that is never given back ends the save after 10 seconds with error 11 (the
// system's EWOULDBLOCK), the clock going on all that while; the files stay as they were.
TEST_F(ScoreFilesTest, ALockHeldForeverEndsTheSaveAfterTenSecondsWithError11) {
  LoadScores(program().Scores());
  Score("00:00:40");
  const Bytes log_before = ReadBytes(LogPath());
  program().game_clock.StartGameClock();
  files_.HoldLock(LogPath());
  try {
    SaveScores(program().Scores());
    FAIL() << "the save went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.what(), "Runtime error " + std::to_string(EWOULDBLOCK) + " at SaveScores.");
    EXPECT_EQ(error.detail(), LogPath().string() +
                                  " is still locked by another run of the game after 10 seconds"
                                  ": the scores of this run were not saved. Another run of the "
                                  "game kept it locked.");
  }
  EXPECT_EQ(program().clock.ClockText, "00:00:10");
  EXPECT_EQ(ReadBytes(LogPath()), log_before);
}

// A wait for another run's lock: what came before it, what comes 2 seconds into it, and how
// it ends.
enum class BeforeWait { kNothing, kSignal };
enum class DuringWait { kLetGo, kSignal, kBreak, kWindowClosed };
enum class WaitEnd { kSaved, kEnded, kBroken };

struct LockWait {
  const char* name;
  bool load;  // the load's wait; otherwise the save's
  BeforeWait before;
  DuringWait during;
  WaitEnd outcome;
};

void PrintTo(const LockWait& c, std::ostream* out) { *out << c.name; }

class LockWaitTest : public ScoreFilesTest, public ::testing::WithParamInterface<LockWait> {};

// A signal (SIGTERM, SIGHUP) or a break during the wait ends it at once, without touching the
// files or the other run's lock, and says why the scores were not saved. A save that a signal
// asked for (the display closed by it) still waits for a lock held a moment; a second
// signal ends that wait too. A window the player closes during the wait does not end it.
TEST_P(LockWaitTest, EndsAtOnceOnASignalOrABreak) {
  const LockWait& c = GetParam();
  if (c.load) {
    WriteBytes(LogPath(), Concat({Record("ANN       ", 40), Times(kEmptyRecord, 24)}));
    WriteBytes(TopPath(), Concat({Record("ANN       ", 40), Times(kEmptyRecord, 2)}));
  } else {
    LoadScores(program().Scores());
    Score("00:00:40");  // 250
  }
  const Bytes log_before = ReadBytes(LogPath());
  const Bytes top_before = ReadBytes(TopPath());
  if (c.before == BeforeWait::kSignal) {
    machine_.EndRequest();
    machine_.Delay(10);
    ASSERT_TRUE(machine_.DisplayClosed());
  }
  files_.HoldLock(LogPath());
  switch (c.during) {
    case DuringWait::kLetGo:
      machine_.Do([&] { files_.LetGo(LogPath()); }, 2000);
      break;
    case DuringWait::kSignal:
      machine_.EndRequest(2000);
      break;
    case DuringWait::kBreak:
      machine_.Break(2000);
      break;
    case DuringWait::kWindowClosed:
      machine_.CloseDisplay(1000);
      machine_.Do([&] { files_.LetGo(LogPath()); }, 1000);
      break;
  }
  std::optional<LockWaitEnded> ended;
  try {
    if (c.load) {
      LoadScores(program().Scores());
    } else {
      SaveScores(program().Scores());
    }
  } catch (const LockWaitEnded& end) {
    ended = end;
  }
  if (c.outcome == WaitEnd::kSaved) {
    ASSERT_FALSE(ended.has_value()) << ended->detail;
    EXPECT_TRUE(machine_.ScriptDone());
    EXPECT_EQ(ReadBytes(LogPath()), Concat({Record("BOB       ", 250), Times(kEmptyRecord, 24)}));
    return;
  }
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->by_break, c.outcome == WaitEnd::kBroken);
  EXPECT_EQ(ended->detail, LogPath().string() +
                               " is locked by another run of the game, and the game was ended "
                               "while it waited: the scores of this run were not saved.");
  EXPECT_EQ(machine_.Now_ns(), 2'000'000'000);  // not the lock's ten seconds
  EXPECT_FALSE(files_.Locked(LogPath()));       // nothing of it was ever had
  EXPECT_EQ(ReadBytes(LogPath()), log_before);
  EXPECT_EQ(ReadBytes(TopPath()), top_before);
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"molvek.log", "molvek.top"}));
  EXPECT_EQ(program().scores.loaded, !c.load);
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFiles, LockWaitTest,
    ::testing::Values(
        LockWait{"SaveSignal", false, BeforeWait::kNothing, DuringWait::kSignal, WaitEnd::kEnded},
        LockWait{"SaveBreak", false, BeforeWait::kNothing, DuringWait::kBreak, WaitEnd::kBroken},
        LockWait{"LoadSignal", true, BeforeWait::kNothing, DuringWait::kSignal, WaitEnd::kEnded},
        LockWait{"LoadBreak", true, BeforeWait::kNothing, DuringWait::kBreak, WaitEnd::kBroken},
        LockWait{"SaveAfterASignal", false, BeforeWait::kSignal, DuringWait::kLetGo,
                 WaitEnd::kSaved},
        LockWait{"SaveAfterASignalSignalledAgain", false, BeforeWait::kSignal, DuringWait::kSignal,
                 WaitEnd::kEnded},
        LockWait{"SaveWindowClosed", false, BeforeWait::kNothing, DuringWait::kWindowClosed,
                 WaitEnd::kSaved}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Two folders share one best-scores file through a link: the save locks that file itself,
// so it waits while another run holds it by its other name, and keeps what that run wrote.
class SharedTopTest : public ScoreFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SharedTopTest, TheSaveWaitsForTheOtherFoldersRun) {
  const bool hard_link = GetParam();
  if (hard_link && !SystemHas(SystemFeature::kHardLinks)) GTEST_SKIP() << "no hard links here";
  LoadScores(program().Scores());
  const fs::path other = dir_.path() / "other";
  fs::create_directory(other);
  if (hard_link) {
    fs::create_hard_link(TopPath(), other / "molvek.top");
  } else {
    fs::create_symlink(TopPath(), other / "molvek.top");
  }
  Score("00:00:40");  // 250
  files_.HoldLock(other / "molvek.top");
  machine_.Do(
      [&] {
        // The other folder's run saves its win, then lets go.
        WriteBytes(other / "molvek.top",
                   Concat({Record("ANN       ", 900), Times(kEmptyRecord, 2)}));
        files_.LetGo(other / "molvek.top");
      },
      2000);
  SaveScores(program().Scores());
  EXPECT_TRUE(machine_.ScriptDone());
  EXPECT_EQ(ReadBytes(TopPath()),
            Concat({Record("ANN       ", 900), Record("BOB       ", 250), kEmptyRecord}));
}

INSTANTIATE_TEST_SUITE_P(ScoreFiles, SharedTopTest, ::testing::Bool(), [](const auto& param_info) {
  return param_info.param ? "HardLink" : "SymbolicLink";
});

// One file under two names (a hard link where the system has them, else a symbolic one) is
// locked once: a second lock of it would wait for the first.
TEST_F(ScoreFilesTest, AFileReachedByTwoNamesIsLockedOnce) {
  WriteBytes(LogPath(), Times(kEmptyRecord, 25));
  if (SystemHas(SystemFeature::kHardLinks)) {
    fs::create_hard_link(LogPath(), TopPath());
  } else {
    fs::create_symlink(LogPath(), TopPath());
  }
  DosFile log(files_, LogPath(), "Test");
  DosFile top(files_, TopPath(), "Test");
  int pauses = 0;
  const PauseFor count_pauses = [&](int) {
    ++pauses;
    return true;
  };
  const std::array<DosFile*, 2> both = {&log, &top};
  LockTogether(LockKind::kExclusive, both, count_pauses);
  EXPECT_EQ(pauses, 0);
  EXPECT_TRUE(files_.Locked(LogPath()));
}

// What a save stopped half-way left, and what the next load makes of it.
struct HalfDoneSave {
  const char* name;
  // The log's records on disk (0: as before, 1: as meant, 2: the first half new), and
  // the journal beside it (empty: none).
  int on_disk;
  enum { kNone, kWhole, kCutShort, kSavedOverSince } journal;
  int expected;  // the records after the load: 0 as before, 1 as meant, 3 saved over since
};

class HalfDoneSaveTest : public ScoreFilesTest,
                         public ::testing::WithParamInterface<HalfDoneSave> {};

TEST_P(HalfDoneSaveTest, TheNextLoadFinishesOrDropsIt) {
  const HalfDoneSave& c = GetParam();
  const Bytes tail = {0xEE, 0xEF};
  const Bytes before = Concat({Record("ANN       ", 40), Times(kEmptyRecord, 24)});
  const Bytes after =
      Concat({Record("BOB       ", 7), Record("ANN       ", 40), Times(kEmptyRecord, 23)});
  const Bytes other =
      Concat({Record("CY        ", 9), Record("ANN       ", 40), Times(kEmptyRecord, 23)});
  Bytes torn = after;
  std::copy(before.begin() + 160, before.end(), torn.begin() + 160);
  const Bytes* disk[] = {&before, &after, &torn, &other};
  const Bytes& records = c.journal == HalfDoneSave::kSavedOverSince ? other : *disk[c.on_disk];
  WriteBytes(LogPath(), Concat({records, tail}));
  WriteBytes(TopPath(), Times(kEmptyRecord, 3));
  const fs::path journal = dir_.path() / ".molvek.log.save";
  Bytes journal_bytes = EncodeSaveJournal(before, after);
  if (c.journal == HalfDoneSave::kCutShort) journal_bytes.resize(journal_bytes.size() - 1);
  if (c.journal != HalfDoneSave::kNone) WriteBytes(journal, journal_bytes);
  // A new file another run never gave its name, and names that only look alike.
  WriteBytes(dir_.path() / ".molvek.top.Ab12Cd", Bytes(39, 0));
  WriteBytes(dir_.path() / ".molvek.log.keep", Bytes(3, 0));
  struct stat info_before {};
  ASSERT_EQ(::stat(LogPath().c_str(), &info_before), 0);

  LoadScores(program().Scores());
  const Bytes* result[] = {&before, &after, nullptr, &other};
  EXPECT_EQ(ReadBytes(LogPath()), Concat({*result[c.expected], tail}));
  EXPECT_EQ(FolderEntries(),
            (std::set<std::string>{"molvek.log", "molvek.top", ".molvek.log.keep"}));
  struct stat info_after {};
  ASSERT_EQ(::stat(LogPath().c_str(), &info_after), 0);
  EXPECT_EQ(info_after.st_ino, info_before.st_ino);
  EXPECT_EQ(program().scores.PlayerLog[0],
            ScoreRecord::ForPlayer("BOB       ", c.expected == 1 ? 7 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    ScoreFiles, HalfDoneSaveTest,
    ::testing::Values(HalfDoneSave{"NoJournal", 0, HalfDoneSave::kNone, 0},
                      HalfDoneSave{"StoppedBeforeTheWrite", 0, HalfDoneSave::kWhole, 1},
                      HalfDoneSave{"WriteCut", 2, HalfDoneSave::kWhole, 1},
                      HalfDoneSave{"StoppedAfterTheWrite", 1, HalfDoneSave::kWhole, 1},
                      HalfDoneSave{"JournalCutShort", 0, HalfDoneSave::kCutShort, 0},
                      HalfDoneSave{"SavedOverSince", 0, HalfDoneSave::kSavedOverSince, 3}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A save writes each file where it stands: the same file (its links, owner and permissions
// with it) and nothing left beside it. A log reached by a link keeps its journal beside the
// file itself, where every run that shares it looks.
TEST_F(ScoreFilesTest, TheSaveWritesTheFileWhereItStandsEvenThroughALink) {
  const fs::path shared = dir_.path() / "shared";
  fs::create_directory(shared);
  WriteBytes(shared / "scores", Times(kEmptyRecord, 25));
  fs::permissions(shared / "scores", static_cast<fs::perms>(0660));
  fs::create_symlink(shared / "scores", LogPath());
  const bool hard_links = SystemHas(SystemFeature::kHardLinks);
  if (hard_links) fs::create_hard_link(shared / "scores", shared / "other-name");
  struct stat before {};
  ASSERT_EQ(::stat((shared / "scores").c_str(), &before), 0);
  LoadScores(program().Scores());
  program().CurrentScore = 300;
  // A journal of a save whose file has been saved over since is dropped beside the file.
  WriteBytes(shared / ".scores.save",
             EncodeSaveJournal(Concat({Record("X         ", 5), Times(kEmptyRecord, 24)}),
                               Concat({Record("OLD       ", 1), Times(kEmptyRecord, 24)})));
  SaveScores(program().Scores());
  const Bytes saved = Concat({Record("BOB       ", 300), Times(kEmptyRecord, 24)});
  EXPECT_EQ(ReadBytes(shared / "scores"), saved);
  if (hard_links) {
    EXPECT_EQ(ReadBytes(shared / "other-name"), saved);
  }
  struct stat after {};
  ASSERT_EQ(::stat((shared / "scores").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(fs::is_symlink(LogPath()));
  EXPECT_EQ(fs::status(shared / "scores").permissions(), static_cast<fs::perms>(0660));
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"molvek.log", "molvek.top", "shared"}));
  EXPECT_FALSE(fs::exists(shared / ".scores.save"));
}

TEST_F(ScoreFilesTest, ADanglingLinkIsNamedAsALinkToWhatIsMissing) {
  fs::create_symlink(dir_.path() / "gone" / "molvek.log", LogPath());
  try {
    LoadScores(program().Scores());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_EQ(error.detail(), LogPath().string() + " is a link to " +
                                  (dir_.path() / "gone" / "molvek.log").string() +
                                  ", which is missing. Put back the file it names, or remove the "
                                  "link and a new one is made.");
  }
  EXPECT_TRUE(fs::is_symlink(LogPath()));
}

TEST(SaveJournalTest, ReadsOnlyWholeJournals) {
  const Bytes before(39, 'a');
  const Bytes after(39, 'b');
  const Bytes bytes = EncodeSaveJournal(before, after);
  ASSERT_EQ(bytes.size(), 18u + 78u);
  const std::optional<SaveJournal> journal = DecodeSaveJournal(bytes);
  ASSERT_TRUE(journal.has_value());
  EXPECT_EQ(journal->before, before);
  EXPECT_EQ(journal->after, after);
  for (size_t at : {size_t{0}, size_t{8}, size_t{9}, size_t{20}, bytes.size() - 1}) {
    Bytes changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_FALSE(DecodeSaveJournal(changed).has_value()) << at;
  }
  EXPECT_FALSE(DecodeSaveJournal(Bytes(bytes.begin(), bytes.end() - 1)).has_value());
  Bytes longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(DecodeSaveJournal(longer).has_value());
  EXPECT_FALSE(DecodeSaveJournal({}).has_value());
}

TEST(ScoreRecordTest, ALengthAboveTenShowsTenBytesAndMatchesNobody) {
  std::array<uint8_t, 13> bytes = {200, 'B', 'O', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 9, 0};
  const ScoreRecord record = ScoreRecord::Decode(bytes);
  EXPECT_EQ(record.Name(), "BOB       ");
  EXPECT_FALSE(record.HasName("BOB       "));
  EXPECT_EQ(record.Encode(), bytes);  // written back as it was read
  bytes[0] = 3;
  EXPECT_EQ(ScoreRecord::Decode(bytes).Name(), "BOB");
  EXPECT_TRUE(ScoreRecord::Decode(bytes).HasName("BOB"));
  EXPECT_FALSE(ScoreRecord::Decode(bytes).HasName("BOB       "));
}

}  // namespace
}  // namespace molvek
