// Pictures of the screen as files: binary PPM (written and read back, for comparing
// screens) and PNG (written, for icons and screenshots).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "hosts/vga/text_renderer.h"

namespace molvek {

// A binary PPM (P6, maximum 255) of the picture.
std::vector<uint8_t> EncodePpm(const Image& image);
// The picture of a binary PPM with maximum 255; nullopt for anything else or a file cut short.
std::optional<Image> DecodePpm(std::span<const uint8_t> bytes);

// A PNG (8-bit RGB, no interlace) of the picture.
std::vector<uint8_t> EncodePng(const Image& image);

// Every pixel of `image` scaled up `factor` times in both directions.
Image ScaleUp(const Image& image, int factor);

bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path);

}  // namespace molvek
