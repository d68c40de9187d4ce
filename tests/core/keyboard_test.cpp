// The keyboard unit: the key-or-click wait, the status line, the yes/no question, the file
// test and the upper-casing.
#include "program/input/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/program.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

// Drives the keyboard unit on a headless machine with virtual time: a test scripts keys, clicks
// and delays, calls the unit through a full Program, then reads text, attributes and raw cells
// back from the screen. Script delays count from the event before, and Delay(0) delivers what is
// due now before the call under test. A wait that uses up the script throws ScriptEnded, which
// lets a test look at the screen while the wait is still open.
const KeyWord kEnterKey{13, scan::kEnter};
const KeyWord kEscKey{27, scan::kEsc};
constexpr uint16_t kSentinel = 0x1E2A;

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() {
    program.mouse.MouseReset();
    keyboard.StatusAttr = 0x74;
    program.console.TextAttr = 0x1F;
  }

  // Two hex digits a cell, as RowAttributes gives them, so 79 cells make 158 characters. The
  // digits must match the StatusAttr set in the constructor.
  std::string StatusAttributes(int cells) const {
    std::string attrs;
    for (int i = 0; i < cells; ++i) attrs += "74";
    return attrs;
  }

  HeadlessMachine machine;
  // Members are built in the order declared: the machine must come before the Program that refers
  // to it, and the Program before the reference into it.
  Program program{machine};
  Keyboard& keyboard = program.keyboard;
};

TEST_F(KeyboardTest, WaitingKeyBeatsAHeldButton) {
  machine.Mouse(5, 5, kLeftButton, 0);
  machine.Key(KeyForChar('a'), 0);
  machine.Delay(0);
  keyboard.WaitKeyOrClick();
  EXPECT_EQ(keyboard.InputCode, 'a');
  EXPECT_EQ(keyboard.LastKeyChar, 'a');
  EXPECT_EQ(keyboard.LastScanCode, 0x1E);
  EXPECT_FALSE(program.mouse.ClickHeld);  // the mouse was not even asked

  // No release was scripted, so the button is still down and the second wait ends on it.
  machine.Idle(1000);
  keyboard.WaitKeyOrClick();  // now the button
  EXPECT_EQ(keyboard.InputCode, -1);
  EXPECT_EQ(keyboard.LastScanCode, 0);
}

TEST_F(KeyboardTest, ClickEndsTheWaitWithScanCodeZero) {
  // A stale value, so the zero checked below must have been written by the wait.
  keyboard.LastScanCode = 0x99;
  machine.Click(12, 7, kRightButton, 500, 100);
  keyboard.WaitKeyOrClick();
  EXPECT_EQ(keyboard.InputCode, -1);
  EXPECT_EQ(keyboard.LastScanCode, 0);
  // The wait ends at the press, 500 ms in, not at the release 100 ms later.
  EXPECT_EQ(machine.Now_ns() / 1'000'000, 500);
  EXPECT_EQ(program.mouse.Column(), 12);
  EXPECT_EQ(program.mouse.Row(), 7);
}

TEST_F(KeyboardTest, KeyWithoutCharacterGivesInputCodeZero) {
  machine.Key({0, scan::kUp}, 20);
  keyboard.WaitKeyOrClick();
  EXPECT_EQ(keyboard.InputCode, 0);
  EXPECT_EQ(keyboard.LastScanCode, scan::kUp);
}

TEST_F(KeyboardTest, FlushDiscardsKeysAlreadyTyped) {
  machine.Type("abc");
  machine.Delay(0);
  keyboard.FlushKeyboard();
  machine.Key(KeyForChar('z'), 10);
  keyboard.ReadKeyCode();
  EXPECT_EQ(keyboard.LastKeyChar, 'z');
}

TEST_F(KeyboardTest, StatusMessageFillsColumns1To79AndNeverScrolls) {
  machine.Video()[24 * 80 - 1] = kSentinel;  // row 24, column 80
  machine.Video()[25 * 80 - 1] = kSentinel;  // row 25, column 80
  // 83 characters: the cut at 79 leaves the "!" in column 79 and drops "tail".
  const std::string message = std::string(78, 'm') + "!tail";
  keyboard.StatusMessage(message, false);
  EXPECT_EQ(machine.RowText(25).substr(0, 79), message.substr(0, 79));
  EXPECT_EQ(machine.RowAttributes(25).substr(0, 158), StatusAttributes(79));
  EXPECT_EQ(machine.Video()[25 * 80 - 1], kSentinel);
  EXPECT_EQ(machine.Video()[24 * 80 - 1], kSentinel);
  EXPECT_EQ(program.console.TextAttr, 0x1F);

  keyboard.StatusMessage("short", false);  // a shorter message clears the longer one
  EXPECT_EQ(machine.RowText(25).substr(0, 79), "short" + std::string(74, ' '));
}

TEST_F(KeyboardTest, WaitingMessageCoversItsEndWithStarsAndClearsAfterAKey) {
  machine.Type("early");
  machine.Delay(0);  // typed before the message: flushed
  machine.Video()[25 * 80 - 1] = kSentinel;
  // 78 characters: the "*** " takes columns 76 to 79 and hides "xyz"; the last star expected in
  // column 80 is the sentinel's own character.
  const std::string message = std::string(75, 'w') + "xyz";
  // Had "early" not been flushed, one of its keys would have ended the wait and nothing would be
  // thrown.
  EXPECT_THROW(keyboard.StatusMessage(message, true), ScriptEnded);
  EXPECT_EQ(machine.RowText(25).substr(0, 80), std::string(75, 'w') + "*** " + "\x2A");

  machine.Key(kEscKey, 10);
  keyboard.StatusMessage(message, true);
  EXPECT_EQ(machine.RowText(25).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(machine.Video()[25 * 80 - 1], kSentinel);
  EXPECT_EQ(program.console.TextAttr, 0x74);  // left at the status attribute
  EXPECT_TRUE(machine.ScriptDone());
}

// The deciding key must come last in keys, because the test also wants the script used up.
struct Answer {
  const char* name;
  std::vector<KeyWord> keys;
  bool yes;
};

void PrintTo(const Answer& answer, std::ostream* os) { *os << answer.name; }

class AskYesNoTest : public KeyboardTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(AskYesNoTest, TakesOnlyTheYAndNKeys) {
  const Answer& answer = GetParam();
  // The 10 ms put each key after the question's own flush of earlier keys.
  for (KeyWord key : answer.keys) machine.Key(key, 10);
  EXPECT_EQ(keyboard.AskYesNo(" Sure? (Y/N) "), answer.yes);
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_EQ(keyboard.LastScanCode, answer.yes ? scan::kY : scan::kN);
  EXPECT_EQ(machine.RowText(25).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(machine.RowAttributes(25).substr(0, 158), StatusAttributes(79));
  // Put back after an answer, unlike the waiting StatusMessage, which leaves the status attribute.
  EXPECT_EQ(program.console.TextAttr, 0x1F);
}

// Alt+Y and Ctrl+N show that the scan code decides: Ctrl+N brings character 0Eh and still means
// no.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskYesNoTest,
    ::testing::Values(Answer{"LowerY", {KeyForChar('y')}, true},
                      Answer{"CapitalN", {KeyForChar('N')}, false},
                      Answer{"EnterEscAndOthersIgnored",
                             {kEnterKey, kEscKey, KeyForChar('x'), {0, scan::kUp}, KeyForChar('n')},
                             false},
                      Answer{"AltY", {kEnterKey, AltKeyForAscii('y')}, true},
                      Answer{"CtrlN", {{0x0E, scan::kN}}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(KeyboardTest, QuestionShowsOnTheStatusLineAndIgnoresKeysTypedBefore) {
  machine.Key(KeyForChar('y'));
  machine.Delay(0);
  EXPECT_THROW(keyboard.AskYesNo(std::string(90, 'q')), ScriptEnded);
  EXPECT_EQ(machine.RowText(25).substr(0, 80), std::string(79, 'q') + " ");
  EXPECT_EQ(program.console.TextAttr, 0x74);
}

TEST(UpperCaseTest, TurnsOnlyAToZIntoCapitals) {
  EXPECT_EQ(UpperCase("abc xyz"), "ABC XYZ");
  // The neighbours of both letter ranges, such as "`" before "a" and "{" after "z", must stay.
  EXPECT_EQ(UpperCase("`az{@AZ["), "`AZ{@AZ[");
  EXPECT_EQ(UpperCase("\x81\xA4\xE1q"), "\x81\xA4\xE1Q");
  // The result is cut to 255 characters.
  EXPECT_EQ(UpperCase(std::string(300, 'a')), std::string(255, 'A'));
}

}  // namespace
}  // namespace molvek
