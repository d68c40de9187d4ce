// The program's own eighteen characters (codes 131-148), the adapter checks that guard
// loading them, and the hardware text cursor.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace molvek {

inline constexpr int kFirstGlyph = 131;
inline constexpr int kGlyphCount = 18;
inline constexpr int kGlyphLines = 16;

// One 16-line bitmap per code 131..148, top line first, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, kGlyphLines>, kGlyphCount> GlyphBitmaps;

bool IsEgaOrVga(Machine& machine);
bool IsVga(Machine& machine);
bool IsMonochrome(const Machine& machine);
// Loads the whole font with codes 131-148 replaced. Returns false, having loaded nothing, on
// a system without an EGA-class adapter, which the start-up then refuses.
[[nodiscard]] bool LoadGlyphs(Machine& machine);
void HideCursor(Machine& machine);
void RestoreCursor(Machine& machine);

}  // namespace molvek
