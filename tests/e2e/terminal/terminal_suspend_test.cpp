// The game waits while the player is away from it: stopped with Ctrl-Z (or SIGTSTP) under a
// shell with job control, or shown in a terminal too small for it. The terminal is given
// back while stopped, the screen comes back afterwards, and the game clock counts none of
// the time away (the test moves the program's clock an hour on meanwhile); input made while
// the game waits is dropped.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "support/terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

// The game clock's reading in seconds, or -1 when row 23 shows no clock.
int ClockSeconds(const PtyTerminal& terminal) {
  std::string text;
  for (int column = 19; column <= 26; ++column) {
    text.push_back(static_cast<char>(terminal.Cell(column, 23).ch));
  }
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3) return -1;
  return hours * 3600 + minutes * 60 + seconds;
}

bool BoardShown(const PtyTerminal& terminal) {
  return terminal.AltScreen() && terminal.Cell(23, 12).ch == U'✚' &&
         terminal.Cell(41, 21).ch == U'▫';
}

// The program under a shell with job control, as a player runs it: when the program stops,
// the shell takes the terminal and waits for a line; then `fg` continues the program.
class TerminalSuspendTest : public TerminalTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The game's clock offset (libfaketime): written to move the clock while the game is away.
  std::filesystem::path ClockOffset() const { return Directory() / "time-offset"; }

  void TearDown() override {
    shell_.reset();
    TerminalTest::TearDown();
  }

  PtyTerminal& StartUnderShell() {
    PtyOptions options;
    options.environment = MovableClock(ClockOffset());
    options.program = "/bin/bash";
    options.args = {"--norc", "--noprofile", "-c", "set -m; ./molvek; read -r _; fg"};
    options.directory = Directory();
    shell_ = std::make_unique<PtyTerminal>(options);
    EXPECT_TRUE(shell_->Started());
    return *shell_;
  }

 private:
  std::unique_ptr<PtyTerminal> shell_;
};

TEST_P(TerminalSuspendTest, StopsWithTheTerminalGivenBackAndComesBackWithTheClockWhereItWas) {
  if (!std::filesystem::exists(kFakeTimeLibrary)) {
    GTEST_SKIP() << "Debian's libfaketime is not installed";
  }
  const bool by_key = std::string(GetParam()) == "CtrlZ";
  PtyTerminal& terminal = StartUnderShell();
  ToGameScreen(terminal);
  const pid_t game = ChildOf(terminal.Pid());
  ASSERT_GT(game, 0);
  ASSERT_TRUE(terminal.WaitFor([&] { return ClockSeconds(terminal) >= 1; }));
  const int before = ClockSeconds(terminal);

  if (by_key) {
    terminal.Send("\x1A");
  } else {
    kill(game, SIGTSTP);
  }
  ASSERT_TRUE(terminal.WaitFor([&] { return ProcessState(game) == 'T'; }));
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(terminal.WaitFor(
      [&] { return MouseReportingOff(terminal.Output()) && !terminal.AltScreen(); }));

  // Away for an hour (the clock moved on meanwhile); then the shell's `fg` continues the game.
  std::ofstream(ClockOffset()) << "+1h\n";
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return BoardShown(terminal); })) << terminal.ScreenText();
  // The picture comes back as it was; the clock's next reading shows whether it counted the
  // hour away.
  const int shown = ClockSeconds(terminal);
  EXPECT_GE(shown, before);
  EXPECT_LE(shown, before + 1);
  ASSERT_TRUE(terminal.WaitFor([&] { return ClockSeconds(terminal) > shown; }))
      << terminal.ScreenText();
  EXPECT_LE(ClockSeconds(terminal), before + 2) << "the clock counted the time stopped";
  EXPECT_NE(terminal.Output().rfind(kMouseAnyOn), std::string::npos);
  EXPECT_GT(terminal.Output().rfind(kMouseAnyOn), terminal.Output().rfind(kMouseAnyOff));

  // The game goes on: a click on a free point places the player's marker.
  EXPECT_TRUE(ClickUntilPlaced(terminal, 25, 13)) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == 2; })) << terminal.ScreenText();
  kill(game, SIGTERM);
  EXPECT_TRUE(terminal.WaitExit().has_value());
}

INSTANTIATE_TEST_SUITE_P(Suspend, TerminalSuspendTest,
                         ::testing::Values("CtrlZ", "SigtstpFromOutside"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return std::string(param_info.param);
                         });

using TerminalTooSmallTest = TerminalTest;

TEST_F(TerminalTooSmallTest, TheGameWaitsBehindTheSizeNotice) {
  if (!std::filesystem::exists(kFakeTimeLibrary)) {
    GTEST_SKIP() << "Debian's libfaketime is not installed";
  }
  const std::filesystem::path offset = Directory() / "time-offset";
  PtyOptions options;
  options.environment = MovableClock(offset);
  PtyTerminal& terminal = Start(options);
  ToGameScreen(terminal);
  ASSERT_TRUE(terminal.WaitFor([&] { return ClockSeconds(terminal) >= 1; }));
  const int before = ClockSeconds(terminal);

  terminal.Resize(70, 20);
  ASSERT_TRUE(terminal.WaitForText("the game waits")) << terminal.ScreenText();
  // Esc and a click on a free point, both for the hidden game: dropped. (The click's report
  // after the Esc makes it a key at once, without the wait for a sequence to follow.)
  terminal.Send("\x1B");
  terminal.Send(SgrMouse(0, 5, 3));
  terminal.Send(SgrMouse(0, 5, 3, true));
  ASSERT_TRUE(terminal.WaitIdle());
  ASSERT_NE(terminal.ScreenText().find("the game waits"), std::string::npos);
  std::ofstream(offset) << "+1h\n";  // an hour behind the notice

  terminal.Resize(80, 25);
  ASSERT_TRUE(terminal.WaitFor([&] { return BoardShown(terminal); })) << terminal.ScreenText();
  // The picture comes back as it was; the clock's next reading shows whether it counted the
  // hour away.
  const int shown = ClockSeconds(terminal);
  EXPECT_GE(shown, before);
  EXPECT_LE(shown, before + 1);
  ASSERT_TRUE(terminal.WaitFor([&] { return ClockSeconds(terminal) > shown; }))
      << terminal.ScreenText();
  EXPECT_LE(ClockSeconds(terminal), before + 2) << "the clock ran behind the notice";
  // The pointer moved after the board came back: the dropped click and Esc, had they been
  // kept, would have been acted on before it shows.
  terminal.Send(SgrMouse(35, 41, 21));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(41, 21).ch == U'↖'; }))
      << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(5, 3).ch, U'▫') << terminal.ScreenText();
  // Still the game: a click now places the player's marker.
  EXPECT_TRUE(ClickUntilPlaced(terminal, 5, 3)) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == 2; })) << terminal.ScreenText();
}

}  // namespace
}  // namespace molvek::terminal_test
