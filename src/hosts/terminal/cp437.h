// Code page 437 as a modern terminal can show it: each of the 256 codes of the old text
// font as one single-column Unicode character, the program's redefined glyphs 131-148 as
// look-alikes, and plain ASCII for terminals whose locale is not UTF-8.
#pragma once

#include <cstdint>
#include <optional>

namespace molvek {

// First and last code of the glyphs the program loads into the font.
inline constexpr int kFirstLoadedGlyph = 131;
inline constexpr int kLastLoadedGlyph = 148;

// Which shapes the font holds for codes 131-148: the code page's own letters until the
// program loads its glyphs, its pictures afterwards.
enum class GlyphSet : uint8_t { kCodePage, kLoaded };

// The Unicode character that shows `code`. Code 0 shows as a blank, the control codes as
// the pictures the old font drew for them. Every result is one column wide.
char32_t Cp437ToUnicode(uint8_t code, GlyphSet glyphs = GlyphSet::kCodePage);

// The code whose picture `ch` is, for characters typed on a modern keyboard; only codes
// 128-255 are answered (the lower half is ASCII or control codes).
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);

// Line drawing that a terminal without Unicode can still draw with its own alternate
// character set; double lines fold into single ones.
enum class LineArt : uint8_t {
  kNone,
  kHorizontal,
  kVertical,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kTeeLeft,    // ├: the vertical line with a branch to the right
  kTeeRight,   // ┤
  kTeeTop,     // ┬
  kTeeBottom,  // ┴
  kCross,
  kLightShade,
  kMediumShade,
  kDarkShade,
  kFullBlock,
};

// The line-drawing class of `code`, or kNone for codes that are not lines, shades or blocks.
LineArt Cp437LineArt(uint8_t code);

// A printable ASCII stand-in (20h-7Eh) for `code`, for terminals that cannot show Unicode.
char Cp437ToAscii(uint8_t code, GlyphSet glyphs = GlyphSet::kCodePage);

}  // namespace molvek
