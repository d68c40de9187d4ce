// The real terminal machine, end to end: the built program on a pseudo-terminal, played
// with keys and xterm mouse reports, read back from a terminal emulator; also a terminal
// that reports no mouse, played by keys alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "support/terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

using TerminalPlayTest = TerminalTest;

std::string FileContents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

TEST_F(TerminalPlayTest, PlaysAMoveAndGivesTheTerminalBack) {
  PtyTerminal& terminal = Start();
  ASSERT_TRUE(terminal.WaitForText(" Wanna Play? (Y/N) ... ")) << terminal.ScreenText();
  EXPECT_TRUE(terminal.AltScreen());
  EXPECT_NE(terminal.Output().find(kMouseAnyOn), std::string::npos);
  EXPECT_NE(terminal.Output().find(kMouseSgrOn), std::string::npos);
  // The intro's markers show as the program's pictures, in their colours.
  EXPECT_EQ(terminal.Cell(66, 8).ch, U'●');
  EXPECT_EQ(terminal.Cell(17, 10).ch, U'✚');

  ToGameScreen(terminal);
  const TerminalCell opening = terminal.Cell(23, 12);
  EXPECT_EQ(opening.fg, kTerminalBlue);
  EXPECT_EQ(opening.bg, kTerminalLightGrey);
  EXPECT_EQ(terminal.Cell(25, 13).ch, U'▫');

  // A click on a free point: the player's marker, then the computer's answer.
  terminal.Send(SgrMouse(35, 25, 13));
  ASSERT_TRUE(ClickUntilPlaced(terminal, 25, 13)) << terminal.ScreenText();
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == 2; })) << terminal.ScreenText();
  // Move the pointer away so that it covers no marker, then read the board.
  terminal.Send(SgrMouse(35, 5, 21));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(5, 21).ch == U'↖'; }))
      << terminal.ScreenText();
  const TerminalCell player = terminal.Cell(25, 13);
  EXPECT_EQ(player.ch, U'●');
  EXPECT_EQ(player.fg, kTerminalRed);
  EXPECT_EQ(player.bg, kTerminalLightGrey);
  EXPECT_EQ(terminal.Count(U'●'), 1);

  // Esc leaves the games; the closing pages follow and the program ends.
  terminal.Send("\x1B");
  ASSERT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
  terminal.Send("x");
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(MouseReportingOff(terminal.Output()));
  EXPECT_FALSE(terminal.AltScreen());
  // The last screen stays on the normal screen: the top 25 list and the farewell lines.
  const std::string screen = terminal.ScreenText();
  EXPECT_NE(screen.find("The Top 25"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TESTER"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╔"), std::string::npos) << screen;
}

// The program's time source moved hours ahead while the game waits for a move (libfaketime
// shifts the monotonic clock the program reads): the game clock follows, and Esc is still
// answered.
TEST_F(TerminalPlayTest, TheGameClockFollowsATimeSourceMovedHoursAhead) {
  if (!std::filesystem::exists(kFakeTimeLibrary)) {
    GTEST_SKIP() << "Debian's libfaketime is not installed";
  }
  const std::filesystem::path offset = Directory() / "time-offset";
  PtyOptions options;
  options.environment = MovableClock(offset);
  PtyTerminal& terminal = Start(options);
  ToGameScreen(terminal);
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.Row(23).find(U"00:00:01") != std::u32string::npos;
  })) << terminal.ScreenText();
  std::ofstream(offset) << "+3h\n";
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.Row(23).find(U" 03:00:0") != std::u32string::npos;
  })) << terminal.ScreenText();
  terminal.Send("\x1B");
  EXPECT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
}

TEST_F(TerminalPlayTest, WaitsForASmallTerminalToGrow) {
  PtyOptions small;
  small.columns = 60;
  small.rows = 20;
  PtyTerminal& terminal = Start(small);
  ASSERT_TRUE(terminal.WaitForText("at least 80 x 25")) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForText("60 x 20")) << terminal.ScreenText();
  terminal.Resize(80, 25);
  ASSERT_TRUE(terminal.WaitForText(" Wanna Play? (Y/N) ... ")) << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(7, 3).ch, U'╔');
  terminal.Resize(100, 30);  // larger: the screen stays at the top left
  ASSERT_TRUE(terminal.WaitIdle());
  EXPECT_EQ(terminal.Cell(7, 3).ch, U'╔');
  EXPECT_NE(terminal.ScreenText().find("Wanna Play?"), std::string::npos);
}

TEST_F(TerminalPlayTest, PlainLocaleDrawsLinesAndLetters) {
  PtyOptions plain;
  plain.lang = "C";
  PtyTerminal& terminal = Start(plain);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(7, 3).ch, U'┌');    // the terminal's own line drawing
  EXPECT_EQ(terminal.Cell(66, 8).ch, U'O');   // the player's marker
  EXPECT_EQ(terminal.Cell(17, 10).ch, U'X');  // the computer's marker
}

// At eight colours bright letters are bold; dark grey blocks, which bold black leaves black
// in terminals that brighten only letters (mlterm), are light grey shades.
TEST_F(TerminalPlayTest, EightColoursDrawBrightLettersBoldAndDarkGreyBlocksAsShades) {
  PtyOptions eight_colours;
  eight_colours.term = "xterm";
  PtyTerminal& terminal = Start(eight_colours);
  ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
  // The player's marker in the intro's text: light red.
  const TerminalCell marker = terminal.Cell(66, 8);
  EXPECT_TRUE(marker.bold);
  EXPECT_EQ(marker.fg, kTerminalRed);
  // The shadow under the intro box, dark grey ▒ on black, and the backdrop's dark grey █.
  for (const auto& [column, row, shade] : {std::tuple(30, 23, U'░'), std::tuple(1, 12, U'▒')}) {
    const TerminalCell cell = terminal.Cell(column, row);
    EXPECT_EQ(cell.ch, shade) << column << "," << row;
    EXPECT_FALSE(cell.bold) << column << "," << row;
    EXPECT_EQ(cell.fg, kTerminalLightGrey) << column << "," << row;
    EXPECT_EQ(cell.bg, 0) << column << "," << row;
  }
  // The title: black on green, not bold.
  const TerminalCell title = terminal.Cell(30, 3);
  EXPECT_FALSE(title.bold);
  EXPECT_EQ(title.bg, 2);
  // The game screen's panel, dark grey ▓: light grey ▒.
  terminal.Send("y");
  ASSERT_TRUE(terminal.WaitForText("Sound ON?")) << terminal.ScreenText();
  terminal.Send("n");
  ASSERT_TRUE(terminal.WaitForText("Enter Name Please")) << terminal.ScreenText();
  terminal.Send("tester\r");
  ASSERT_TRUE(terminal.WaitForText("TESTER's Scores")) << terminal.ScreenText();
  const TerminalCell panel = terminal.Cell(60, 24);
  EXPECT_EQ(panel.ch, U'▒') << terminal.ScreenText();
  EXPECT_EQ(panel.fg, kTerminalLightGrey);
  EXPECT_FALSE(panel.bold);
}

// A refusal ends with exit code 1, the terminal given back without the message left on it,
// no terminfo padding text ever shown, and one line saying what the terminal lacks and what
// works.
TEST_F(TerminalPlayTest, RefusesATerminalWithoutColours) {
  PtyOptions options;
  options.term = "vt100";
  PtyTerminal& terminal = Start(options);
  ASSERT_TRUE(terminal.WaitForText("Sorry!  This will not work.")) << terminal.ScreenText();
  terminal.Send("x");
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  const std::string screen = terminal.ScreenText();
  EXPECT_EQ(screen.find("Sorry!"), std::string::npos) << screen;
  const std::string& output = terminal.Output();
  const size_t note = output.find("molvek: this terminal (TERM=vt100) has no colours and");
  ASSERT_NE(note, std::string::npos) << screen;
  EXPECT_EQ(output.substr(output.find("\r\n", note) - 19, 19), "TERM=xterm-256color");
  EXPECT_EQ(output.find("$<"), std::string::npos);
}

// The advice names the TERM that suits where the game runs.
TEST_F(TerminalPlayTest, TheRefusalAdvisesTheTermThatSuitsTmuxAndScreen) {
  const std::pair<const char*, const char*> cases[] = {
      {"TMUX", "inside tmux, molvek plays with TERM=tmux-256color\r\n"},
      {"STY", "inside screen, molvek plays with TERM=screen-256color\r\n"},
  };
  for (const auto& [variable, advice] : cases) {
    PtyOptions options;
    options.term = "vt100";
    options.environment = {{variable, "set"}};
    PtyTerminal& terminal = Start(options);
    ASSERT_TRUE(terminal.WaitForText("Sorry!  This will not work.")) << terminal.ScreenText();
    terminal.Send("x");
    ASSERT_TRUE(terminal.WaitExit().has_value());
    EXPECT_NE(terminal.Output().find(advice), std::string::npos) << terminal.Output();
  }
}

TEST_F(TerminalPlayTest, SaysSoWhenTermIsNotSet) {
  PtyOptions options;
  options.term.clear();
  PtyTerminal& terminal = Start(options);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_NE(terminal.Output().find("molvek: TERM is not set, so the type of this terminal is "
                                   "unknown; molvek plays in an xterm-compatible terminal with "
                                   "TERM=xterm-256color\r\n"),
            std::string::npos)
      << terminal.Output();
}

constexpr std::string_view kRightKey = "\x1B[C";
constexpr std::string_view kDownKey = "\x1B[B";
constexpr char32_t kPointer = U'↖';

TEST_F(TerminalPlayTest, RightThenEnterPlacesTheMarkerAndTheComputerAnswers) {
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  // The pointer starts just right of the opening marker; Right takes it to the next point.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(24, 12).ch == kPointer; }))
      << terminal.ScreenText();
  terminal.Send(kRightKey);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(25, 12).ch == kPointer; }))
      << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(24, 12).ch, U' ');
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.Count(U'✚') == 2 && terminal.Cell(25, 12).ch == U'●';
  })) << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(25, 12).fg, kTerminalRed);
  EXPECT_EQ(terminal.Count(U'●'), 1);
}

TEST_F(TerminalPlayTest, ATerminalWithoutMouseReportsIsPlayedByKeys) {
  PtyOptions no_mouse;
  no_mouse.term = "ansi";  // colours, but no mouse reports in its description
  PtyTerminal& terminal = Start(no_mouse);
  ToGameScreen(terminal);
  EXPECT_EQ(terminal.Output().find(kMouseAnyOn), std::string::npos);
  // Down from beside the opening marker: the nearer of the two points below, the left one.
  terminal.Send(kDownKey);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(23, 13).ch == kPointer; }))
      << terminal.ScreenText();
  terminal.Send(" ");
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.Count(U'✚') == 2 && terminal.Cell(23, 13).ch == U'●';
  })) << terminal.ScreenText();

  terminal.Send("\x1B");
  ASSERT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
  terminal.Send("x");
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_EQ(terminal.Output().find(kMouseAnyOn), std::string::npos);
}

TEST_F(TerminalPlayTest, AnswersHelpAndVersionWithoutPlaying) {
  for (const char* arg : {"--help", "--version"}) {
    PtyOptions options;
    options.args = {arg};
    PtyTerminal& terminal = Start(options);
    const std::optional<int> status = terminal.WaitExit();
    ASSERT_TRUE(status.has_value()) << arg;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << arg;
    EXPECT_NE(terminal.Output().find("molvek"), std::string::npos) << arg;
    EXPECT_EQ(terminal.Output().find("\x1B["), std::string::npos) << arg;
  }
  EXPECT_FALSE(std::filesystem::exists(Directory() / "molvek.log"));
  EXPECT_TRUE(FileContents(Directory() / "molvek") == FileContents(MOLVEK_BINARY));  // no run
}

// A second tap during the computer's 200 ms pause is no click, not even later, where the
// pointer goes once the answer is there: only moved onto a free point, it places nothing.
TEST_F(TerminalPlayTest, ATapDuringTheComputersPauseIsNoClickLater) {
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  // The count shows the player's marker as the pause begins (the pointer covers the marker).
  ASSERT_TRUE(ClickUntilPlaced(terminal, 25, 13)) << terminal.ScreenText();
  ASSERT_EQ(FreeCount(terminal), U"359") << terminal.ScreenText();
  terminal.Send(SgrMouse(0, 25, 13));
  terminal.Send(SgrMouse(0, 25, 13, true));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == 2; })) << terminal.ScreenText();
  terminal.Send(SgrMouse(35, 5, 21));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(5, 21).ch == kPointer; }))
      << terminal.ScreenText();
  // A key, read only once the program has looked at the mouse after the move: the pointer
  // steps to the next point (unless a click was taken, whose answer would drop the key).
  terminal.Send(kRightKey);
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.Cell(7, 21).ch == kPointer || FreeCount(terminal) != U"358";
  })) << terminal.ScreenText();
  EXPECT_EQ(FreeCount(terminal), U"358");
  EXPECT_EQ(terminal.Cell(5, 21).ch, U'▫') << terminal.ScreenText();
  EXPECT_EQ(terminal.Count(U'●'), 1);
  EXPECT_EQ(terminal.Cell(7, 21).ch, kPointer);
}

}  // namespace
}  // namespace molvek::terminal_test
