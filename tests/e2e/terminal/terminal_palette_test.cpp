// Where the terminal can change its colours, the game runs in the colour adapter's own
// sixteen and gives the terminal its colours back at every end and at a suspend; where it
// cannot, the palette is left alone.
#include "hosts/terminal/terminal_palette.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "support/terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

// xterm's palette codes (terminfo initc and oc of xterm-256color).
constexpr std::string_view kSetPalette = "\x1B]4;";
constexpr std::string_view kOriginalColours = "\x1B]104\x07";
constexpr std::string_view kBell = "\x07";
constexpr std::string_view kStringTerminator = "\x1B\\";

// The reset of each of the sixteen colours, each ended by `terminator`.
std::string ColourResets(std::string_view terminator) {
  std::string resets;
  for (int number = 0; number < 16; ++number) {
    resets += "\x1B]104;" + std::to_string(number) + std::string(terminator);
  }
  return resets;
}

// True when each of the sixteen colours was last given back, one by one, after the palette
// was last set; and, where the terminal has a reset of all (oc), after that too.
bool PaletteGivenBack(const std::string& output, std::string_view terminator = kBell,
                      bool with_original_colours = true) {
  const size_t set = output.rfind(kSetPalette);
  const size_t back = output.rfind(ColourResets(terminator));
  const size_t all = output.rfind(kOriginalColours);
  return set != std::string::npos && back != std::string::npos && back > set &&
         (!with_original_colours || (all != std::string::npos && all > set));
}

size_t CountOf(const std::string& output, std::string_view text) {
  size_t count = 0;
  for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
    ++count;
  }
  return count;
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
  EXPECT_EQ(CountOf(output, kSetPalette), 16u);
  EXPECT_EQ(output.find(kPaletteQuery), std::string::npos);  // its description says it can
}

// st and mlterm ignore the bare OSC 104 of their descriptions' oc, and mlterm swallows what
// follows it up to and with the next escape sequence: each colour is given back on its own,
// after an ST that the swallow may take, and nothing after them is lost.
class TerminalPaletteGiveBackTest : public TerminalTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalPaletteGiveBackTest, GivesEachColourBackAndLosesNothingAfter) {
  PtyOptions options;
  options.term = GetParam();
  PtyTerminal& terminal = Start(options);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  terminal.Send("\x03");
  ASSERT_TRUE(terminal.WaitExit().has_value());
  const std::string& output = terminal.Output();
  const std::string give_back =
      std::string(kOriginalColours) + std::string(kStringTerminator) + ColourResets(kBell);
  const size_t at = output.rfind(give_back);
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at, output.rfind(kSetPalette));
  // The last screen printed after it on the normal screen, whole.
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_NE(output.find("Wanna Play? (Y/N)", at), std::string::npos);
  EXPECT_NE(terminal.ScreenText().find("Wanna Play? (Y/N)"), std::string::npos)
      << terminal.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPaletteGiveBackTest,
                         ::testing::Values("xterm-256color", "st-256color", "mlterm-256color"),
                         [](const ::testing::TestParamInfo<const char*>& term) {
                           std::string name = term.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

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
  EXPECT_TRUE(terminal.WaitFor([&] { return PaletteGivenBack(terminal.Output()); }));
  const size_t stopped_at = terminal.Output().size();
  terminal.Send("\r");  // the shell's line: then fg
  ASSERT_TRUE(terminal.WaitFor(
      [&] { return terminal.Output().find(kSetPalette, stopped_at) != std::string::npos; }));
  EXPECT_FALSE(PaletteGivenBack(terminal.Output()));
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  kill(game, SIGTERM);
  terminal.WaitExit();
}

// TERM=xterm describes no palette codes: the terminal is asked once whether it reports its
// colours, with the device attributes after the question.
TEST_F(TerminalPaletteTest, ATerminalThatDoesNotReportColoursKeepsItsOwn) {
  PtyOptions options;
  options.term = "xterm";  // libvterm answers the device attributes only
  PtyTerminal& terminal = Start(options);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  terminal.Send("\x03");
  ASSERT_TRUE(terminal.WaitExit().has_value());
  const std::string& output = terminal.Output();
  EXPECT_EQ(CountOf(output, kPaletteQuery), 1u);
  EXPECT_EQ(CountOf(output, kSetPalette), 1u);  // the question's own
  EXPECT_EQ(output.find("\x1B]104"), std::string::npos);
}

TEST_F(TerminalPaletteTest, ATerminalThatReportsItsColoursGetsTheAdaptersAndThenItsOwnBack) {
  PtyOptions options;
  options.term = "xterm";
  options.reports_colours = true;
  PtyTerminal& terminal = Start(options);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)"));
  const std::string& output = terminal.Output();
  EXPECT_EQ(CountOf(output, kPaletteQuery), 1u);
  const std::string_view expected[] = {
      "\x1B]4;0;rgb:00/00/00\x1B\\",
      "\x1B]4;3;rgb:AA/55/00\x1B\\",
      "\x1B]4;8;rgb:55/55/55\x1B\\",
      "\x1B]4;15;rgb:FF/FF/FF\x1B\\",
  };
  for (std::string_view code : expected) {
    const size_t at = output.find(code);
    ASSERT_NE(at, std::string::npos) << code.substr(1);
    EXPECT_LT(at, output.find("Wanna")) << code.substr(1);
  }
  EXPECT_EQ(CountOf(output, kSetPalette), 17u);  // the question and the sixteen
  kill(terminal.Pid(), SIGTERM);
  ASSERT_TRUE(terminal.WaitExit().has_value());
  EXPECT_TRUE(PaletteGivenBack(terminal.Output(), kStringTerminator, false));
}

// A terminal that answers nothing costs the wait once and gets no palette; its answers, should
// they come late, are not taken for keys.
TEST_F(TerminalPaletteTest, ASilentTerminalGetsNothingAndLateAnswersAreNoKeys) {
  PtyOptions options;
  options.term = "xterm";
  options.answers_queries = false;
  PtyTerminal& terminal = Start(options);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
  terminal.Send("y");
  ASSERT_TRUE(terminal.WaitForText("Sound ON?")) << terminal.ScreenText();
  terminal.Send("n");
  ASSERT_TRUE(terminal.WaitForText("Enter Name Please")) << terminal.ScreenText();
  terminal.Send(std::string(kColourReport) + "\x1B[?1;2c" + "tester\r");
  EXPECT_TRUE(terminal.WaitForText("TESTER's Scores")) << terminal.ScreenText();
  EXPECT_EQ(CountOf(terminal.Output(), kSetPalette), 1u);  // the question's own
}

}  // namespace
}  // namespace molvek::terminal_test
