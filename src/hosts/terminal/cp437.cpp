#include "hosts/terminal/cp437.h"

#include <array>
#include <string_view>

namespace molvek {
namespace {

// The pictures of the old font, code by code. Code 0 draws nothing there, so it is a blank;
// code 255 is the font's blank as well.
constexpr std::u32string_view kCodePage =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kCodePage.size() == 256);

// Look-alikes of the program's eighteen pictures, codes 131-148 in order: square outline,
// standing figure, small square, ring, disc (the player's marker), thick cross (the
// computer's), four corner marks, small square (a free point), hollow arrow, arrow (the
// pointer), figure with a flag (quit: a pilcrow, a flag on its pole), hourglass (a
// diagonal cross, its outline), four poses of a figure, two faces. All are one column
// wide and in DejaVu Sans Mono, the common monospace font, and in xterm's bitmap font.
constexpr std::u32string_view kLoadedGlyphs = U"□♀▢○●✚∷▫⇖↖¶╳♙Ψλж☻☺";
static_assert(kLoadedGlyphs.size() == kLastLoadedGlyph - kFirstLoadedGlyph + 1);

constexpr std::string_view kAsciiCodePage =
    " @@v***.#o#o+dd*><|!PS=|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFTOd8fen=+><||/~o..Vn2# ";
static_assert(kAsciiCodePage.size() == 256);

constexpr std::string_view kAsciiLoadedGlyphs = "#YooOX:.^^Q8iYkx@C";
static_assert(kAsciiLoadedGlyphs.size() == kLoadedGlyphs.size());

bool IsLoadedGlyph(uint8_t code, GlyphSet glyphs) {
  return glyphs == GlyphSet::kLoaded && code >= kFirstLoadedGlyph && code <= kLastLoadedGlyph;
}

constexpr std::array<LineArt, 256> MakeLineArtTable() {
  std::array<LineArt, 256> table{};
  auto set = [&table](std::string_view codes, LineArt art) {
    for (char code : codes) table[static_cast<uint8_t>(code)] = art;
  };
  set("\xC4\xCD", LineArt::kHorizontal);
  set("\xB3\xBA", LineArt::kVertical);
  set("\xDA\xC9\xD5\xD6", LineArt::kTopLeft);
  set("\xBF\xBB\xB8\xB7", LineArt::kTopRight);
  set("\xC0\xC8\xD4\xD3", LineArt::kBottomLeft);
  set("\xD9\xBC\xBE\xBD", LineArt::kBottomRight);
  set("\xC3\xCC\xC6\xC7", LineArt::kTeeLeft);
  set("\xB4\xB9\xB5\xB6", LineArt::kTeeRight);
  set("\xC2\xCB\xD1\xD2", LineArt::kTeeTop);
  set("\xC1\xCA\xCF\xD0", LineArt::kTeeBottom);
  set("\xC5\xCE\xD8\xD7", LineArt::kCross);
  set("\xB0", LineArt::kLightShade);
  set("\xB1", LineArt::kMediumShade);
  set("\xB2", LineArt::kDarkShade);
  set("\xDB\xDC\xDD\xDE\xDF", LineArt::kFullBlock);
  return table;
}

constexpr std::array<LineArt, 256> kLineArt = MakeLineArtTable();

}  // namespace

char32_t Cp437ToUnicode(uint8_t code, GlyphSet glyphs) {
  if (IsLoadedGlyph(code, glyphs)) return kLoadedGlyphs[code - kFirstLoadedGlyph];
  return kCodePage[code];
}

std::optional<uint8_t> Cp437FromUnicode(char32_t ch) {
  if (ch < 0x80) return std::nullopt;
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (kCodePage[code] == ch) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

LineArt Cp437LineArt(uint8_t code) { return kLineArt[code]; }

char Cp437ToAscii(uint8_t code, GlyphSet glyphs) {
  if (IsLoadedGlyph(code, glyphs)) return kAsciiLoadedGlyphs[code - kFirstLoadedGlyph];
  return kAsciiCodePage[code];
}

}  // namespace molvek
