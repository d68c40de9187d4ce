#include "program/display/screen.h"

#include "machine/program_end.h"

namespace molvek {

namespace {

struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, top, bottom, side;
};

constexpr FrameChars kFrames[] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3},  // single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA},  // double line
    {0xDC, 0xDC, 0xDF, 0xDF, 0xDC, 0xDF, 0xDB},  // half block
};

// Offset of (column, row) counted in cells; the arithmetic is the 16-bit one of the
// original addressing, so a column or row of 0 reaches back into the previous row.
long CellIndex(uint16_t column, uint16_t row) {
  return (static_cast<long>(row) - 1) * kScreenColumns + (static_cast<long>(column) - 1);
}

// Cells from column `from` to column `to` inclusive; none when `to` lies before `from`.
uint16_t RunLength(int from, int to) {
  return to < from ? 0 : static_cast<uint16_t>(to - from + 1);
}

}  // namespace

void Screen::SelectVideoSegment(uint8_t start_mode) {
  const bool monochrome = (machine_.EquipmentWord() & 0x30) == 0x30;
  video_segment_ = monochrome ? kMonochromeSegment : kColourSegment;
  if (start_mode != 7 && video_segment_ == kMonochromeSegment) throw ProgramEnd{0};
}

void Screen::FillCells(uint16_t cell, uint16_t column, uint16_t row, uint16_t count) {
  auto& video = machine_.Video();
  long index = CellIndex(column, row);
  for (uint16_t i = 0; i < count; ++i, ++index) {
    if (index >= 0 && index < kScreenCells) video[static_cast<size_t>(index)] = cell;
  }
}

void Screen::PaintAttributes(uint8_t attribute, uint16_t column, uint16_t row, uint16_t count) {
  auto& video = machine_.Video();
  long index = CellIndex(column, row);
  for (uint16_t i = 0; i < count; ++i, ++index) {
    if (index < 0 || index >= kScreenCells) continue;
    uint16_t& cell = video[static_cast<size_t>(index)];
    cell = static_cast<uint16_t>((cell & 0x00FF) | (attribute << 8));
  }
}

void Screen::DrawFrame(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint16_t style,
                       uint8_t fill_char, uint8_t fill_fore, uint8_t fill_back, uint8_t frame_fore,
                       uint8_t frame_back) {
  const uint16_t fill = CellWord(fill_char, static_cast<uint8_t>(fill_fore + fill_back));
  for (int row = top; row <= bottom; ++row) {
    FillCells(fill, left, static_cast<uint16_t>(row), RunLength(left, right));
  }
  // No caller asks for a style above 3; such a frame is drawn as a fill only.
  if (style == 0 || style > 3) return;

  const FrameChars& chars = kFrames[style];
  const auto attribute = static_cast<uint8_t>(frame_fore + frame_back);
  auto cell = [attribute](uint8_t character) { return CellWord(character, attribute); };
  // A frame one column wide has no edge cells between its corners (never a wrapped count).
  const uint16_t edge = right > left ? RunLength(left + 1, right - 1) : 0;

  FillCells(cell(chars.top), static_cast<uint16_t>(left + 1), top, edge);
  FillCells(cell(chars.top_left), left, top, 1);
  FillCells(cell(chars.top_right), right, top, 1);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    FillCells(cell(chars.side), left, static_cast<uint16_t>(row), 1);
    FillCells(cell(chars.side), right, static_cast<uint16_t>(row), 1);
  }
  FillCells(cell(chars.bottom), static_cast<uint16_t>(left + 1), bottom, edge);
  FillCells(cell(chars.bottom_left), left, bottom, 1);
  FillCells(cell(chars.bottom_right), right, bottom, 1);
}

void Screen::DrawShadow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                        uint8_t shadow_char, uint8_t shadow_fore, uint8_t shadow_back) {
  if (right >= kScreenColumns || bottom >= kScreenRows) return;
  const uint16_t shadow = CellWord(shadow_char, static_cast<uint8_t>(shadow_fore + shadow_back));
  FillCells(shadow, static_cast<uint16_t>(left + 1), static_cast<uint16_t>(bottom + 1),
            RunLength(left, right));
  for (int row = top + 1; row <= bottom + 1; ++row) {
    FillCells(shadow, static_cast<uint16_t>(right + 1), static_cast<uint16_t>(row), 1);
  }
}

}  // namespace molvek
