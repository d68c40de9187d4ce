// The screen as plain text with colour escapes: how the terminal machine leaves its last
// frame on the normal screen when the program ends, so that the closing lists and farewell
// lines stay in the terminal as the old program left them on its screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hosts/terminal/cp437.h"
#include "machine/types/video_types.h"

namespace molvek {

// How many colours the terminal shows: none, the eight basic ones (bright foregrounds drawn
// bold), or all sixteen of the old adapter.
enum class ColorDepth { kNone, kEight, kSixteen };

// The terminal's colour number (curses and ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white) of the adapter's colour 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
int TerminalColor(int adapter_color);

// The colour pair that draws attribute `attribute` at `depth`: 1 + foreground + 16 x
// background at sixteen colours; at eight, one of 64 pairs with white on black as pair 0
// (the terminal's default pair); 0 without colours.
int ColorPair(uint8_t attribute, ColorDepth depth);

// The select-graphic-rendition sequence that draws `attribute` at `depth` (empty without
// colours).
std::string AttributeEscape(uint8_t attribute, ColorDepth depth);

// The colour adapter's colour 0-15 as red, green and blue in 0-255.
std::array<int, 3> AdapterRgb(int adapter_color);

// `cell` as an eight-colour terminal is to draw it. There dark grey is bold black, which
// terminals that brighten bold letters but not blocks (mlterm) leave black: dark grey on a
// shade or full block becomes the shade, with black or light grey on black, light grey or its
// own background, whose blend looks closest (dark grey █ on black: light grey ▒ on black).
// Other cells stay.
uint16_t EightColourCell(uint16_t cell);

enum class TextEncoding { kUtf8, kAscii };

// Rows 1 to the last row that shows anything, each without its trailing blanks, at most
// `columns` cells wide, colours reset and a line break at the end of each row.
std::string FrameText(const VideoMemory& cells, ColorDepth depth, TextEncoding encoding,
                      GlyphSet glyphs, int columns);

// Appends `ch` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace molvek
