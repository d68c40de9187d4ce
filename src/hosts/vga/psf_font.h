// The VGA's ROM font for hosts that draw the text screen themselves: an 8 x 16 console font in
// the PC's code page 437 order, taken from a PSF file (version 1 or 2) held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "machine/types/video_types.h"

namespace molvek {

// Debian's code page 437 console font, and the package that ships it.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* kDefaultFontPackage = "console-data";

// Why a font could not be had, in words for the player.
struct FontError {
  std::string message;
};

using FontResult = std::variant<FontImage, FontError>;

// Reads the first 256 glyphs of a PSF font held in memory. Only 8-dot wide, 16-line fonts
// are taken; anything else, or a file cut short, gives an error and never a partial font.
FontResult ParsePsfFont(std::span<const uint8_t> bytes);

}  // namespace molvek
