// The mouse unit on the headless machine's driver: pointer visibility, reads and clicks
// with their repeat delay, the window, the position and the text pointer.
#include "program/input/mouse.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_machine.h"

namespace molvek {
namespace {

// Runs the Mouse unit straight on a headless machine, without a Program. Scripted events change
// the driver's pointer and buttons as virtual time passes, and the tests compare what the unit
// then reads with its fields, the driver's call counts and the clock. The fixture calls Start and
// then MouseReset, so a test begins with the driver found and the pointer hidden. Virtual time
// lets the repeat waits be checked to the nanosecond.
constexpr int64_t kMs = 1'000'000;

class MouseTest : public ::testing::Test {
 protected:
  MouseTest() {
    mouse.Start();
    mouse.MouseReset();
  }

  HeadlessMachine machine;
  Mouse mouse{machine};
};

TEST_F(MouseTest, ResetFindsTheDriverAndLeavesThePointerHidden) {
  EXPECT_TRUE(mouse.MousePresent);
  EXPECT_FALSE(mouse.PointerVisible);

  HeadlessSetup setup;
  // A status of 0 is the reset's answer for no driver.
  setup.mouse_status = 0;
  HeadlessMachine bare(setup);
  Mouse absent(bare);
  absent.MouseReset();
  EXPECT_FALSE(absent.MousePresent);
}

TEST_F(MouseTest, ShowAndHideCallTheDriverOnlyWhenVisibilityChanges) {
  // The pointer is hidden already, so the driver must not be called.
  mouse.MouseHide();
  EXPECT_EQ(machine.DriverHideCalls(), 0);
  mouse.MouseShow();
  mouse.MouseShow();
  EXPECT_EQ(machine.DriverShowCalls(), 1);
  mouse.MouseHide();
  EXPECT_EQ(machine.DriverHideCalls(), 1);
  EXPECT_FALSE(mouse.PointerVisible);
  EXPECT_FALSE(machine.Driver().Visible());

  mouse.MouseShow();
  // Were PointerVisible left true, the next MouseShow would skip the driver and the pointer would
  // stay hidden.
  mouse.MouseReset();  // the driver hides its pointer; the unit forgets it showed it
  EXPECT_FALSE(mouse.PointerVisible);
}

TEST_F(MouseTest, HeldButtonRepeatsEvery350MsAndTheFirstCallAfterReleaseWaits) {
  machine.Mouse(10, 5, kLeftButton, 100);
  machine.Mouse(10, 5, 0, 1100);  // released at 1200 ms
  machine.Delay(100);

  const int64_t start = machine.Now_ns();
  EXPECT_TRUE(mouse.MouseClicked());  // at once
  EXPECT_EQ(machine.Now_ns(), start);
  EXPECT_EQ(mouse.Column(), 10);
  EXPECT_EQ(mouse.Row(), 5);
  // A repeat call waits 350 ms and then reads: started at 100 ms, these two return at 450 and 800
  // ms.
  for (int repeat = 1; repeat <= 2; ++repeat) {
    EXPECT_TRUE(mouse.MouseClicked());
    EXPECT_EQ(machine.Now_ns(), start + repeat * 350 * kMs);
  }
  EXPECT_TRUE(mouse.MouseClicked());   // 1150 ms: still held
  EXPECT_FALSE(mouse.MouseClicked());  // 1500 ms: released, after the wait
  EXPECT_EQ(machine.Now_ns(), start + 4 * 350 * kMs);
  EXPECT_FALSE(mouse.MouseClicked());  // no wait any more
  EXPECT_EQ(machine.Now_ns(), start + 4 * 350 * kMs);
}

struct ButtonCase {
  const char* name;
  uint16_t before;  // buttons at the read before
  uint16_t now;
  uint8_t button_code;
  bool clicked;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class MouseButtonTest : public MouseTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MouseButtonTest, DecodesButtonsAndLeavesTheCodeOnTheMiddleButton) {
  const ButtonCase& c = GetParam();
  machine.Mouse(1, 1, c.before, 0);
  machine.Mouse(1, 1, c.now, 1);
  machine.Delay(0);
  // Gives ButtonCode the value from the earlier buttons, which the next read may leave in place.
  mouse.MouseRead();
  mouse.ClickHeld = false;  // this case is about the decoding, not the repeat wait
  machine.Delay(1);
  EXPECT_EQ(mouse.MouseClicked(), c.clicked);
  EXPECT_EQ(mouse.ButtonCode, c.button_code);
  EXPECT_EQ(mouse.MouseButtons, c.now);
}

// Button values 0 to 3 are copied into the code. With the middle bit set the code stays: 4 after
// left keeps 1 and still counts as a click, and 5 after right keeps 2.
INSTANTIATE_TEST_SUITE_P(Buttons, MouseButtonTest,
                         ::testing::Values(ButtonCase{"None", 0, 0, 0, false},
                                           ButtonCase{"Left", 0, 1, 1, true},
                                           ButtonCase{"Right", 0, 2, 2, true},
                                           ButtonCase{"Both", 0, 3, 3, true},
                                           ButtonCase{"MiddleAfterNone", 0, 4, 0, false},
                                           ButtonCase{"MiddleAfterLeft", 1, 4, 1, true},
                                           ButtonCase{"MiddleAndLeftAfterRight", 2, 5, 2, true},
                                           ButtonCase{"ReleasedAfterLeft", 1, 0, 0, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MouseTest, WindowHoldsThePointerOnColumns4To42AndRows2To21) {
  // Cells count from 0 and are 8 units wide and high, so X runs from 3 * 8 = 24 to 41 * 8 = 328
  // and Y from 8 to 160. Column() is X / 8 + 1, which gives 4 to 42.
  mouse.MouseSetWindow(3, 1, 41, 20);
  machine.Mouse(80, 25, 0, 0);
  machine.Delay(0);
  mouse.MouseRead();
  EXPECT_EQ(mouse.MouseX, 328);
  EXPECT_EQ(mouse.MouseY, 160);
  machine.Mouse(1, 1, 0, 1);
  machine.Delay(1);
  mouse.MouseRead();
  EXPECT_EQ(mouse.MouseX, 24);
  EXPECT_EQ(mouse.MouseY, 8);
  EXPECT_EQ(mouse.Column(), 4);
  EXPECT_EQ(mouse.Row(), 2);
}

TEST_F(MouseTest, MoveToTakesCellNumbersFromZero) {
  mouse.MouseMoveTo(10, 5);
  mouse.MouseRead();
  EXPECT_EQ(mouse.MouseX, 80);
  EXPECT_EQ(mouse.MouseY, 40);
  EXPECT_EQ(mouse.Column(), 11);
  EXPECT_EQ(mouse.Row(), 6);
}

TEST_F(MouseTest, PointerGlyphMasksShowTheGlyphWhateverLiesUnder) {
  // The low word is the screen mask, ANDed with the cell, and the high word the cursor mask, XORed
  // in. A screen mask of 0 wipes the cell, so 708Ch, glyph 140 in attribute 70h, remains.
  const uint32_t masks = MouseTextMasks(MouseCharPair(140), MouseAttrPair(0x70));
  EXPECT_EQ(masks & 0xFFFF, 0x0000u);
  EXPECT_EQ(masks >> 16, 0x708Cu);
  // The low bytes CDh and ABh form the screen mask, the high bytes 34h and 12h the cursor mask,
  // with the attribute above the character in both.
  EXPECT_EQ(MouseTextMasks(0x12AB, 0x34CD), 0x3412CDABu);  // the byte pairs cross over
  mouse.MouseSetTextCursor(masks);
  EXPECT_EQ(machine.Driver().ScreenMask(), 0x0000);
  EXPECT_EQ(machine.Driver().CursorMask(), 0x708C);
  EXPECT_EQ(machine.Driver().ApplyPointer(0x1E41), 0x708C);
}

}  // namespace
}  // namespace molvek
