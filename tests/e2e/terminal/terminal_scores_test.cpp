// The score files end to end: the built program on a pseudo-terminal with a read-only log, on
// a full disk, twice at once in one folder or in two folders that share a file, and ended by
// a signal while another program holds the files' lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "program/scores/run_counter.h"
#include "support/game_script.h"
#include "support/lock_holder.h"
#include "support/terminal_test_support.h"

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

// Whether process `pid` has the file open (under any of its names).
bool HoldsOpen(pid_t pid, const fs::path& file) {
  std::error_code error;
  const fs::path target = fs::canonical(file, error);
  if (error) return false;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == target) return true;
  }
  return false;
}

// The program waits for the lock of `file`: it has it open, and sleeps.
bool WaitsForLock(PtyTerminal& terminal, const fs::path& file) {
  return terminal.WaitFor(
      [&] { return HoldsOpen(terminal.Pid(), file) && ProcessState(terminal.Pid()) == 'S'; });
}

struct SignalInLockWait {
  const char* name;
  bool load;  // the load's wait, before the first move; otherwise the save's, after Esc
  int signal;
};

void PrintTo(const SignalInLockWait& c, std::ostream* out) { *out << c.name; }

class TerminalLockWaitTest : public TerminalTest,
                             public ::testing::WithParamInterface<SignalInLockWait> {};

// Another program holds the log's lock (as `flock molvek.log sleep 20` would) while the game
// waits for it. A signal then ends the game at once, as that signal ends it anywhere (SIGINT
// as a break: 255), with the terminal given back and one line saying why nothing was saved;
// no run-time error is drawn over the board, and the other program's lock and the files stay
// as they were.
TEST_P(TerminalLockWaitTest, ASignalEndsTheWaitAtOnce) {
  const SignalInLockWait& c = GetParam();
  const fs::path log_path = Directory() / "molvek.log";
  const fs::path top_path = Directory() / "molvek.top";
  std::optional<testing::LockHolder> other_game;
  if (c.load) {
    const std::string empty_record("\x0A..........\x00\x00", 13);
    std::string log;
    for (int k = 0; k < 25; ++k) log += empty_record;
    std::ofstream(log_path, std::ios::binary) << log;
    std::ofstream(top_path, std::ios::binary) << empty_record + empty_record + empty_record;
    other_game.emplace(log_path);
  }
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  if (!c.load) {
    other_game.emplace(log_path);
    terminal.Send("\x1B");
  }
  ASSERT_TRUE(other_game->locked());
  ASSERT_TRUE(WaitsForLock(terminal, log_path)) << terminal.ScreenText();
  const std::string log_before = FileContents(log_path);
  const std::string top_before = FileContents(top_path);

  kill(terminal.Pid(), c.signal);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  if (c.signal == SIGINT) {
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 255);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), c.signal);
  }
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(ErrorLineAfterRestore(
      terminal, log_path.string() +
                    " is locked by another run of the game, and the game was ended while it "
                    "waited: the scores of this run were not saved."))
      << terminal.Output();
  const std::string screen = terminal.ScreenText();
  EXPECT_EQ(screen.find("Runtime error"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Molvek (V2.0)"), std::string::npos) << screen;  // the board stays
  EXPECT_TRUE(other_game->StillHeld());
  EXPECT_EQ(FileContents(log_path), log_before);
  EXPECT_EQ(FileContents(top_path), top_before);
  EXPECT_EQ(FolderEntries(Directory()),
            (std::set<std::string>{"molvek", "molvek.log", "molvek.top"}));
}

INSTANTIATE_TEST_SUITE_P(TerminalScores, TerminalLockWaitTest,
                         ::testing::Values(SignalInLockWait{"SaveSigterm", false, SIGTERM},
                                           SignalInLockWait{"SaveSighup", false, SIGHUP},
                                           SignalInLockWait{"SaveSigint", false, SIGINT},
                                           SignalInLockWait{"LoadSigterm", true, SIGTERM},
                                           SignalInLockWait{"LoadSighup", true, SIGHUP},
                                           SignalInLockWait{"LoadSigint", true, SIGINT}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Two folders share one best-scores file through a link (their player logs are their own),
// and two players win there at the same time. While a third program holds the shared file,
// both games wait for it at their save; let go, both save at once, and the file keeps both
// wins.
TEST_F(TerminalScoresTest, TwoFoldersSharingTheBestScoresThroughALinkKeepBothWins) {
  const fs::path program = Directory() / "molvek";
  const fs::path ann_folder = Directory() / "ann";
  const fs::path bob_folder = Directory() / "bob";
  fs::create_directory(ann_folder);
  fs::create_directory(bob_folder);
  const std::string empty_record("\x0A..........\x00\x00", 13);
  std::ofstream(ann_folder / "molvek.top", std::ios::binary)
      << empty_record + empty_record + empty_record;
  fs::create_symlink(ann_folder / "molvek.top", bob_folder / "molvek.top");
  PtyTerminal ann(InFolder(program, ann_folder));
  PtyTerminal bob(InFolder(program, bob_folder));
  ToGameWithScores(ann, "ann");
  ToGameWithScores(bob, "bob");
  WinAGame(ann);
  WinAGame(bob);
  ASSERT_TRUE(ann.WaitForText("Want to play again")) << ann.ScreenText();
  ASSERT_TRUE(bob.WaitForText("Want to play again")) << bob.ScreenText();

  const std::string top_before = FileContents(ann_folder / "molvek.top");
  {
    testing::LockHolder third(bob_folder / "molvek.top");
    ASSERT_TRUE(third.locked());
    ann.Send("n");
    bob.Send("n");
    ASSERT_TRUE(WaitsForLock(ann, ann_folder / "molvek.top")) << ann.ScreenText();
    ASSERT_TRUE(WaitsForLock(bob, bob_folder / "molvek.top")) << bob.ScreenText();
    EXPECT_EQ(FileContents(ann_folder / "molvek.top"), top_before);
  }
  for (PtyTerminal* terminal : {&ann, &bob}) {
    ASSERT_TRUE(terminal->WaitForText(" Press a Key ... ")) << terminal->ScreenText();
    terminal->Send("x");
    const std::optional<int> status = terminal->WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  const std::string top = FileContents(ann_folder / "molvek.top");
  ASSERT_EQ(top.size(), 39u);
  for (const char* name : {"ANN       ", "BOB       "}) {
    const size_t at = top.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    const auto score = static_cast<uint8_t>(top[at + 10]) | static_cast<uint8_t>(top[at + 11]) << 8;
    EXPECT_GT(score, 0) << name;
  }
  EXPECT_TRUE(fs::is_symlink(bob_folder / "molvek.top"));
}

}  // namespace
}  // namespace molvek::terminal_test
