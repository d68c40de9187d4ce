// The screen unit's drawing operations, read back from video memory.
#include "program/display/screen.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_machine.h"
#include "machine/program_end.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

using testing::Repeat;

// Draws fills, frames and shadows through the screen unit on a headless machine and reads
// characters and attributes back from its video memory. The machine is declared before the screen,
// which is built on it and writes to it. Places are given as column then row, counted from 1, and
// several tests compare a whole copy of video memory to prove that nothing was written. The last
// tests choose the video segment from the machine's equipment and the mode passed in.
class ScreenTest : public ::testing::Test {
 protected:
  HeadlessMachine machine;
  Screen screen{machine};

  // Both columns are counted from 1 and included, so columns 5 to 8 give four characters starting
  // at index 4.
  std::string Row(int row, int from, int to) {
    return machine.RowText(row).substr(static_cast<size_t>(from - 1),
                                       static_cast<size_t>(to - from + 1));
  }
};

TEST_F(ScreenTest, FillCellsRunsOnPastColumn80AndCountZeroWritesNothing) {
  // Cells follow one another in memory row by row, so three cells from column 80 of row 1 are that
  // one and columns 1 and 2 of row 2.
  screen.FillCells(CellWord('x', 0x1E), 80, 1, 3);
  EXPECT_EQ(machine.CharAt(80, 1), 'x');
  EXPECT_EQ(machine.CharAt(1, 2), 'x');
  EXPECT_EQ(machine.CharAt(2, 2), 'x');
  EXPECT_EQ(machine.CharAt(3, 2), ' ');
  EXPECT_EQ(machine.AttrAt(1, 2), 0x1E);

  const VideoMemory before = machine.Video();
  screen.FillCells(CellWord('y', 0x1E), 10, 10, 0);
  EXPECT_EQ(machine.Video(), before);
}

TEST_F(ScreenTest, RunsPastTheLastCellAreNotWritten) {
  // Only two cells remain from column 79 of row 25, so three of the five must be dropped rather
  // than written past the end of video memory.
  screen.FillCells(CellWord('z', 0x07), 79, 25, 5);
  EXPECT_EQ(machine.CharAt(79, 25), 'z');
  EXPECT_EQ(machine.CharAt(80, 25), 'z');
  screen.PaintAttributes(0x4F, 80, 25, 3);
  EXPECT_EQ(machine.AttrAt(80, 25), 0x4F);
}

TEST_F(ScreenTest, PaintAttributesKeepsCharacters) {
  screen.FillCells(CellWord('a', 0x07), 5, 5, 4);
  screen.PaintAttributes(0x74, 6, 5, 2);
  EXPECT_EQ(Row(5, 5, 8), "aaaa");
  // Column 5 starts at digit 8, two digits to a cell, so the eight digits cover columns 5 to 8, of
  // which only 6 and 7 were painted.
  EXPECT_EQ(machine.RowAttributes(5).substr(8, 8), "07747407");
}

TEST_F(ScreenTest, AttributeIsASumNotAnOr) {
  // Foreground 9 plus background 19h gives 22h, where or-ing would give 19h.
  screen.DrawFrame(1, 1, 2, 1, 0, '#', 0x09, 0x19, 0, 0);
  EXPECT_EQ(machine.AttrAt(1, 1), 0x22);
}

TEST_F(ScreenTest, StyleZeroOnlyFills) {
  // The fill's attribute is 0x0F + 0x10 = 0x1F. The frame's pair would add up to 0x4E, which must
  // not appear with style 0.
  screen.DrawFrame(3, 3, 6, 5, 0, '.', 0x0F, 0x10, 0x0E, 0x40);
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(Row(row, 2, 7), " .... ");
    EXPECT_EQ(machine.AttrAt(3, row), 0x1F);
  }
}

TEST_F(ScreenTest, DoubleFrameCornersEdgesAndFill) {
  // The first colour pair belongs to the fill and the second to the frame, so the inside gets 0x00
  // + 0x20 = 0x20 and the border 0x0E + 0x10 = 0x1E.
  screen.DrawFrame(10, 5, 15, 8, 2, ' ', 0x00, 0x20, 0x0E, 0x10);
  EXPECT_EQ(Row(5, 10, 15), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(Row(6, 10, 15), "\xBA    \xBA");
  EXPECT_EQ(Row(7, 10, 15), "\xBA    \xBA");
  EXPECT_EQ(Row(8, 10, 15), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(machine.AttrAt(10, 5), 0x1E);
  EXPECT_EQ(machine.AttrAt(12, 6), 0x20);
}

struct DegenerateFrame {
  const char* name;
  int left, top, right, bottom, style;
  std::vector<std::string> rows;  // from row `top` on, columns left..right
};

void PrintTo(const DegenerateFrame& frame, std::ostream* os) { *os << frame.name; }

class DegenerateFrameTest : public ScreenTest,
                            public ::testing::WithParamInterface<DegenerateFrame> {};

TEST_P(DegenerateFrameTest, DrawsOnlyWhatFits) {
  const DegenerateFrame& f = GetParam();
  screen.DrawFrame(static_cast<uint16_t>(f.left), static_cast<uint16_t>(f.top),
                   static_cast<uint16_t>(f.right), static_cast<uint16_t>(f.bottom),
                   static_cast<uint16_t>(f.style), '.', 0x07, 0x00, 0x07, 0x00);
  for (size_t i = 0; i < f.rows.size(); ++i) {
    EXPECT_EQ(Row(f.top + static_cast<int>(i), f.left, f.right), f.rows[i]) << "row " << i;
  }
  // Nothing outside the rectangle changed.
  EXPECT_EQ(machine.CharAt(f.right + 1, f.top), ' ');
  // A left side drawn one row too far would show in this cell, just under the bottom left corner.
  EXPECT_EQ(machine.CharAt(f.left, f.bottom + 1), ' ');
}

// Where parts of a frame share a cell, the bottom wins over the top and the right over the left:
// one row shows the bottom corners and edge, one column the right-hand corners. Edges fill only
// the cells between corners, so a frame two columns wide has none.
INSTANTIATE_TEST_SUITE_P(
    Frames, DegenerateFrameTest,
    ::testing::Values(
        DegenerateFrame{"TwoColumnsHaveNoEdges",
                        5,
                        5,
                        6,
                        8,
                        1,
                        {"\xDA\xBF", "\xB3\xB3", "\xB3\xB3", "\xC0\xD9"}},
        DegenerateFrame{
            "TwoRowsHaveNoSides", 5, 5, 9, 6, 1, {"\xDA\xC4\xC4\xC4\xBF", "\xC0\xC4\xC4\xC4\xD9"}},
        DegenerateFrame{"OneRowTakesTheBottomEdge", 5, 5, 9, 5, 2, {"\xC8\xCD\xCD\xCD\xBC"}},
        DegenerateFrame{"OneColumnHasNoRunawayEdge", 5, 5, 5, 7, 1, {"\xBF", "\xB3", "\xD9"}},
        DegenerateFrame{
            "HalfBlocks",
            5,
            5,
            8,
            9,
            3,
            {"\xDC\xDC\xDC\xDC", "\xDB..\xDB", "\xDB..\xDB", "\xDB..\xDB", "\xDF\xDF\xDF\xDF"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The shadow is moved one cell right and down from the box: row 9 from column 11 to 21, which is
// 11 cells, and column 21 from row 6 to 9.
TEST_F(ScreenTest, ShadowBelowAndRight) {
  screen.DrawShadow(10, 5, 20, 8, 0xB1, 0x08, 0x00);
  EXPECT_EQ(Row(9, 10, 22), " " + Repeat('\xB1', 11) + " ");
  for (int row = 5; row <= 10; ++row) {
    const bool shaded = row >= 6 && row <= 9;
    EXPECT_EQ(machine.CharAt(21, row), shaded ? 0xB1 : ' ') << "row " << row;
  }
  EXPECT_EQ(machine.AttrAt(21, 9), 0x08);
}

// The first box would need column 81 and the second row 26. Not even the part of the shadow that
// fits is drawn.
TEST_F(ScreenTest, ShadowLeavingTheScreenIsDroppedWhole) {
  const VideoMemory before = machine.Video();
  screen.DrawShadow(70, 5, 80, 8, 0xDB, 0, 0);
  screen.DrawShadow(10, 20, 20, 25, 0xDB, 0, 0);
  EXPECT_EQ(machine.Video(), before);
}

TEST(SelectVideoSegment, MonochromeOutsideMode7EndsSilently) {
  HeadlessSetup setup;
  // Bits 4 and 5 of the PC's equipment word, both set, report a monochrome display, which does not
  // go with mode 3.
  setup.equipment_word = 0x0030;
  setup.video_mode = 3;
  HeadlessMachine machine(setup);
  Screen screen(machine);
  const VideoMemory before = machine.Video();
  try {
    screen.SelectVideoSegment(3);
    // FAIL returns from the test, so the checks after the try block run only when ProgramEnd was
    // thrown.
    FAIL() << "expected the program to end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  EXPECT_EQ(machine.Video(), before);

  // The same monochrome machine is accepted once mode 7 is passed in, although its setup still
  // says mode 3.
  Screen mode7(machine);
  mode7.SelectVideoSegment(7);
  EXPECT_EQ(mode7.VideoSegment(), kMonochromeSegment);
}

TEST(SelectVideoSegment, ColourEquipmentUsesTheColourSegment) {
  HeadlessMachine machine;
  Screen screen(machine);
  screen.SelectVideoSegment(3);
  EXPECT_EQ(screen.VideoSegment(), kColourSegment);
}

}  // namespace
}  // namespace molvek
