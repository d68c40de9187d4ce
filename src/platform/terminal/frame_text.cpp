/*
 * Translates text-mode cells and their attributes into terminal terms: colour numbers, colour
 * pairs, escape sequences and UTF-8 bytes. FrameText puts these together to write a whole screen
 * as lines of text, leaving out blank row ends and blank rows at the bottom. No state is kept
 * between calls, and each row sets and resets its own colours.
 */
#include "platform/terminal/frame_text.h"

#include <algorithm>
#include <array>

namespace molvek {
namespace {

// An attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink in bit
// 7.
uint8_t Foreground(uint8_t attribute) { return attribute & 0x0F; }
uint8_t Background(uint8_t attribute) { return (attribute >> 4) & 0x07; }
bool Blinks(uint8_t attribute) { return (attribute & 0x80) != 0; }

// A cell that shows nothing on a black background: it may be left out at the end of a row.
bool IsBlank(uint16_t cell) {
  const auto character = static_cast<uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  const bool empty = character == 0 || character == ' ' || character == 0xFF;
  // The foreground does not matter: 0x0720 and 0x0E20 are blank, while 0x1720 is not, because its
  // background must still be painted.
  return empty && Background(attribute) == 0 && !Blinks(attribute);
}

}  // namespace

int TerminalColor(int adapter_color) {
  // The adapter has blue in bit 0 and red in bit 2, the terminal the reverse: 4 becomes 1 and 3
  // becomes 6. The bright bit is masked off, so callers add brightness themselves.
  constexpr std::array<int, 8> kTerminalOrder = {0, 4, 2, 6, 1, 5, 3, 7};
  return kTerminalOrder[static_cast<size_t>(adapter_color & 7)];
}

int ColorPair(uint8_t attribute, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::kSixteen:
      // Gives 1 to 128, leaving pair 0 free: 0x1F is 1 + 15 + 16 = 32.
      return 1 + Foreground(attribute) + 16 * Background(attribute);
    case ColorDepth::kEight: {
      // Pair 0 is the terminal's default, set to white on black; black on black takes the
      // number that white on black would have had.
      const int index = Background(attribute) * 8 + (Foreground(attribute) & 7);
      // The bright bit is not in the index, so 0x0F shares pair 0 with 0x07.
      if (index == 7) return 0;
      if (index == 0) return 7;
      return index;
    }
    case ColorDepth::kNone:
      break;
  }
  return 0;
}

std::string AttributeEscape(uint8_t attribute, ColorDepth depth) {
  if (depth == ColorDepth::kNone) return {};
  const uint8_t foreground = Foreground(attribute);
  // The leading 0 drops earlier settings, so an escape does not depend on the one before.
  // Attribute 0x1E gives ESC [ 0;93;44 m at sixteen colours and ESC [ 0;1;33;44 m at eight.
  std::string escape = "\x1B[0";
  auto parameter = [&escape](int value) {
    escape += ';';
    escape += std::to_string(value);
  };
  if (depth == ColorDepth::kSixteen) {
    parameter((foreground >= 8 ? 90 : 30) + TerminalColor(foreground));
  } else {
    if (foreground >= 8) parameter(1);
    parameter(30 + TerminalColor(foreground));
  }
  parameter(40 + TerminalColor(Background(attribute)));
  if (Blinks(attribute)) parameter(5);
  escape += 'm';
  return escape;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // The box line U+2500 takes this branch and becomes E2 94 80.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string FrameText(const VideoMemory& cells, ColorDepth depth, TextEncoding encoding,
                      GlyphSet glyphs, int columns) {
  const int width = std::clamp(columns, 0, kScreenColumns);
  auto row_end = [&](int row) {
    int end = width;
    while (end > 0 && IsBlank(cells[static_cast<size_t>(row * kScreenColumns + end - 1)])) --end;
    return end;
  };
  // Ends at -1 for a blank screen or zero width, and the text is then empty. A blank row above the
  // last used one still gives its line break.
  int last_row = kScreenRows - 1;
  while (last_row >= 0 && row_end(last_row) == 0) --last_row;

  std::string text;
  for (int row = 0; row <= last_row; ++row) {
    const int end = row_end(row);
    // No cell has attribute -1, so the first cell of a row sends its escape again after the reset
    // that closed the row before.
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      const uint16_t cell = cells[static_cast<size_t>(row * kScreenColumns + column)];
      const auto character = static_cast<uint8_t>(cell & 0xFF);
      if (const int cell_attribute = cell >> 8; cell_attribute != attribute) {
        attribute = cell_attribute;
        text += AttributeEscape(static_cast<uint8_t>(attribute), depth);
      }
      if (encoding == TextEncoding::kUtf8) {
        AppendUtf8(text, Cp437ToUnicode(character, glyphs));
      } else {
        text += Cp437ToAscii(character, glyphs);
      }
    }
    // Reset ahead of the line break, so that a coloured background does not spill into the next
    // line.
    if (attribute >= 0 && depth != ColorDepth::kNone) text += "\x1B[0m";
    text += "\r\n";
  }
  return text;
}

}  // namespace molvek
