// The web page's keys and pointer as the PC gets them: browser key events to BIOS key words
// (by the character the layout types, or by the key's place), and pointer reports to mouse
// actions on cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/web/page_input.h"

namespace molvek {
namespace {

struct KeyCase {
  std::string code;
  std::string key;
  uint8_t modifiers;
  KeyWord expected;
  uint8_t flags;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.code << " \"" << c.key << "\" modifiers " << int{c.modifiers};
}

class WebKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WebKeyTest, GivesTheOldKeyWord) {
  const KeyCase& c = GetParam();
  const std::optional<HostEvent> event = TranslateDomKey({c.code, c.key, c.modifiers});
  ASSERT_TRUE(event.has_value());
  const auto* key = std::get_if<HostKey>(&*event);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->key, c.expected) << std::hex << int{key->key.character} << " "
                                  << int{key->key.scan};
  EXPECT_EQ(key->shift_flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WebKeyTest,
    ::testing::Values(
        // Characters by what the layout types, with the US key that types them.
        KeyCase{"KeyY", "y", 0, {'y', scan::kY}, 0},
        KeyCase{"KeyZ", "y", 0, {'y', scan::kY}, 0},  // a German keyboard's Y
        KeyCase{"KeyN", "N", kDomShift, {'N', scan::kN}, kLeftShiftFlag},
        KeyCase{"Space", " ", 0, {' ', scan::kSpace}, 0},
        KeyCase{"KeyQ", "@", kDomCtrl | kDomAlt | kDomAltGraph, {'@', 0x03}, 0},
        // Keys without a character, by their place.
        KeyCase{"Escape", "Escape", 0, {0x1B, scan::kEsc}, 0},
        KeyCase{"Enter", "Enter", 0, {0x0D, scan::kEnter}, 0},
        KeyCase{"NumpadEnter", "Enter", 0, {0x0D, scan::kEnter}, 0},
        KeyCase{"Enter", "Enter", kDomCtrl, {0x0A, scan::kEnter}, kCtrlFlag},
        KeyCase{"Backspace", "Backspace", kDomCtrl, {0x7F, scan::kBackspace}, kCtrlFlag},
        KeyCase{"Tab", "Tab", kDomShift, {0, scan::kTab}, kLeftShiftFlag},
        KeyCase{"ArrowUp", "ArrowUp", 0, {0, scan::kUp}, 0},
        KeyCase{"ArrowLeft", "ArrowLeft", kDomCtrl, {0, 0x73}, kCtrlFlag},
        KeyCase{"Home", "Home", kDomAlt, {0, 0x97}, kAltFlag}, KeyCase{"F1", "F1", 0, {0, 0x3B}, 0},
        KeyCase{"F1", "F1", kDomShift, {0, 0x54}, kLeftShiftFlag},
        KeyCase{"F12", "F12", 0, {0, 0x86}, 0},
        // Ctrl and Alt with letters and digits: by the layout's letter.
        KeyCase{"KeyC", "c", kDomCtrl, {0x03, scan::kC}, kCtrlFlag},
        KeyCase{"KeyX", "x", kDomAlt, {0, 0x2D}, kAltFlag},
        KeyCase{"Digit1", "1", kDomAlt, {0, 0x78}, kAltFlag},
        // The keypad: digits with Num Lock on, the cursor block's keys with it off.
        KeyCase{"Numpad7", "7", kDomNumLock, {'7', 0x47}, kNumLockFlag},
        KeyCase{"Numpad8", "ArrowUp", 0, {0, scan::kUp}, 0},
        KeyCase{"NumpadSubtract", "-", kDomNumLock, {'-', 0x4A}, kNumLockFlag}));

TEST(WebKeyTest, CtrlBreakBreaksAndKeysWithoutAnAnswerGiveNothing) {
  const std::optional<HostEvent> pause = TranslateDomKey({"Pause", "Cancel", kDomCtrl});
  ASSERT_TRUE(pause.has_value());
  EXPECT_TRUE(std::holds_alternative<HostBreak>(*pause));

  const DomKey nothing[] = {
      {"ShiftLeft", "Shift", kDomShift}, {"ControlRight", "Control", kDomCtrl},
      {"BracketLeft", "Dead", 0},        {"Semicolon", "\xC3\xA9", 0},  // é
      {"BracketLeft", "[", kDomCtrl},    {"Unidentified", "Unidentified", 0},
      {"MetaLeft", "Meta", kDomMeta},
  };
  for (const DomKey& key : nothing) {
    EXPECT_FALSE(TranslateDomKey(key).has_value()) << key.code << " " << key.key;
  }
}

TEST(WebPointerTest, ReportsMotionPressesAndReleasesOnCells) {
  std::vector<HostEvent> events;
  uint16_t held = TranslatePointer(0, 100, 50, 0, events);
  held = TranslatePointer(held, 100, 50, kLeftButton, events);
  // Left let go and right pressed in one report: the release comes first.
  held = TranslatePointer(held, 719, 399, kRightButton, events);
  held = TranslatePointer(held, 2000, -7, 0, events);
  EXPECT_EQ(held, 0);
  const std::vector<HostEvent> expected = {
      HostMouse{0, 11, 3},  HostMouse{kLeftButton, 11, 3},
      HostMouse{0, 79, 24}, HostMouse{kRightButton, 79, 24},
      HostMouse{0, 79, 0},
  };
  EXPECT_EQ(events, expected);
}

// A finger aims at the board point nearest to it, wherever it is on the canvas: the points
// are every other cell of rows 3 to 21 (1-based), columns 5 to 41.
TEST(WebPointerTest, AimsAtTheNearestPoint) {
  struct Case {
    int x, y;
    ScreenCell cell;  // counted from 0
  } const cases[] = {
      {202, 184, {22, 11}},                      // the middle of K10's cell
      {49, 40, {4, 2}},       {50, 40, {6, 2}},  // half way between two columns of points
      {40, 47, {4, 2}},       {40, 48, {4, 3}},  // half way between two rows
      {202, 10, {22, 2}},                        // the title bar: the top row's point below it
      {600, 200, {40, 12}},                      // the panel right of the board: its edge
      {-5000, -5000, {4, 2}}, {INT32_MAX, INT32_MAX, {40, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPointCell(c.x, c.y), c.cell) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace molvek
