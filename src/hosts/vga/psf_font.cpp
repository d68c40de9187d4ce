/*
 * Turns a PSF font image in memory into the fixed 256-glyph table the text screen draws from. The
 * opening magic bytes select how the header is read, and both header forms then pass through one
 * set of checks and one copy. A failed check returns its message, so no glyph is copied until size
 * and length are known to fit.
 */
#include "hosts/vga/psf_font.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace molvek {

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr size_t kPsf1HeaderBytes = 4;
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t kPsf2HeaderBytes = 32;

// The caller must have checked that four bytes exist at `offset`. Widening before the shift keeps
// a top byte of 80h or more out of a signed int's sign bit.
uint32_t LittleEndian32(std::span<const uint8_t> bytes, size_t offset) {
  return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
         uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24;
}

FontResult TakeGlyphs(std::span<const uint8_t> bytes, size_t offset, size_t glyph_count,
                      size_t bytes_per_glyph, size_t width, size_t height) {
  if (width != 8 || height != kFontLines) {
    return FontError{"the font is " + std::to_string(width) + " x " + std::to_string(height) +
                     " dots; an 8 x 16 font is needed"};
  }
  if (glyph_count < kFontCharacters) {
    return FontError{"the font has fewer than 256 characters"};
  }
  // The order matters: the first test rules out division by zero, the second keeps the unsigned
  // subtraction from wrapping. With a 4-byte header, 4096 bytes of glyphs must follow.
  if (bytes_per_glyph != kFontLines || offset > bytes.size() ||
      (bytes.size() - offset) / bytes_per_glyph < kFontCharacters) {
    return FontError{"the font file is cut short"};
  }
  FontImage image{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), image.size(), image.begin());
  return image;
}

}  // namespace

FontResult ParsePsfFont(std::span<const uint8_t> bytes) {
  if (bytes.size() >= kPsf1HeaderBytes && bytes[0] == kPsf1Magic[0] && bytes[1] == kPsf1Magic[1]) {
    // A 512-glyph font passes too, but only its first half is used.
    const size_t glyph_count = (bytes[2] & kPsf1Mode512) ? 512 : 256;
    const size_t height = bytes[3];
    return TakeGlyphs(bytes, kPsf1HeaderBytes, glyph_count, height, 8, height);
  }
  if (bytes.size() >= kPsf2HeaderBytes &&
      std::equal(std::begin(kPsf2Magic), std::end(kPsf2Magic), bytes.begin())) {
    const uint32_t header_bytes = LittleEndian32(bytes, 8);
    const uint32_t glyph_count = LittleEndian32(bytes, 16);
    const uint32_t bytes_per_glyph = LittleEndian32(bytes, 20);
    const uint32_t height = LittleEndian32(bytes, 24);
    const uint32_t width = LittleEndian32(bytes, 28);
    // Longer headers are accepted, since the glyphs are read from where the header says it ends.
    if (header_bytes < kPsf2HeaderBytes) return FontError{"the font's header is damaged"};
    return TakeGlyphs(bytes, header_bytes, glyph_count, bytes_per_glyph, width, height);
  }
  return FontError{"not a PSF console font"};
}

}  // namespace molvek
