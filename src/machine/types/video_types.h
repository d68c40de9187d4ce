// What a text screen is drawn from: video memory, the character generator's font and the
// mouse driver's text pointer. Shared by the program, the PC and everything that draws its
// screen.
#pragma once

#include <array>
#include <cstdint>

#include "machine/types/bios_types.h"

namespace molvek {

// Text video memory: 80 x 25 cell words, character low, attribute high.
using VideoMemory = std::array<uint16_t, kScreenCells>;

inline constexpr int kFontCharacters = 256;
inline constexpr int kFontLines = 16;

// 256 characters x 16 lines, one byte a line (bit 7 the leftmost dot), as the VGA's
// character generator holds them.
using FontImage = std::array<uint8_t, kFontCharacters * kFontLines>;

// The mouse driver's text pointer as it shows on screen: the cell it stands on and the masks
// the cell word under it is passed through.
struct PointerOverlay {
  int cell = 0;  // 0..1999
  uint16_t screen_mask = 0x77FF;
  uint16_t cursor_mask = 0x7700;
  friend bool operator==(const PointerOverlay&, const PointerOverlay&) = default;
};

}  // namespace molvek
