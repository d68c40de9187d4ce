// The console: writes at the cursor in TextAttr, wrapping and scrolling like a console.
#include "machine/console.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_machine.h"

namespace molvek {
namespace {

// Each test gets a fresh machine and calls Start itself, so that it can first prepare the screen
// that Start reads.
class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessMachine machine;
  // Built from the machine, so it must stay declared after it: members are constructed in the
  // order of declaration.
  Console console{machine};
};

TEST_F(ConsoleTest, TextAttrStartsFromTheCellUnderTheCursorWithoutBlink) {
  // The high byte of a cell is its attribute and the low byte its character. Bit 7 of the
  // attribute is blink, so 0xCE comes out as 0x4E.
  machine.Video()[0] = 0xCE41;  // blinking yellow on red
  console.Start();
  EXPECT_EQ(console.TextAttr, 0x4E);
}

TEST_F(ConsoleTest, WriteWrapsAtColumn80AndScrollsAtTheBottom) {
  console.Start();
  console.TextAttr = 0x1F;
  console.GotoXY(1, 1);
  console.Write("top");
  console.GotoXY(79, 25);
  console.Write("abc");
  // "c" passed column 80 of row 25: the screen moved up one row.
  EXPECT_EQ(machine.RowText(24).substr(78, 2), "ab");
  // "a" and "b" fill columns 79 and 80, and "c" wraps onto the fresh bottom row, which leaves the
  // cursor at column 2.
  EXPECT_EQ(machine.CharAt(1, 25), 'c');
  EXPECT_EQ(machine.AttrAt(2, 25), 0x1F);  // the new row is cleared in TextAttr
  EXPECT_NE(machine.RowText(1).substr(0, 3), "top");
  EXPECT_EQ(console.WhereX(), 2);
  EXPECT_EQ(console.WhereY(), 25);
}

TEST_F(ConsoleTest, LineBreakOnTheLastRowScrolls) {
  console.Start();
  console.GotoXY(5, 25);
  console.Write("x");
  console.WriteLn();
  EXPECT_EQ(machine.CharAt(5, 24), 'x');
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 25);
}

TEST_F(ConsoleTest, NumbersAreRightAlignedAndBellBeeps) {
  console.Start();
  console.GotoXY(1, 3);
  console.WriteNumber(7, 5);
  // A number wider than its field is written in full: four blanks and "7", then all six digits,
  // make 11 columns. The bell below beeps without moving the cursor from column 12.
  console.WriteNumber(123456, 3);
  EXPECT_EQ(machine.RowText(3).substr(0, 11), "    7123456");
  console.WriteChar(7);
  EXPECT_EQ(machine.Bells(), 1);
  EXPECT_EQ(console.WhereX(), 12);
}

TEST_F(ConsoleTest, ClearScreenAndClearToEndOfRowUseTextAttr) {
  console.Start();
  console.TextAttr = 0x20;
  console.ClrScr();
  EXPECT_EQ(machine.AttrAt(80, 25), 0x20);
  EXPECT_EQ(console.WhereX(), 1);
  console.GotoXY(1, 2);
  console.Write("hello");
  console.TextAttr = 0x30;
  console.GotoXY(3, 2);
  // Clears from the cursor's own column to column 80: "he" keeps its old attribute, and row 3 is
  // not touched.
  console.ClrEol();
  EXPECT_EQ(machine.RowText(2).substr(0, 5), "he   ");
  EXPECT_EQ(machine.AttrAt(80, 2), 0x30);
  EXPECT_EQ(machine.AttrAt(1, 2), 0x20);
  EXPECT_EQ(machine.CharAt(1, 3), ' ');
}

TEST_F(ConsoleTest, CursorPositionsOffTheScreenAreIgnored) {
  console.Start();
  console.GotoXY(10, 10);
  // Each bad call has one coordinate that would be valid alone. The cursor staying at (10, 10)
  // shows that the whole call is dropped, not just the bad half.
  console.GotoXY(0, 5);
  console.GotoXY(81, 5);
  console.GotoXY(5, 26);
  EXPECT_EQ(console.WhereX(), 10);
  EXPECT_EQ(console.WhereY(), 10);
}

}  // namespace
}  // namespace molvek
