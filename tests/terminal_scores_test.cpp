// The score files end to end: the built program on a pseudo-terminal with a read-only log, on
// a full disk, and twice at once in one folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "scores/run_counter.h"
#include "support/game_script.h"
#include "terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

namespace fs = std::filesystem;
using TerminalScoresTest = TerminalTest;

std::string FileContents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::set<std::string> FolderEntries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The run count a program file holds.
double StoredRunCount(const fs::path& program) {
  const std::string bytes = FileContents(program);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const RunRecord built_in = BuiltInRunRecord();
  const std::optional<size_t> at = FindRunTag({data, bytes.size()}, built_in.RunTag);
  if (!at || bytes.size() - *at < kRunRecordBytes) return -1;
  return RunRecord::FromBytes(
             std::span<const uint8_t, kRunRecordBytes>(data + *at, kRunRecordBytes))
      .RunCounter.ToDouble();
}

PtyOptions InFolder(const fs::path& program, const fs::path& folder) {
  PtyOptions options;
  options.program = program;
  options.directory = folder;
  return options;
}

// From the start to the first game's board with its score panel: play, no sound, the name.
void ToGame(PtyTerminal& terminal, std::string_view name) {
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
  terminal.Send("y");
  ASSERT_TRUE(terminal.WaitForText("Sound ON?")) << terminal.ScreenText();
  terminal.Send("n");
  ASSERT_TRUE(terminal.WaitForText("Enter Name Please")) << terminal.ScreenText();
  terminal.Send(std::string(name) + "\r");
}

void ToGameWithScores(PtyTerminal& terminal, std::string_view name) {
  ToGame(terminal, name);
  ASSERT_TRUE(terminal.WaitForText("Previous")) << terminal.ScreenText();
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(41, 21).ch == U'▫'; }))
      << terminal.ScreenText();
}

void Click(PtyTerminal& terminal, testing::BoardPoint point) {
  ASSERT_TRUE(ClickUntilPlaced(terminal, point.ScreenColumn(), point.ScreenRow()))
      << terminal.ScreenText();
}

// The clicks that beat the computer, each after the computer's answer to the one before.
void WinAGame(PtyTerminal& terminal) {
  const size_t moves = std::size(testing::kPlayerWinsMoves);
  for (size_t i = 0; i < moves; ++i) {
    Click(terminal, testing::kPlayerWinsMoves[i]);
    if (i + 1 == moves) break;  // the winning marker has no answer
    const int computer_markers = static_cast<int>(i) + 2;
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == computer_markers; }))
        << terminal.ScreenText();
  }
  ASSERT_TRUE(terminal.WaitForText("YOU WIN !")) << terminal.ScreenText();
}

// No to another game, a key for the information page, and the program's end.
std::optional<int> LeaveAfterTheGame(PtyTerminal& terminal) {
  EXPECT_TRUE(terminal.WaitForText("Want to play again")) << terminal.ScreenText();
  terminal.Send("n");
  EXPECT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
  terminal.Send("x");
  return terminal.WaitExit();
}

// The line after the terminal was given back, and the line only once.
bool ErrorLineAfterRestore(const PtyTerminal& terminal, const std::string& line) {
  const std::string& output = terminal.Output();
  const size_t at = output.find("molvek: " + line + "\r\n");
  return at != std::string::npos && at > output.rfind(std::string(kMouseAnyOff)) &&
         output.find("molvek: ", at + 1) == std::string::npos;
}

// Root may write a file without write permission bits, and used to empty it: the game ends
// before the first move with error 13 for every user, and the file keeps every byte.
TEST_F(TerminalScoresTest, AReadOnlyLogIsError13AndKeepsItsPlayers) {
  std::string log;  // 30 records: 25 players and 65 bytes after them
  for (int k = 0; k < 30; ++k) {
    log += "\x0APLAYER";
    log += static_cast<char>('A' + k % 26);
    log += "   ";
    log += {'\x10', '\x00'};
  }
  const fs::path log_path = Directory() / "molvek.log";
  std::ofstream(log_path, std::ios::binary) << log;
  fs::permissions(log_path, static_cast<fs::perms>(0444));
  const std::string program_before = FileContents(Directory() / "molvek");

  PtyTerminal& terminal = Start();
  ToGame(terminal, "tester");
  ASSERT_TRUE(terminal.WaitForText("Runtime error 13 at LoadScores.")) << terminal.ScreenText();
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 13);
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(ErrorLineAfterRestore(
      terminal, log_path.string() +
                    " is read-only. Make it writable (chmod u+w), or move it away and a new one "
                    "is made."))
      << terminal.Output();
  EXPECT_EQ(FileContents(log_path), log);
  EXPECT_EQ(fs::status(log_path).permissions(), static_cast<fs::perms>(0444));
  EXPECT_FALSE(fs::exists(Directory() / "molvek.top"));
  EXPECT_EQ(FileContents(Directory() / "molvek"), program_before);  // no run counted
}

// Takes the folder onto a small file system of its own and fills it: the way a full disk
// behaves. Needs the right to mount (root); the mount is seen by this process and its
// children only, and goes with them.
class FullFileSystem {
 public:
  explicit FullFileSystem(const fs::path& folder) : folder_(folder) {
    if (::unshare(CLONE_NEWNS) != 0) return;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    if (::mount("molvek-test", folder.c_str(), "tmpfs", 0, "size=16k") != 0) return;
    mounted_ = true;
    const int filler = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const char block[512] = {};
    while (::write(filler, block, sizeof block) > 0) {
    }
    ::close(filler);
  }
  ~FullFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  void MakeRoom() const { fs::remove(folder_ / "filler"); }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

enum class FullDisk { kFileSystem, kFileSizeLimit };

class TerminalFullDiskTest : public TerminalTest, public ::testing::WithParamInterface<FullDisk> {};

// A log that cannot be written whole is not left behind, half-made, to refuse every later
// run: the run ends with error 101 and names the file; with room again the game starts.
TEST_P(TerminalFullDiskTest, LeavesNoFileAndStartsOnceThereIsRoom) {
  const fs::path folder = Directory() / "play";
  fs::create_directory(folder);
  PtyOptions options = InFolder(Directory() / "molvek", folder);
  std::optional<FullFileSystem> full_file_system;
  if (GetParam() == FullDisk::kFileSystem) {
    full_file_system.emplace(folder);
    if (!full_file_system->Mounted()) GTEST_SKIP() << "no right to mount a file system here";
  } else {
    options.file_size_limit = 100;  // the log's 325 bytes stop after seven records
  }
  const std::set<std::string> before = FolderEntries(folder);
  {
    PtyTerminal terminal(options);
    ToGame(terminal, "tester");
    ASSERT_TRUE(terminal.WaitForText("Runtime error 101 at LoadScores.")) << terminal.ScreenText();
    const std::optional<int> status = terminal.WaitExit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 101);
    EXPECT_TRUE(ErrorLineAfterRestore(
        terminal, (folder / "molvek.log").string() +
                      " cannot be created: the disk is full. Nothing was left behind; make room "
                      "and start again."))
        << terminal.Output();
  }
  EXPECT_EQ(FolderEntries(folder), before);

  if (full_file_system) full_file_system->MakeRoom();
  options.file_size_limit = RLIM_INFINITY;
  PtyTerminal terminal(options);
  ToGameWithScores(terminal, "tester");
  EXPECT_EQ(fs::file_size(folder / "molvek.log"), 325u);
  EXPECT_EQ(fs::file_size(folder / "molvek.top"), 39u);
  terminal.Send("\x1B");
  ASSERT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
  terminal.Send("x");
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(terminal.Output().find("molvek: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(TerminalScores, TerminalFullDiskTest,
                         ::testing::Values(FullDisk::kFileSystem, FullDisk::kFileSizeLimit),
                         [](const auto& param_info) {
                           return param_info.param == FullDisk::kFileSystem ? "FileSystem"
                                                                            : "FileSizeLimit";
                         });

// A state folder that cannot hold the count (XDG_STATE_HOME names a file) costs the run only
// its count: the game is played and saved, the closing screens and farewell are shown, and
// the run ends with exit code 1 and one line saying what to do.
TEST_F(TerminalScoresTest, AnUnusableStateFolderCostsOnlyTheCount) {
  const fs::path program = Directory() / "molvek";
  // A program file with a second name counts in the state file: a rename would not keep the
  // count under both names.
  fs::create_hard_link(program, Directory() / "molvek-again");
  const double count_before = StoredRunCount(program);
  const fs::path not_a_folder = Directory() / "state";
  std::ofstream(not_a_folder) << "x";
  PtyOptions options;
  options.environment = {{"XDG_STATE_HOME", not_a_folder.string()}};
  PtyTerminal& terminal = Start(options);
  ToGameWithScores(terminal, "tester");
  terminal.Send("\x1B");
  ASSERT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
  terminal.Send("x");
  ASSERT_TRUE(terminal.WaitForText("So long, TESTER.")) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("To date this copy of MOLVEK was used"), std::string::npos);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_TRUE(ErrorLineAfterRestore(
      terminal, "the run count cannot be kept in " +
                    (not_a_folder / "molvek" / "run-counter").string() + ": " +
                    not_a_folder.string() +
                    " is a file, not a folder. Set XDG_STATE_HOME to a folder you may write, or "
                    "unset it; this run was not counted."))
      << terminal.Output();
  EXPECT_NE(FileContents(Directory() / "molvek.log").find("TESTER"), std::string::npos);
  EXPECT_EQ(FileContents(not_a_folder), "x");
  EXPECT_EQ(StoredRunCount(program), count_before);
}

// Two players win at the same time in two terminals in one folder: each save keeps the
// other's win, and both runs are counted.
TEST_F(TerminalScoresTest, TwoProgramsInOneFolderKeepBothWinsAndCountTwoRuns) {
  const fs::path program = Directory() / "molvek";
  const double count_before = StoredRunCount(program);
  ASSERT_GE(count_before, 0);
  PtyTerminal ann(InFolder(program, Directory()));
  PtyTerminal bob(InFolder(program, Directory()));
  ToGameWithScores(ann, "ann");
  ToGameWithScores(bob, "bob");  // both have read the files before either saves
  WinAGame(ann);
  WinAGame(bob);
  const std::optional<int> ann_status = LeaveAfterTheGame(ann);
  const std::optional<int> bob_status = LeaveAfterTheGame(bob);
  ASSERT_TRUE(ann_status.has_value() && bob_status.has_value());
  EXPECT_TRUE(WIFEXITED(*ann_status) && WEXITSTATUS(*ann_status) == 0);
  EXPECT_TRUE(WIFEXITED(*bob_status) && WEXITSTATUS(*bob_status) == 0);

  const std::string log = FileContents(Directory() / "molvek.log");
  const std::string top = FileContents(Directory() / "molvek.top");
  ASSERT_EQ(log.size(), 325u);
  ASSERT_EQ(top.size(), 39u);
  for (const char* name : {"BOB       ", "ANN       "}) {
    for (const std::string* file : {&log, &top}) {
      const size_t at = file->find(name);
      ASSERT_NE(at, std::string::npos) << name;
      const auto score =
          static_cast<uint8_t>((*file)[at + 10]) | static_cast<uint8_t>((*file)[at + 11]) << 8;
      EXPECT_GT(score, 0) << name;
    }
  }
  // The last to leave saw both winners on its list of the top players.
  EXPECT_NE(bob.ScreenText().find("ANN"), std::string::npos) << bob.ScreenText();
  EXPECT_EQ(StoredRunCount(program), count_before + 2);
}

}  // namespace
}  // namespace molvek::terminal_test
