// The ROM font of the window: an 8 x 16 console font in the PC's code page 437 order, read at
// run time from a PSF file (version 1 or 2, gzip-compressed or plain).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

namespace molvek {

inline constexpr int kFontCharacters = 256;
inline constexpr int kFontLines = 16;

// 256 characters x 16 lines, one byte a line (bit 7 the leftmost dot), as the VGA's
// character generator holds them.
using FontImage = std::array<uint8_t, kFontCharacters * kFontLines>;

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

// Reads and, when it is gzip-compressed, unpacks a PSF file, then parses it.
FontResult LoadPsfFont(const std::filesystem::path& path);

}  // namespace molvek
