// The screen unit: cells, attribute runs, frames and shadows written straight into video
// memory. It never moves the cursor, never touches TextAttr and never hides the pointer.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace molvek {

inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonochromeSegment = 0xB000;

enum class FrameStyle : uint16_t { kNone = 0, kSingle = 1, kDouble = 2, kHalfBlock = 3 };

class Screen {
 public:
  explicit Screen(Machine& machine) : machine_(machine) {}

  // Chooses the video memory from the equipment word. Monochrome equipment in a mode other
  // than 7 ends the program at once, silently, with exit code 0 (throws ProgramEnd).
  void SelectVideoSegment(uint8_t start_mode);
  uint16_t VideoSegment() const { return video_segment_; }

  // `count` copies of `cell` from (column, row) on, continuing on the next row past
  // column 80. Cells past the end of the screen are not written.
  void FillCells(uint16_t cell, uint16_t column, uint16_t row, uint16_t count);
  // The attribute of `count` cells from (column, row); their characters stay.
  void PaintAttributes(uint8_t attribute, uint16_t column, uint16_t row, uint16_t count);
  // Fills the rectangle with the fill cell, then draws a frame of `style` on its edge.
  void DrawFrame(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint16_t style,
                 uint8_t fill_char, uint8_t fill_fore, uint8_t fill_back, uint8_t frame_fore,
                 uint8_t frame_back);
  // The box's shadow one cell right and down; dropped whole where it would leave the screen.
  void DrawShadow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t shadow_char,
                  uint8_t shadow_fore, uint8_t shadow_back);

 private:
  Machine& machine_;
  uint16_t video_segment_ = kColourSegment;
};

// A cell word: character low, attribute high.
constexpr uint16_t CellWord(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character + 256 * attribute);
}

}  // namespace molvek
