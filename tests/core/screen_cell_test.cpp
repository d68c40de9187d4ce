// The one mapping of a pointing device's place to the text cell the PC is given: the window's
// and the page's pixels, and a terminal's cells, kept on the 80 x 25 screen.
#include "hosts/vga/screen_cell.h"

#include <gtest/gtest.h>

namespace molvek {
namespace {

TEST(ScreenCellTest, PixelsOfNineAndEightDotCells) {
  struct Case {
    int x;
    int y;
    int cell_width;
    ScreenCell cell;
  };
  const Case cases[] = {
      {0, 0, 9, {0, 0}},         {8, 15, 9, {0, 0}},      {9, 16, 9, {1, 1}},
      {224, 200, 9, {24, 12}},   {719, 399, 9, {79, 24}}, {720, 400, 9, {79, 24}},
      {5000, 9000, 9, {79, 24}}, {-1, -1, 9, {0, 0}},     {-9, 17, 9, {0, 1}},
      {639, 399, 8, {79, 24}},   {640, 0, 8, {79, 0}},    {-100000, 100000, 8, {0, 24}},
      {7, 0, 8, {0, 0}},         {8, 0, 8, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " by " << c.cell_width);
    EXPECT_EQ(CellAtPixel(c.x, c.y, c.cell_width, 16), c.cell);
  }
}

TEST(ScreenCellTest, CellsBeyondTheScreenAreKeptOnItsEdge) {
  EXPECT_EQ(ClampedCell(0, 0), (ScreenCell{0, 0}));
  EXPECT_EQ(ClampedCell(79, 24), (ScreenCell{79, 24}));
  EXPECT_EQ(ClampedCell(80, 25), (ScreenCell{79, 24}));
  EXPECT_EQ(ClampedCell(-1, 300), (ScreenCell{0, 24}));
  EXPECT_EQ(ClampedCell(199, -7), (ScreenCell{79, 0}));
}

}  // namespace
}  // namespace molvek
