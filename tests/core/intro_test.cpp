// The intro page with its questions, and the name entry.
#include "program/run/intro.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/program.h"
#include "program/run/run.h"
#include "support/expected_screen.h"

namespace molvek {
namespace {

using testing::ExpectedScreen;

// A key is a character code with a scan code; keys such as End and Up have 0 as their character.
const KeyWord kEnterKey{13, scan::kEnter};
const KeyWord kEscKey{27, scan::kEsc};

// The fixed lines of the intro text; the others are checked for their shape only.
const std::string kFixedLines[17] = {
    "",
    "which is a traditional oriental game played by two players    ",
    "on a 19 x 19 board.  In this version you play against the     ",
    "computer.  The objective is to place five consecutive  \x87  ",
    "(red markers) on the board before the computer places its     ",
    "blue  \x88  shaped markers.  The five  \x87  may be lined up",
    "vertically, horizontally or diagonally.  When you win, your   ",
    "score will depend on how long it took you to win.             ",
    "To play MOLVEK you need a VGA system and a MS-compatible      ",
    "mouse.                                                        ",
    "",
    "",
    "",
    "",
    std::string(62, ' '),
    "",
    std::string(62, ' '),
};

TEST(IntroTextTest, LinesHaveTheirLengthsAndIndents) {
  for (size_t i = 0; i < IntroText.size(); ++i) {
    // The fourth and sixth lines are shorter than the 62 columns of the rest. Both carry marker
    // shapes, whose columns the page test counts on.
    const size_t length = i == 3 ? 58 : i == 5 ? 54 : 62;
    EXPECT_EQ(IntroText[i].size(), length) << "line " << i + 1;
    // An empty entry in kFixedLines means the wording is free, so only the length and the shape
    // checks below apply to that line.
    if (!kFixedLines[i].empty()) {
      EXPECT_EQ(IntroText[i], kFixedLines[i]) << "line " << i + 1;
    }
  }
  EXPECT_EQ(IntroText[0].find_first_not_of(' '), 4u);
  EXPECT_EQ(IntroText[10].find_first_not_of(' '), 4u);
  EXPECT_EQ(IntroText[15].find_first_not_of(' '), 29u);
  for (int line : {1, 11, 12, 13, 14, 16}) {
    const std::string_view text = IntroText[static_cast<size_t>(line - 1)];
    // Plain printable characters only: a marker code such as 0x87 would fail here, whether char is
    // signed or not.
    for (char c : text) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << line;
  }
}

TEST(IntroTest, PageWithItsFirstQuestionMatchesCellByCell) {
  HeadlessMachine machine;
  ProgramRun run(machine);
  // With no keys in the script the run stops at its first wait for input, leaving the page on the
  // screen as the player would see it.
  EXPECT_THROW(run.Execute(), ScriptEnded);  // waiting for the answer

  ExpectedScreen screen(' ', 0x07);  // column 80 keeps the start-up's cleared cells
  // Later calls paint over earlier ones, so the order goes from the background to the box, frame,
  // shadow, title and text.
  screen.Rect(1, 1, 79, 25, 219, 0x08);
  screen.Rect(7, 3, 73, 22, ' ', 0x07);
  screen.Fill(8, 3, 65, 0xCD, 0x20);
  screen.Fill(8, 22, 65, 0xCD, 0x20);
  for (int row = 4; row <= 21; ++row) {
    screen.Set(7, row, 0xBA, 0x20);
    screen.Set(73, row, 0xBA, 0x20);
  }
  screen.Set(7, 3, 0xC9, 0x20);
  screen.Set(73, 3, 0xBB, 0x20);
  screen.Set(7, 22, 0xC8, 0x20);
  screen.Set(73, 22, 0xBC, 0x20);
  screen.Fill(8, 23, 67, 177, 0x08);
  for (int row = 4; row <= 23; ++row) screen.Set(74, row, 177, 0x08);
  screen.Text(27, 3, "\xB5 GO-MOKU:  MOLVEK (V2.0) \xC6", 0x20);
  // The text starts at column 11, so a line of 62 ends at column 72, just inside the frame at 73.
  // The seventeenth line falls on row 21, the last row above the lower frame.
  for (int i = 0; i < 17; ++i) screen.Text(11, 5 + i, IntroText[static_cast<size_t>(i)], 0x07);
  // The marker shapes get their own colours after the text is laid down, since Text sets one
  // attribute for the whole line. Column 66 is 11 plus the 55 characters before the marker on the
  // fourth line; 47 and 17 come from offsets 36 and 6 on the sixth.
  screen.Attr(66, 8, 0x0C);
  screen.Attr(47, 10, 0x0C);
  screen.Attr(17, 10, 0x09);
  screen.Fill(1, 25, 79, ' ', 0x74);
  screen.Text(1, 25, " Wanna Play? (Y/N) ... ", 0x74);
  screen.ExpectOn(machine);

  // The expected page is built from IntroText itself, so the marker codes are also checked here as
  // plain numbers.
  EXPECT_EQ(machine.CharAt(66, 8), 135);
  EXPECT_EQ(machine.CharAt(47, 10), 135);
  EXPECT_EQ(machine.CharAt(17, 10), 136);
}

struct IntroAnswers {
  const char* name;
  // Answers in the order they are pressed: first to play or not, then, after a yes, the one for
  // sound.
  std::vector<KeyWord> keys;
  bool run_over;
  bool sound_on;
};

// googletest finds this by the type of its argument and prints the case name in place of raw
// bytes.
void PrintTo(const IntroAnswers& answers, std::ostream* os) { *os << answers.name; }

class IntroAnswersTest : public ::testing::TestWithParam<IntroAnswers> {};

TEST_P(IntroAnswersTest, SetRunOverAndSound) {
  const IntroAnswers& answers = GetParam();
  HeadlessMachine machine;
  Program program(machine);
  StartUp(program);
  program.SoundOn = true;  // kept when the player does not play
  for (KeyWord key : answers.keys) machine.Key(key, 10);
  ShowIntro(program);
  // Each key must have been taken, which shows that a no ends the questions after one key and that
  // a yes leads to a second.
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_EQ(program.RunOver, answers.run_over);
  EXPECT_EQ(program.SoundOn, answers.sound_on);
  // Both questions are gone from the status line.
  EXPECT_EQ(machine.RowText(25).substr(0, 79), std::string(79, ' '));
  // RowAttributes gives two hex digits for a cell, so columns 1 to 79 take 158 characters. Column
  // 80 is left out because the status line stops before it.
  std::string status_attributes;
  for (int i = 0; i < 79; ++i) status_attributes += "74";
  EXPECT_EQ(machine.RowAttributes(25).substr(0, 158), status_attributes);
}

// In the last case Enter, Esc and x leave the first question open until y; Esc leaves the second
// open until N. The final lambda turns the case name into part of the test name, so names may hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Intro, IntroAnswersTest,
    ::testing::Values(
        IntroAnswers{"No", {KeyForChar('n')}, true, true},
        IntroAnswers{"YesThenSoundOn", {KeyForChar('y'), KeyForChar('Y')}, false, true},
        IntroAnswers{"YesThenSoundOff", {KeyForChar('Y'), KeyForChar('n')}, false, false},
        IntroAnswers{
            "OtherKeysIgnored",
            {kEnterKey, kEscKey, KeyForChar('x'), KeyForChar('y'), kEscKey, KeyForChar('N')},
            false,
            false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class NameEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUp(program); }

  HeadlessMachine machine;
  Program program{machine};
};

TEST_F(NameEntryTest, ScreenWithAFreshFieldMatchesCellByCell) {
  // The script is empty, so the entry stops at its first wait with the field untouched.
  EXPECT_THROW(EnterPlayerName(program), ScriptEnded);

  ExpectedScreen screen(' ', 0x70);
  screen.Fill(15, 10, 23, 220, 0x11);
  screen.Fill(15, 16, 23, 223, 0x11);
  for (int row = 11; row <= 15; ++row) {
    screen.Set(15, row, 219, 0x11);
    screen.Fill(16, row, 21, ' ', 0x33);
    screen.Set(37, row, 219, 0x11);
  }
  screen.Fill(16, 17, 23, 219, 0x08);
  for (int row = 11; row <= 17; ++row) screen.Set(38, row, 219, 0x08);
  screen.Text(17, 12, " Enter Name Please ", 0x36);
  // The field is ten cells wide, columns 21 to 30: the entry mark in the first and nine
  // underscores after it.
  screen.Set(21, 14, 25, 0x3C);
  screen.Fill(22, 14, 9, '_', 0x31);
  screen.ExpectOn(machine);
}

TEST_F(NameEntryTest, TypedNameIsShownInTheCaseTyped) {
  machine.Type("bob");
  EXPECT_THROW(EnterPlayerName(program), ScriptEnded);
  // Offset 20 is column 21, where the field begins. The entry mark, code 19 hex, has moved on to
  // the cell after the third letter, and capitals come only with the finished name.
  EXPECT_EQ(machine.RowText(14).substr(20, 4), "bob\x19");
}

struct NameCase {
  const char* name;
  std::vector<KeyWord> keys;
  std::string player_name;
  // Characters typed, not counting the blanks that pad PlayerName to ten.
  int length;
  int bells;
};

void PrintTo(const NameCase& name_case, std::ostream* os) { *os << name_case.name; }

// NameEntryTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class NameOutcomeTest : public NameEntryTest, public ::testing::WithParamInterface<NameCase> {};

std::vector<KeyWord> Typed(std::string_view text) {
  std::vector<KeyWord> keys;
  for (char c : text) keys.push_back(KeyForChar(c));
  return keys;
}

// Takes its own copy of the keys, so a call can extend a fresh Typed list with keys that have no
// character.
std::vector<KeyWord> Then(std::vector<KeyWord> keys, std::initializer_list<KeyWord> more) {
  keys.insert(keys.end(), more);
  return keys;
}

TEST_P(NameOutcomeTest, SetsPlayerNameAndLength) {
  const NameCase& name_case = GetParam();
  // Each key a little after the last, so a field started again finds it still to come.
  for (KeyWord key : name_case.keys) machine.Key(key, 10);
  EnterPlayerName(program);
  EXPECT_TRUE(machine.ScriptDone());
  // PlayerName is compared with its padding, so a name of three letters must be followed by seven
  // blanks.
  EXPECT_EQ(program.PlayerName, name_case.player_name);
  EXPECT_EQ(program.PlayerNameLength, name_case.length);
  EXPECT_EQ(machine.Bells(), name_case.bells);
}

// Eleven letters fill the ten cells with a to j; k is refused with one bell and Enter still
// accepts the ten. Esc drops the two letters typed and gives ten blanks with length 0. On an empty
// field Enter, End and Up each start the entry again, so only the z that follows counts.
INSTANTIATE_TEST_SUITE_P(
    Names, NameOutcomeTest,
    ::testing::Values(
        NameCase{"Bob", Then(Typed("bob"), {kEnterKey}), "BOB       ", 3, 0},
        NameCase{"EscGivesTenBlanks", Then(Typed("bo"), {kEscKey}), "          ", 0, 0},
        NameCase{"TenCharactersTakenWholeEleventhBeeps", Then(Typed("abcdefghijk"), {kEnterKey}),
                 "ABCDEFGHIJ", 10, 1},
        NameCase{"EmptyEnterEndAndUpAskAgain",
                 Then({kEnterKey, {0, scan::kEnd}, {0, scan::kUp}}, {KeyForChar('z'), kEnterKey}),
                 "Z         ", 1, 0},
        NameCase{"OnlyLettersAToZAreCapitalised", Then(Typed("a1 {`q"), {kEnterKey}), "A1 {Q     ",
                 5, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NameEntryTest, EnterOnAnEmptyFieldRedrawsItAndWaitsAgain) {
  machine.Key(kEnterKey);
  EXPECT_THROW(EnterPlayerName(program), ScriptEnded);
  EXPECT_EQ(machine.RowText(14).substr(20, 10), "\x19_________");
  // At this second wait the name is a single blank, not the ten that Esc leaves.
  EXPECT_EQ(program.PlayerName, " ");
}

}  // namespace
}  // namespace molvek
