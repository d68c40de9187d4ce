// Where the terminal can change its colours, the game runs in the colour adapter's own
// sixteen and gives the terminal its colours back at every end and at a suspend; where it
// cannot, the palette is left alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

// xterm's palette codes (terminfo initc and oc of xterm-256color).
constexpr std::string_view kSetPalette = "\x1B]4;";
constexpr std::string_view kOriginalColours = "\x1B]104\x07";

// True when the palette was last given back, after it was last set.
bool PaletteGivenBack(const std::string& output) {
  const size_t set = output.rfind(kSetPalette);
  const size_t back = output.rfind(kOriginalColours);
  return set != std::string::npos && back != std::string::npos && back > set;
}

using TerminalPaletteTest = TerminalTest;

TEST_F(TerminalPaletteTest, SetsTheAdaptersSixteenColoursBeforeTheFirstFrame) {
  PtyTerminal& terminal = Start();
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  const std::string& output = terminal.Output();
  // Terminal colour number, then the adapter's red, green and blue.
  const std::string_view expected[] = {
      "\x1B]4;0;rgb:00/00/00\x1B\\",  "\x1B]4;4;rgb:00/00/AA\x1B\\",
      "\x1B]4;3;rgb:AA/55/00\x1B\\",  "\x1B]4;7;rgb:AA/AA/AA\x1B\\",
      "\x1B]4;8;rgb:55/55/55\x1B\\",  "\x1B]4;12;rgb:55/55/FF\x1B\\",
      "\x1B]4;11;rgb:FF/FF/55\x1B\\", "\x1B]4;15;rgb:FF/FF/FF\x1B\\",
  };
  for (std::string_view code : expected) {
    const size_t at = output.find(code);
    ASSERT_NE(at, std::string::npos) << code.substr(1);
    EXPECT_LT(at, output.find("Wanna")) << code.substr(1);
  }
  size_t count = 0;
  for (size_t at = output.find(kSetPalette); at != std::string::npos;
       at = output.find(kSetPalette, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 16u);
}

struct Ending {
  const char* name;
  int signal;  // 0: Ctrl-C typed
};

class TerminalPaletteEndTest : public TerminalTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TerminalPaletteEndTest, GivesTheColoursBack) {
  PtyTerminal& terminal = Start();
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  if (GetParam().signal == 0) {
    terminal.Send("\x03");
  } else {
    kill(terminal.Pid(), GetParam().signal);
  }
  ASSERT_TRUE(terminal.WaitExit().has_value());
  EXPECT_TRUE(PaletteGivenBack(terminal.Output()));
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalPaletteEndTest,
                         ::testing::Values(Ending{"CtrlC", 0}, Ending{"Term", SIGTERM},
                                           Ending{"Hangup", SIGHUP}, Ending{"Crash", SIGSEGV}),
                         [](const ::testing::TestParamInfo<Ending>& ending_info) {
                           return std::string(ending_info.param.name);
                         });

// The state letter of a process in /proc ('T': stopped).
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// The first child of `pid`, or 0.
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// A stop needs a shell with job control (the system ignores a stop request of a program
// nobody could continue): the game runs under one, which continues it with `fg` after a line.
TEST_F(TerminalPaletteTest, ASuspendGivesTheColoursBackAndTheContinuationSetsThemAgain) {
  PtyOptions options;
  options.program = "/bin/bash";
  options.args = {"--norc", "--noprofile", "-c", "set -m; ./molvek; read -r _; fg"};
  options.directory = Directory();
  PtyTerminal terminal(options);
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  const pid_t game = ChildOf(terminal.Pid());
  ASSERT_NE(game, 0);
  kill(game, SIGTSTP);
  ASSERT_TRUE(terminal.WaitFor([&] { return ProcessState(game) == 'T'; }));
  terminal.Drain(50);
  EXPECT_TRUE(PaletteGivenBack(terminal.Output()));
  const size_t stopped_at = terminal.Output().size();
  terminal.Send("\r");  // the shell's line: then fg
  ASSERT_TRUE(terminal.WaitFor(
      [&] { return terminal.Output().find(kSetPalette, stopped_at) != std::string::npos; }));
  EXPECT_FALSE(PaletteGivenBack(terminal.Output()));
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  kill(game, SIGTERM);
  terminal.WaitExit();
}

TEST_F(TerminalPaletteTest, ATerminalThatCannotChangeColoursKeepsItsOwn) {
  PtyOptions options;
  options.term = "xterm";  // eight colours, no palette codes
  PtyTerminal& terminal = Start(options);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  terminal.Send("\x03");
  ASSERT_TRUE(terminal.WaitExit().has_value());
  EXPECT_EQ(terminal.Output().find("\x1B]4"), std::string::npos);
  EXPECT_EQ(terminal.Output().find("\x1B]104"), std::string::npos);
}

}  // namespace
}  // namespace molvek::terminal_test
