// Every way a game in progress can be ended from outside gives the terminal back exactly:
// the terminal modes as they were, mouse reporting off, the normal screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>

#include "support/game_script.h"
#include "support/terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

class TerminalSignalTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSignalTest, EndsWithTheSignalAndRestoresTheTerminal) {
  const int signal = GetParam();
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  ASSERT_FALSE(SameModes(terminal.Modes(), terminal.StartModes()));  // the game's raw modes
  kill(terminal.Pid(), signal);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), signal);
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(MouseReportingOff(terminal.Output()));
  EXPECT_FALSE(terminal.AltScreen());
  // The game screen stays on the normal screen.
  EXPECT_NE(terminal.ScreenText().find("TESTER's Scores"), std::string::npos)
      << terminal.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(TerminalEndingSignals, TerminalSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& signal_info) {
                           return std::string(sigabbrev_np(signal_info.param));
                         });

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Closing the terminal after a win, at the play-again question: the games end as with Esc,
// the win is saved in both files, and the program ends by the hang-up.
using TerminalHangUpTest = TerminalTest;

TEST_F(TerminalHangUpTest, AfterAWinSavesIt) {
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  // Each move is answered by the computer, but the last, which wins. (The player's own marker
  // is not counted: the pointer stands on it.)
  int answers = 1;  // the computer's opening marker
  for (const testing::BoardPoint& point : testing::kPlayerWinsMoves) {
    ASSERT_TRUE(ClickUntilPlaced(terminal, point.ScreenColumn(), point.ScreenRow()))
        << terminal.ScreenText();
    if (answers < static_cast<int>(std::size(testing::kPlayerWinsMoves))) {
      ++answers;
      ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == answers; }))
          << terminal.ScreenText();
    }
  }
  ASSERT_TRUE(terminal.WaitForText("Want to play again")) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("YOU WIN"), std::string::npos);
  kill(terminal.Pid(), SIGHUP);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGHUP);
  EXPECT_NE(FileText(Directory() / "molvek.log").find("TESTER"), std::string::npos);
  EXPECT_NE(FileText(Directory() / "molvek.top").find("TESTER"), std::string::npos);
}

using TerminalBreakTest = TerminalTest;

TEST_F(TerminalBreakTest, CtrlCEndsWith255AndShowsCaretC) {
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  terminal.Send("\x03");
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 255);
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(MouseReportingOff(terminal.Output()));
  EXPECT_FALSE(terminal.AltScreen());
  // "^C" where the console's cursor was (it may wrap at the end of a row).
  const std::string screen = terminal.ScreenText();
  EXPECT_TRUE(screen.find("^C") != std::string::npos || screen.find("^\nC") != std::string::npos)
      << screen;
}

TEST_F(TerminalBreakTest, CrashSignalStillRestoresTheTerminal) {
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  kill(terminal.Pid(), SIGSEGV);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) || WIFEXITED(*status));
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(MouseReportingOff(terminal.Output()));
  EXPECT_FALSE(terminal.AltScreen());
}

}  // namespace
}  // namespace molvek::terminal_test
