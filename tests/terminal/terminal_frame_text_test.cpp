#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "hosts/terminal/frame_text.h"

namespace molvek {
namespace {

void Put(VideoMemory& cells, int column, int row, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1) + i] =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
  }
}

VideoMemory BlankScreen() {
  VideoMemory cells;
  cells.fill(0x0720);
  return cells;
}

TEST(TerminalFrameTextTest, AdapterColoursInTerminalOrder) {
  EXPECT_EQ(TerminalColor(1), 4);  // blue
  EXPECT_EQ(TerminalColor(4), 1);  // red
  EXPECT_EQ(TerminalColor(6), 3);  // brown: the terminal's yellow
  EXPECT_EQ(TerminalColor(3), 6);  // cyan
  EXPECT_EQ(AttributeEscape(0x74, ColorDepth::kSixteen), "\x1B[0;31;47m");
  EXPECT_EQ(AttributeEscape(0x1E, ColorDepth::kSixteen), "\x1B[0;93;44m");
  EXPECT_EQ(AttributeEscape(0x08, ColorDepth::kEight), "\x1B[0;1;30;40m");
  EXPECT_EQ(AttributeEscape(0x8C, ColorDepth::kSixteen), "\x1B[0;91;40;5m");
  EXPECT_EQ(AttributeEscape(0x74, ColorDepth::kNone), "");
}

// Dark grey blocks, which bold black would leave black where bold brightens only letters,
// become the shade of the eight colours that looks closest; every other cell stays.
TEST(TerminalFrameTextTest, EightColoursDrawDarkGreyBlocksAsShades) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {0x08DB, 0x07B1},  // █ dark grey on black: ▒ light grey on black, the same grey
      {0x08B1, 0x07B0},  // ▒: ░
      {0x08B2, 0x07B1},  // ▓: ▒, halfway between ░ and ▒ and the nearer share
      {0x08B0, 0x07B0},  // ░: ░ light grey, never black on black
      {0x88DB, 0x87B1},  // blinking stays blinking
      {0x78DB, 0x70B1},  // █ dark grey on light grey: ▒ black on light grey
      {0x0841, 0x0841},  // a letter: bold brightens it
      {0x0FDB, 0x0FDB},  // white: bold white is light grey at worst
      {0x06B0, 0x06B0},  // brown shade
  };
  for (const auto& [cell, drawn] : cases) {
    EXPECT_EQ(EightColourCell(cell), drawn) << std::hex << cell;
  }
}

TEST(TerminalFrameTextTest, ColourPairsAreDistinctAndInRange) {
  std::set<int> sixteen;
  std::set<int> eight;
  for (int attribute = 0; attribute < 128; ++attribute) {
    const int pair16 = ColorPair(static_cast<uint8_t>(attribute), ColorDepth::kSixteen);
    EXPECT_GE(pair16, 1);
    EXPECT_LE(pair16, 128);
    sixteen.insert(pair16);
    const int pair8 = ColorPair(static_cast<uint8_t>(attribute), ColorDepth::kEight);
    EXPECT_GE(pair8, 0);
    EXPECT_LE(pair8, 63);
    if ((attribute & 0x08) == 0) eight.insert(pair8);
  }
  EXPECT_EQ(sixteen.size(), 128u);
  EXPECT_EQ(eight.size(), 64u);
  EXPECT_EQ(ColorPair(0x07, ColorDepth::kEight), 0);  // the terminal's default pair
}

TEST(TerminalFrameTextTest, PrintsRowsUpToTheLastThatShowsAnything) {
  VideoMemory cells = BlankScreen();
  Put(cells, 1, 1, "Top", 0x07);
  Put(cells, 3, 3, "\xDB\x87", 0x74);  // a block and code 135
  const std::string text =
      FrameText(cells, ColorDepth::kSixteen, TextEncoding::kUtf8, GlyphSet::kLoaded, 80);
  EXPECT_EQ(text,
            "\x1B[0;37;40mTop\x1B[0m\r\n"
            "\r\n"
            "\x1B[0;37;40m  \x1B[0;31;47m█●\x1B[0m\r\n");
}

TEST(TerminalFrameTextTest, KeepsColouredBlanksAndClipsToTheTerminal) {
  VideoMemory cells = BlankScreen();
  Put(cells, 79, 25, "  ", 0x70);  // light grey blanks in the last row
  Put(cells, 1, 2, "abcdef", 0x07);
  const std::string text =
      FrameText(cells, ColorDepth::kNone, TextEncoding::kAscii, GlyphSet::kCodePage, 4);
  // Only four columns fit: the grey blanks at 79-80 are cut and row 25 shows nothing.
  EXPECT_EQ(text, "\r\nabcd\r\n");
  const std::string wide =
      FrameText(cells, ColorDepth::kNone, TextEncoding::kAscii, GlyphSet::kCodePage, 80);
  EXPECT_EQ(std::count(wide.begin(), wide.end(), '\n'), 25);
}

TEST(TerminalFrameTextTest, EmptyScreenPrintsNothing) {
  EXPECT_EQ(
      FrameText(BlankScreen(), ColorDepth::kSixteen, TextEncoding::kUtf8, GlyphSet::kCodePage, 80),
      "");
}

}  // namespace
}  // namespace molvek
