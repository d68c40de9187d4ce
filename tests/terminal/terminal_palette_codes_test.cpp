// The palette's codes and the reading of a terminal's answers to the colour question.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hosts/terminal/terminal_palette.h"

namespace molvek {
namespace {

// The two flags are independent: a colour report without the attributes reply gives finished false
// and reports_colours true.
struct AnswerCase {
  const char* name;
  std::string_view answers;
  bool finished;
  bool reports_colours;
};

constexpr AnswerCase kAnswerCases[] = {
    {"xterm", "\x1B]4;15;rgb:ffff/ffff/ffff\x1B\\\x1B[?64;1;2;6;9;15;16;17;18;21;22;28c", true,
     true},
    {"report ended by BEL", "\x1B]4;15;rgb:ffff/ffff/ffff\x07\x1B[?1;2c", true, true},
    {"device attributes only", "\x1B[?62;22c", true, false},
    {"keys typed meanwhile", "y\x1B]4;15;rgb:ff/ff/ff\x07n\x1B[?6c", true, true},
    {"a report after the attributes is not this one's", "\x1B[?1;2c\x1B]4;15;rgb:0/0/0\x07", true,
     false},
    {"nothing yet", "\x1B]4;15;rgb:ffff/ffff/ffff\x1B\\", false, true},
    {"other answers", "\x1B[?1;2R\x1B[5n", false, false},
};

// Whole and cut at every byte: the answers come in pieces as the terminal sends them.
TEST(PaletteQueryAnswersTest, ReadsTheAnswersInAnyPieces) {
  for (const AnswerCase& test : kAnswerCases) {
    // The cut runs up to the full size, so an empty first piece and an empty second piece are both
    // fed; substr at the very end is valid and yields an empty view.
    for (size_t cut = 0; cut <= test.answers.size(); ++cut) {
      PaletteQueryAnswers answers;
      answers.Feed(test.answers.substr(0, cut));
      answers.Feed(test.answers.substr(cut));
      EXPECT_EQ(answers.Finished(), test.finished) << test.name << ", cut at " << cut;
      EXPECT_EQ(answers.ReportsColours(), test.reports_colours) << test.name << ", cut at " << cut;
    }
  }
}

TEST(PaletteQueryAnswersTest, EndsAtTheAttributesAfterAnyAmountOfOtherBytes) {
  PaletteQueryAnswers answers;
  // Each round ends in an opened escape sequence that the next round's first x closes; the last
  // one stays open, so the reply fed below completes it across two calls.
  for (int i = 0; i < 10000; ++i) answers.Feed("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\x1B[");
  answers.Feed("?1;2c");
  EXPECT_TRUE(answers.Finished());
  EXPECT_FALSE(answers.ReportsColours());
}

TEST(ReportedPaletteTest, SetsAndGivesBackEachOfTheSixteen) {
  // The argument is the terminator that ends each set and reset code.
  const PaletteCodes codes = ReportedPalette("\x1B\\");
  // A code with a one-digit number is 20 bytes, so 40 covers two: adapter colour 1, blue, comes
  // second but carries terminal number 4.
  EXPECT_EQ(codes.set.substr(0, 40), "\x1B]4;0;rgb:00/00/00\x1B\\\x1B]4;4;rgb:00/00/AA\x1B\\");
  EXPECT_NE(codes.set.find("\x1B]4;3;rgb:AA/55/00\x1B\\"), std::string::npos);  // brown
  EXPECT_NE(codes.set.find("\x1B]4;15;rgb:FF/FF/FF\x1B\\"), std::string::npos);
  std::string resets;
  for (int number = 0; number < 16; ++number) {
    resets += "\x1B]104;" + std::to_string(number) + "\x1B\\";
  }
  // Resets run in ascending terminal number, unlike the sets.
  EXPECT_EQ(codes.give_back, resets);
}

}  // namespace
}  // namespace molvek
