// The game as its Debian package installs it, played once in a pseudo-terminal from a folder
// of its own: the score files land in that folder, the run is counted in the per-user state
// file, and the installed program file stays as the package manager wrote it, whoever runs
// it (root may write any file, so a root run shows the packaged build never tries).
//
// The program is the one extracted from the package; its path comes from
// MOLVEK_PACKAGE_PROGRAM, and XDG_STATE_HOME must name an empty folder for the state file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "program/scores/run_counter.h"
#include "support/terminal_harness.h"

namespace molvek::terminal_test {
namespace {

namespace fs = std::filesystem;

std::string FileContents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// The count a state file holds; -1 when it holds no whole record.
double StoredCount(const std::string& state) {
  if (state.size() != kRunRecordBytes) return -1;
  const RunRecord record = RunRecord::FromBytes(std::span<const uint8_t, kRunRecordBytes>(
      reinterpret_cast<const uint8_t*>(state.data()), kRunRecordBytes));
  return record.RunCounter.ToDouble();
}

class PackagedProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("MOLVEK_PACKAGE_PROGRAM");
    const char* state_home = std::getenv("XDG_STATE_HOME");
    ASSERT_TRUE(program != nullptr && state_home != nullptr)
        << "set MOLVEK_PACKAGE_PROGRAM and XDG_STATE_HOME";
    program_ = program;
    state_file_ = fs::path(state_home) / "molvek" / "run-counter";
    ASSERT_FALSE(fs::exists(state_file_)) << "XDG_STATE_HOME must start empty";
    std::string pattern = (fs::temp_directory_path() / "molvek-package-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    if (::geteuid() != 0) std::fprintf(stderr, "note: not run as root\n");
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  PtyOptions Options() const {
    PtyOptions options;
    options.program = program_;
    options.directory = folder_;
    return options;
  }

  fs::path program_;
  fs::path state_file_;
  fs::path folder_;
};

TEST_F(PackagedProgramTest, KeepsScoresHereAndTheCountInTheStateFile) {
  const std::string program_bytes = FileContents(program_);
  ASSERT_FALSE(program_bytes.empty());
  struct stat before {};
  ASSERT_EQ(::stat(program_.c_str(), &before), 0);
  const auto beside = [&] {
    return std::distance(fs::directory_iterator(program_.parent_path()), fs::directory_iterator());
  };
  const auto files_beside = beside();

  {
    PtyTerminal terminal(Options());
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
    terminal.Send("y");
    ASSERT_TRUE(terminal.WaitForText("Sound ON?")) << terminal.ScreenText();
    terminal.Send("n");
    ASSERT_TRUE(terminal.WaitForText("Enter Name Please")) << terminal.ScreenText();
    terminal.Send("tester\r");
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.Cell(23, 12).ch == U'✚' &&
             terminal.ScreenText().find("TESTER") != std::string::npos;
    })) << terminal.ScreenText();
    terminal.Send("\x1B");
    ASSERT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
    terminal.Send("x");
    const std::optional<int> status = terminal.WaitExit();
    ASSERT_TRUE(status.has_value()) << terminal.ScreenText();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find("To date this copy of MOLVEK was used     0  times."),
              std::string::npos)
        << terminal.ScreenText();
  }
  // The score files in the folder played in, whole.
  EXPECT_EQ(FileContents(folder_ / "molvek.log").size(), 25u * 13u);
  EXPECT_EQ(FileContents(folder_ / "molvek.top").size(), 3u * 13u);
  // The run counted in the state file, not in the program file, and nothing left beside it.
  EXPECT_EQ(StoredCount(FileContents(state_file_)), 1.0);

  // A second run, declined at the intro, goes on from the state file's count.
  {
    PtyTerminal terminal(Options());
    ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
    terminal.Send("n");
    const std::optional<int> status = terminal.WaitExit();
    ASSERT_TRUE(status.has_value()) << terminal.ScreenText();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << terminal.ScreenText();
  }
  EXPECT_EQ(StoredCount(FileContents(state_file_)), 2.0);

  EXPECT_TRUE(FileContents(program_) == program_bytes) << "the program file was changed";
  struct stat after {};
  ASSERT_EQ(::stat(program_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(beside(), files_beside);
}

}  // namespace
}  // namespace molvek::terminal_test
