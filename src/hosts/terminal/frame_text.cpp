/*
 * Converts video cells, with the character in the low byte and the attribute in the high byte,
 * into text, terminal colours and escape sequences. FrameText renders a whole screen at once: it
 * trims what shows nothing, remaps cells for eight colours, and writes an escape where the
 * attribute changes, then the character in the chosen encoding. No function keeps state between
 * calls, so each can be used alone and in any order.
 */
#include "hosts/terminal/frame_text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace molvek {
namespace {

uint8_t Foreground(uint8_t attribute) { return attribute & 0x0F; }
uint8_t Background(uint8_t attribute) { return (attribute >> 4) & 0x07; }
bool Blinks(uint8_t attribute) { return (attribute & 0x80) != 0; }

// A cell that shows nothing on a black background: it may be left out at the end of a row.
bool IsBlank(uint16_t cell) {
  // The foreground does not matter, as nothing is drawn in it. 0x0720 and 0x0400 are blank; 0x1720
  // has a blue background and 0x8720 blinks, so both are kept.
  const auto character = static_cast<uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  const bool empty = character == 0 || character == ' ' || character == 0xFF;
  return empty && Background(attribute) == 0 && !Blinks(attribute);
}

}  // namespace

std::array<int, 3> AdapterRgb(int adapter_color) {
  constexpr std::array<std::array<int, 3>, 16> kAdapterPalette = {{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  // The mask keeps any argument inside the table. Entry 6 is brown: its green is 0x55, not the
  // 0xAA of a dark yellow.
  return kAdapterPalette[static_cast<size_t>(adapter_color & 15)];
}

uint16_t EightColourCell(uint16_t cell) {
  constexpr uint8_t kDarkGrey = 8;
  // The shades and the full block, with the share of the cell their foreground covers, in
  // quarters.
  constexpr std::array<std::pair<uint8_t, int>, 4> kShades = {
      {{0xB0, 1}, {0xB1, 2}, {0xB2, 3}, {0xDB, 4}}};
  const auto character = static_cast<uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  const auto* shade = std::find_if(kShades.begin(), kShades.end(),
                                   [&](const auto& s) { return s.first == character; });
  // Only dark grey shades and blocks are replaced; other cells come back unchanged.
  if (Foreground(attribute) != kDarkGrey || shade == kShades.end()) return cell;

  // The blend of foreground and background, in quarters of 0-255.
  auto blend = [](int quarters, int foreground, int background) {
    std::array<int, 3> mixed{};
    const std::array<int, 3> front = AdapterRgb(foreground);
    const std::array<int, 3> back = AdapterRgb(background);
    // Left undivided to stay exact: a dark grey full block gives 4 x 0x55 = 340 in each channel.
    for (size_t i = 0; i < 3; ++i) mixed[i] = quarters * front[i] + (4 - quarters) * back[i];
    return mixed;
  };
  const std::array<int, 3> wanted = blend(shade->second, kDarkGrey, Background(attribute));
  // Closest blend first; among equals the background kept, a foreground that shows on it,
  // then the nearest share.
  auto cost = [&](int quarters, int foreground, int background) {
    const std::array<int, 3> mixed = blend(quarters, foreground, background);
    long distance = 0;
    for (size_t i = 0; i < 3; ++i) distance += long{mixed[i] - wanted[i]} * (mixed[i] - wanted[i]);
    // Tuples compare from the left, so the later entries only break ties. 0x08B0 on black wants
    // 85, equally far from black (0) and a light grey quarter (170); black on black loses because
    // it would not show, and the result is 0x07B0.
    return std::make_tuple(distance, background != Background(attribute), foreground == background,
                           std::abs(quarters - shade->second));
  };
  // Any candidate will do as a start, since the loop tries this one too. The strict comparison
  // keeps the first of equals.
  auto best = std::make_tuple(kShades[0], 0, 0);
  auto best_cost = cost(kShades[0].second, 0, 0);
  // Greys only, so that no hue comes in: black and light grey, on those or the background.
  constexpr int kBlack = 0;
  constexpr int kLightGrey = 7;
  const int backgrounds[] = {Background(attribute), kBlack, kLightGrey};
  for (const auto& candidate : kShades) {
    for (const int foreground : {kBlack, kLightGrey}) {
      for (const int background : backgrounds) {
        const auto candidate_cost = cost(candidate.second, foreground, background);
        if (candidate_cost < best_cost) {
          best_cost = candidate_cost;
          best = std::make_tuple(candidate, foreground, background);
        }
      }
    }
  }
  const auto& [chosen, foreground, background] = best;
  // Blink is carried over. Traced for 0x08DB: the wanted 340 equals two quarters of light grey (2
  // x 170) on the black background it has, so the cell becomes 0x07B1.
  const auto new_attribute =
      static_cast<uint16_t>((attribute & 0x80) | background << 4 | foreground);
  return static_cast<uint16_t>(new_attribute << 8 | chosen.first);
}

int TerminalColor(int adapter_color) {
  // The adapter has blue in bit 0 and red in bit 2, the terminal the reverse, so the two bits
  // swap: 1 becomes 4, 6 becomes 3, while 2 and 5 stay. The bright bit is dropped, and callers
  // that need it handle it themselves.
  constexpr std::array<int, 8> kTerminalOrder = {0, 4, 2, 6, 1, 5, 3, 7};
  return kTerminalOrder[static_cast<size_t>(adapter_color & 7)];
}

int ColorPair(uint8_t attribute, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::kSixteen:
      // Gives 1 to 128, leaving pair 0 unused; attribute 0x1E is 1 + 14 + 16 = 31.
      return 1 + Foreground(attribute) + 16 * Background(attribute);
    case ColorDepth::kEight: {
      // Pair 0 is the terminal's default, set to white on black; black on black takes the
      // number that white on black would have had.
      const int index = Background(attribute) * 8 + (Foreground(attribute) & 7);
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
  // Starts with a reset, so the result does not depend on what was in force before. Attribute 0x1E
  // gives ESC[0;93;44m with sixteen colours and ESC[0;1;33;44m with eight, where bold stands in
  // for bright.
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
  // The lead byte tells the length and each following byte carries six bits: U+2500 becomes E2 94
  // 80.
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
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
  // Clamped so that row_end never reads past a row; a width of 0 makes every row empty and the
  // text too.
  const int width = std::clamp(columns, 0, kScreenColumns);
  auto row_end = [&](int row) {
    int end = width;
    while (end > 0 && IsBlank(cells[static_cast<size_t>(row * kScreenColumns + end - 1)])) --end;
    return end;
  };
  // Blank rows at the bottom are dropped, while those between others still give a line break. A
  // blank screen gives an empty string.
  int last_row = kScreenRows - 1;
  while (last_row >= 0 && row_end(last_row) == 0) --last_row;

  std::string text;
  for (int row = 0; row <= last_row; ++row) {
    const int end = row_end(row);
    // No attribute equals -1, so the first cell of each row sends its escape, which is needed
    // after the reset that ended the row before.
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      uint16_t cell = cells[static_cast<size_t>(row * kScreenColumns + column)];
      // Remapped before the attribute is compared, because the new cell may have another one.
      if (depth == ColorDepth::kEight) cell = EightColourCell(cell);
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
    // Reset before the line break, so that no background colour runs on into the rest of the line
    // or the next row.
    if (attribute >= 0 && depth != ColorDepth::kNone) text += "\x1B[0m";
    text += "\r\n";
  }
  return text;
}

}  // namespace molvek
