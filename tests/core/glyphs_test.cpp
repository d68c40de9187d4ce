// The program's glyphs in the loaded font, the adapter checks and the text cursor.
#include "program/display/glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hosts/headless/headless_machine.h"

namespace molvek {
namespace {

// The eighteen shapes, codes 131 to 148, top line first.
const char* const kShapes[kGlyphCount] = {
    "FF 81 81 81 81 81 81 81 81 81 81 81 81 81 81 FF",
    "3C 24 FF 24 3C 18 24 5A 99 99 24 24 24 24 E7 00",
    "00 00 00 00 00 7E 42 42 42 42 7E 00 00 00 00 00",
    "00 00 00 00 3C 42 81 81 81 81 42 3C 00 00 00 00",
    "00 00 00 00 3C 7E FF FF FF FF 7E 3C 00 00 00 00",
    "00 00 00 00 3C 3C FF FF FF FF 3C 3C 00 00 00 00",
    "00 00 00 00 00 66 42 00 00 42 66 00 00 00 00 00",
    "00 00 00 00 E7 81 81 00 00 81 81 E7 00 00 00 00",
    "80 C0 A0 90 88 84 88 90 B0 D8 88 0C 06 03 01 00",
    "00 00 00 00 40 60 70 78 7C 7E 7F 70 60 40 00 00",
    "3C 24 FF 24 3C 10 0F 09 39 4C 14 24 44 22 11 63",
    "FF 7E 3C 18 00 18 3C 7E 7E 3C 18 00 18 3C 7E FF",
    "18 24 24 24 18 10 10 38 58 52 10 18 18 18 18 3C",
    "18 24 24 24 18 10 11 32 2E 48 10 9C A4 44 04 03",
    "00 18 24 24 24 18 10 30 58 94 53 28 44 42 42 63",
    "18 24 24 24 19 52 B4 98 93 15 19 91 A0 40 00 00",
    "00 00 3C 7E FF F3 F3 FF FF FF FF 7E 3C 00 00 00",
    "00 00 3C 7E FC F0 F0 E0 F0 F8 FC 7E 3C 00 00 00",
};

// A character's lines in the loaded font, as "XX XX ...".
std::string LoadedShape(const HeadlessMachine& machine, int code) {
  // Taken from the loaded font, so the same helper serves the 16-line VGA and the 14-line EGA
  // font.
  const int lines = machine.LoadedBytesPerChar();
  std::string text;
  // Room for a blank, two hex digits and the closing null.
  char digits[4];
  for (int line = 0; line < lines; ++line) {
    // The font is one flat array with the lines of each character side by side: with 16 lines,
    // code 131 starts at byte 2096. The first line gets no leading blank, which keeps the text
    // equal in form to kShapes.
    std::snprintf(digits, sizeof digits, line == 0 ? "%02X" : " %02X",
                  machine.LoadedFont()[static_cast<size_t>(code * lines + line)]);
    text += digits;
  }
  return text;
}

// Builds the same text form as LoadedShape from the ROM font, so the two can be compared as
// strings.
std::string RomShape(int code, int lines) {
  std::string text;
  char digits[4];
  for (int line = 0; line < lines; ++line) {
    std::snprintf(digits, sizeof digits, line == 0 ? "%02X" : " %02X",
                  HeadlessMachine::RomFontByte(code, line));
    text += digits;
  }
  return text;
}

TEST(GlyphsTest, VgaFontCarriesTheEighteenShapesAndRomShapesElsewhere) {
  HeadlessMachine machine;
  ASSERT_TRUE(LoadGlyphs(machine));
  ASSERT_EQ(machine.LoadedBytesPerChar(), 16);
  // 256 characters of 16 bytes: the whole character set is loaded, not just the program's shapes.
  ASSERT_EQ(machine.LoadedFont().size(), 4096u);
  for (int code = kFirstGlyph; code < kFirstGlyph + kGlyphCount; ++code) {
    EXPECT_EQ(LoadedShape(machine, code), kShapes[code - kFirstGlyph]) << "code " << code;
  }
  // 130 and 149 are the direct neighbours of the range 131 to 148, so a load that starts one code
  // early or runs one too far shows up here.
  for (int code : {0, 65, 130, 149, 255}) {
    EXPECT_EQ(LoadedShape(machine, code), RomShape(code, 16)) << "code " << code;
  }
}

TEST(GlyphsTest, EgaFontKeepsTheFirstFourteenLinesOfEachShape) {
  HeadlessSetup setup;
  setup.refresh_control = 0;  // an EGA: no VGA refresh control
  HeadlessMachine machine(setup);
  ASSERT_TRUE(LoadGlyphs(machine));
  ASSERT_EQ(machine.LoadedBytesPerChar(), 14);
  ASSERT_EQ(machine.LoadedFont().size(), 256u * 14);
  for (int code = kFirstGlyph; code < kFirstGlyph + kGlyphCount; ++code) {
    // Fourteen lines take 28 digits and 13 blanks, hence 41 characters; the last two lines of each
    // shape are cut off.
    EXPECT_EQ(LoadedShape(machine, code), std::string(kShapes[code - kFirstGlyph]).substr(0, 41))
        << "code " << code;
  }
  // A worked case: 142 - 131 = 11 picks the twelfth shape, which ends here in 18 3C and loses its
  // closing 7E FF.
  EXPECT_EQ(LoadedShape(machine, 142), "FF 7E 3C 18 00 18 3C 7E 7E 3C 18 00 18 3C");
  EXPECT_EQ(LoadedShape(machine, 130), RomShape(130, 14));
  EXPECT_EQ(LoadedShape(machine, 149), RomShape(149, 14));
}

TEST(GlyphsTest, LoadingLeavesTheScreenAsItWas) {
  HeadlessMachine machine;
  // A marked cell, set before loading: character 41 hex with attribute 1E hex. It must survive
  // because the font is loaded while the screen is in use.
  machine.Video()[123] = 0x1E41;
  ASSERT_TRUE(LoadGlyphs(machine));
  EXPECT_EQ(machine.Video()[123], 0x1E41);
}

TEST(GlyphsTest, WithoutAnEgaClassAdapterNothingIsLoaded) {
  HeadlessSetup setup;
  // The first value is above the limit of 1, so the adapter check fails and LoadGlyphs must return
  // false before it touches the font.
  setup.ega = {2, 0};
  HeadlessMachine machine(setup);
  EXPECT_FALSE(LoadGlyphs(machine));
  EXPECT_TRUE(machine.LoadedFont().empty());
}

struct EgaCase {
  uint8_t bh;
  uint8_t bl;
  bool answer;
};

// The cases sit on both sides of each limit: {1, 3} is the highest pair accepted, while 2 in the
// first value or 4 in the second is refused. {0, 0x10} makes sure the larger values of the second
// byte are refused as well.
TEST(GlyphsTest, EgaClassCheckWantsColourFlagAtMostOneAndMemoryCodeAtMostThree) {
  const EgaCase cases[] = {{0, 0, true},  {1, 3, true},     {0, 3, true},     {2, 0, false},
                           {0, 4, false}, {0, 0x10, false}, {1, 0x10, false}, {0xFF, 0, false}};
  for (const EgaCase& c : cases) {
    HeadlessSetup setup;
    setup.ega = {c.bh, c.bl};
    HeadlessMachine machine(setup);
    EXPECT_EQ(IsEgaOrVga(machine), c.answer) << int{c.bh} << " " << int{c.bl};
  }
}

// One bit alone is not enough. 0x00EF has bit 5 but not bit 4 and is not monochrome; 0xFF30 has
// both, and its upper byte must not matter.
TEST(GlyphsTest, MonochromeIsBothEquipmentBitsFourAndFive) {
  for (uint16_t word : {0x0000, 0x0010, 0x0020, 0x0030, 0xFF30, 0x00EF}) {
    HeadlessSetup setup;
    setup.equipment_word = word;
    HeadlessMachine machine(setup);
    EXPECT_EQ(IsMonochrome(machine), (word & 0x30) == 0x30) << word;
  }
}

TEST(GlyphsTest, CursorIsHiddenAndRestoredByTheVideoMode) {
  for (uint8_t mode : {3, 7}) {
    HeadlessSetup setup;
    setup.video_mode = mode;
    HeadlessMachine machine(setup);
    HideCursor(machine);
    // Bit 5 of the high byte switches the text cursor off.
    EXPECT_EQ(machine.CursorShape(), 0x2000);
    RestoreCursor(machine);
    // Start and end line of the cursor: 11 to 12 in monochrome mode 7, 6 to 7 in colour mode 3.
    // The shape follows the video mode, not the one in force before hiding.
    EXPECT_EQ(machine.CursorShape(), mode == 7 ? 0x0B0C : 0x0607);
  }
}

}  // namespace
}  // namespace molvek
