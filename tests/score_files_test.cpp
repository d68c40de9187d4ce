// The score files on disk: their creation, their exact bytes, the load and the save in place,
// and the ends of the run when a file is short or has gone.
#include "scores/score_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "platform/program_end.h"
#include "run/run.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A missing or unreadable file gives an empty vector, since the iterator over a failed stream
// equals the end iterator `{}` at once. A comparison with expected records then fails without a
// separate existence check.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// `trunc` makes the file exactly as long as `bytes`, and the stream closes on return, so the code
// under test sees the full length.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// One record takes 13 bytes: a length byte of 10, ten name characters and a two-byte score. A log
// of 25 records is therefore 325 bytes and a best-scores file of 3 is 39.
const Bytes kEmptyRecord = {0x0A, '.', '.', '.', '.', '.', '.', '.', '.', '.', '.', 0x00, 0x00};

// Builds expected bytes through `Encode` itself, so it can't reveal a wrong byte layout.
// ScoresAreStoredLowByteFirst spells the bytes out for that.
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

class ScoreFilesTest : public ::testing::Test {
 protected:
  // The padding counts: a stored name matches only with the same length, so "BOB" and "BOB" filled
  // to ten characters are different players.
  ScoreFilesTest() : machine_(FolderSetup()), run_(machine_) {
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

  // Declaration order matters: `FolderSetup()` reads `dir_` while `machine_` is being built, and
  // `run_` is built on `machine_`. Destruction runs in reverse, so the folder outlives both.
  testing::TempDir dir_;
  HeadlessMachine machine_;
  ProgramRun run_;
};

TEST_F(ScoreFilesTest, MissingFilesAreCreatedWithEmptyRecords) {
  LoadScores(program());
  EXPECT_EQ(ReadBytes(LogPath()), Times(kEmptyRecord, 25));
  EXPECT_EQ(ReadBytes(TopPath()), Times(kEmptyRecord, 3));
  // Memory holds the same, apart from the new player placed at the top of the log.
  for (const ScoreRecord& record : program().scores.TopScores) EXPECT_EQ(record, ScoreRecord{});
  // The load puts the player in memory only. The log just read back still has an empty first
  // record, and the name reaches the disk with the save.
  EXPECT_EQ(program().scores.PlayerLog[0], ScoreRecord::ForPlayer("BOB       ", 0));
  EXPECT_EQ(program().scores.PlayerLog[24], ScoreRecord{});
}

TEST_F(ScoreFilesTest, ScoresAreStoredLowByteFirst) {
  LoadScores(program());
  // 258 is 0x0102, so its two bytes differ and their order shows: 0x02, then 0x01.
  program().CurrentScore = 258;
  SaveScores(program());
  const Bytes log = ReadBytes(LogPath());
  ASSERT_EQ(log.size(), 325u);
  EXPECT_EQ(
      Bytes(log.begin(), log.begin() + 13),
      Concat({{0x0A}, Bytes{'B', 'O', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {0x02, 0x01}}));
  // The next run finds the player with that score.
  HeadlessMachine next_machine(FolderSetup());
  ProgramRun next(next_machine);
  next.program().PlayerName = "BOB       ";
  LoadScores(next.program());
  EXPECT_EQ(next.program().PreviousScore, 258);
  // `PlayerSlot` counts from 1, so slot 1 is `PlayerLog[0]`.
  EXPECT_EQ(next.program().scores.PlayerSlot, 1);
}

TEST_F(ScoreFilesTest, LongerFilesAreReadAndSavedInPlaceKeepingTheirTail) {
  Bytes tail(75);
  // The tail bytes run from 0xA0 to 0xEA without a repeat, so a shifted or partly overwritten tail
  // can't compare equal.
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(0xA0 + i);
  // 1 + 23 + 1 records put the player in the 25th and last one, right against the tail: 325 bytes
  // of records and 75 more.
  const Bytes log =
      Concat({Record("ANN       ", 40), Times(kEmptyRecord, 23), Record("BOB       ", 7), tail});
  ASSERT_EQ(log.size(), 400u);
  const Bytes top = Concat({Record("ANN       ", 900), Record("CY        ", 800),
                            Record("ANN       ", 700), Bytes{1, 2, 3}});
  WriteBytes(LogPath(), log);
  WriteBytes(TopPath(), top);

  LoadScores(program());
  EXPECT_EQ(ReadBytes(LogPath()), log);  // loading changes no file
  EXPECT_EQ(program().scores.PlayerSlot, 25);
  EXPECT_EQ(program().PreviousScore, 7);
  EXPECT_EQ(program().scores.TopScores[1], ScoreRecord::ForPlayer("CY        ", 800));

  program().CurrentScore = 1234;
  // Set by hand, as no game is played here to rank the score.
  program().scores.TopScores[2] = ScoreRecord::ForPlayer("BOB       ", 1234);
  SaveScores(program());
  // Only the score in the last record, at bytes 312 to 324, may differ from the log written above.
  const Bytes saved_log = ReadBytes(LogPath());
  EXPECT_EQ(saved_log, Concat({Record("ANN       ", 40), Times(kEmptyRecord, 23),
                               Record("BOB       ", 1234), tail}));
  EXPECT_EQ(ReadBytes(TopPath()), Concat({Record("ANN       ", 900), Record("CY        ", 800),
                                          Record("BOB       ", 1234), Bytes{1, 2, 3}}));
}

struct ShortFile {
  const char* name;
  size_t log_bytes;
  size_t top_bytes;
};

// Takes the folder and program from the fixture and `GetParam` from the interface. Each parameter
// runs as its own test with a fresh folder.
class ShortFileTest : public ScoreFilesTest, public ::testing::WithParamInterface<ShortFile> {};

TEST_P(ShortFileTest, EndsTheLoadWithRunTimeError100) {
  WriteBytes(LogPath(), Bytes(GetParam().log_bytes, '.'));
  WriteBytes(TopPath(), Bytes(GetParam().top_bytes, '.'));
  try {
    LoadScores(program());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 100);
    // `rfind` with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(std::string(error.what()).rfind("Runtime error 100 ", 0), 0u) << error.what();
  }
  // A short log is neither filled up nor replaced.
  EXPECT_EQ(fs::file_size(LogPath()), GetParam().log_bytes);
}

// Each case shortens one file and keeps the other at full size: 300 bytes hold 23 records and one
// byte of the next, and 38 is one byte less than three records.
INSTANTIATE_TEST_SUITE_P(ScoreFiles, ShortFileTest,
                         ::testing::Values(ShortFile{"Log300", 300, 39},
                                           ShortFile{"Top38", 325, 38}),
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
    LoadScores(program());
    program().CurrentScore = 77;
    // Removed only after the load, because the load would create a missing file anew.
    if (gone.log_gone) fs::remove(LogPath());
    if (gone.top_gone) fs::remove(TopPath());
    // No key is scripted, so the wait for one throws `ScriptEnded` and leaves the message on the
    // screen to be read.
    EXPECT_THROW(SaveScores(program()), ScriptEnded);
    EXPECT_EQ(machine_.RowText(25).substr(0, message.size()), message);
    // `substr` counts from 0, so the marker stands in columns 76 to 79.
    EXPECT_EQ(machine_.RowText(25).substr(75, 4), "*** ");
  }
  // Clears what the first pass left, so the second load starts from new files. `fs::remove` just
  // returns false for a file already gone.
  fs::remove(LogPath());
  fs::remove(TopPath());

  HeadlessMachine machine(FolderSetup());
  ProgramRun run(machine);
  run.program().PlayerName = "BOB       ";
  LoadScores(run.program());
  run.program().CurrentScore = 77;
  if (gone.log_gone) fs::remove(LogPath());
  if (gone.top_gone) fs::remove(TopPath());
  // Queued before the save, this key answers the wait that stopped the first pass, and the run
  // goes on to its end.
  machine.Key(KeyForChar('x'));
  try {
    SaveScores(run.program());
    FAIL() << "the save returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(fs::exists(LogPath()), !gone.log_gone);
  EXPECT_EQ(fs::exists(TopPath()), !gone.top_gone);
  if (!gone.log_gone) {
    // The log was written before the best scores were found missing.
    EXPECT_EQ(ReadBytes(LogPath()), Concat({Record("BOB       ", 77), Times(kEmptyRecord, 24)}));
  }
  if (!gone.top_gone) {
    // With the log gone, the save stops before it changes the best scores.
    EXPECT_EQ(ReadBytes(TopPath()), Times(kEmptyRecord, 3));
  }
  EXPECT_EQ(machine.RowText(1), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(ScoreFiles, GoneFileTest,
                         ::testing::Values(GoneFile{"Log", true, false},
                                           GoneFile{"Top", false, true},
                                           GoneFile{"Both", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The log holds a score that memory doesn't know. Writing the unloaded, empty records would wipe
// it out.
TEST_F(ScoreFilesTest, SaveWithoutALoadLeavesTheFilesAlone) {
  const Bytes log = Concat({Record("ANN       ", 40), Times(kEmptyRecord, 24)});
  WriteBytes(LogPath(), log);
  WriteBytes(TopPath(), Times(kEmptyRecord, 3));
  SaveScores(program());
  EXPECT_EQ(ReadBytes(LogPath()), log);
}

TEST_F(ScoreFilesTest, AFileThatCannotBeCreatedIsARunTimeError) {
  fs::create_directory(LogPath());  // a folder where the log should be
  try {
    LoadScores(program());
    FAIL() << "the load went through";
  } catch (const RunError& error) {
    // The code here is the system's own error number for opening a folder as a file to write,
    // unlike the 100 of a short read.
    EXPECT_EQ(error.code(), EISDIR);
  }
}

// The length byte is kept as read: 200 limits the shown name to ten bytes, yet still counts in the
// match, so even the identical ten characters are refused. With length 3 the same bytes match
// "BOB" and no longer the padded name.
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
