/*
 * Checks the tables that turn code page 437 bytes into Unicode, plain ASCII and line-drawing
 * shapes, and the way back from Unicode. Where a rule must hold for the whole code page, the tests
 * walk all 256 codes in both glyph sets, the code page's own and the one with the game's loaded
 * glyphs; elsewhere they compare chosen codes.
 */
#include "hosts/terminal/cp437.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <set>

namespace molvek {
namespace {

TEST(Cp437Test, Anchors) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(25), U'↓');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(130), U'é');
  EXPECT_EQ(Cp437ToUnicode(177), U'▒');
  EXPECT_EQ(Cp437ToUnicode(181), U'╡');
  EXPECT_EQ(Cp437ToUnicode(198), U'╞');
  EXPECT_EQ(Cp437ToUnicode(201), U'╔');
  EXPECT_EQ(Cp437ToUnicode(219), U'█');
  EXPECT_EQ(Cp437ToUnicode(225), U'ß');
  EXPECT_EQ(Cp437ToUnicode(254), U'■');
}

TEST(Cp437Test, LoadedGlyphsReplaceOnlyTheirCodes) {
  EXPECT_EQ(Cp437ToUnicode(135), U'ç');
  EXPECT_EQ(Cp437ToUnicode(135, GlyphSet::kLoaded), U'●');
  EXPECT_EQ(Cp437ToUnicode(136, GlyphSet::kLoaded), U'✚');
  EXPECT_EQ(Cp437ToUnicode(130, GlyphSet::kLoaded), U'é');
  EXPECT_EQ(Cp437ToUnicode(149, GlyphSet::kLoaded), U'ò');
  // The pictures the game tells apart must look different.
  std::set<char32_t> shapes;
  for (int code : {132, 135, 136, 138, 140, 141, 142}) {
    shapes.insert(Cp437ToUnicode(static_cast<uint8_t>(code), GlyphSet::kLoaded));
  }
  // The set drops duplicates, so two codes drawn with the same character would leave fewer than
  // seven.
  EXPECT_EQ(shapes.size(), 7u);
}

// A character drawn two columns wide (or not at all) would break the 80-column grid.
TEST(Cp437Test, EveryCharacterIsOneColumnWide) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  // wcwidth goes by the thread's current locale, and in the plain C locale it may give -1 for
  // characters beyond ASCII.
  const locale_t previous = uselocale(utf8);
  for (GlyphSet glyphs : {GlyphSet::kCodePage, GlyphSet::kLoaded}) {
    for (int code = 0; code < 256; ++code) {
      const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(code), glyphs);
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(ch)), 1) << "code " << code;
    }
  }
  // The old locale goes back first, because a locale must not be freed while the thread still uses
  // it.
  uselocale(previous);
  freelocale(utf8);
}

// Only codes from 128 up map back; a plain ASCII letter gives nullopt, just as a character outside
// the code page does.
TEST(Cp437Test, UpperHalfMapsBackFromUnicode) {
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(code))), code);
  }
  EXPECT_EQ(Cp437FromUnicode(U'A'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
}

TEST(Cp437Test, AsciiStandInsArePrintable) {
  for (GlyphSet glyphs : {GlyphSet::kCodePage, GlyphSet::kLoaded}) {
    for (int code = 0; code < 256; ++code) {
      const char ch = Cp437ToAscii(static_cast<uint8_t>(code), glyphs);
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "code " << code;
    }
  }
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(Cp437ToAscii(static_cast<uint8_t>(code)), code);
  }
  EXPECT_NE(Cp437ToAscii(135, GlyphSet::kLoaded), Cp437ToAscii(136, GlyphSet::kLoaded));
}

// Single and double lines share one shape: 0xC4 and 0xCD are both horizontal. The half block 0xDC
// counts as a full block, and letters and accented characters give kNone.
TEST(Cp437Test, LineArtFoldsDoubleLines) {
  EXPECT_EQ(Cp437LineArt(0xC4), LineArt::kHorizontal);
  EXPECT_EQ(Cp437LineArt(0xCD), LineArt::kHorizontal);
  EXPECT_EQ(Cp437LineArt(0xBA), LineArt::kVertical);
  EXPECT_EQ(Cp437LineArt(0xC9), LineArt::kTopLeft);
  EXPECT_EQ(Cp437LineArt(0xBC), LineArt::kBottomRight);
  EXPECT_EQ(Cp437LineArt(0xB5), LineArt::kTeeRight);
  EXPECT_EQ(Cp437LineArt(0xC6), LineArt::kTeeLeft);
  EXPECT_EQ(Cp437LineArt(0xB1), LineArt::kMediumShade);
  EXPECT_EQ(Cp437LineArt(0xDC), LineArt::kFullBlock);
  EXPECT_EQ(Cp437LineArt('A'), LineArt::kNone);
  EXPECT_EQ(Cp437LineArt(0x87), LineArt::kNone);
}

}  // namespace
}  // namespace molvek
