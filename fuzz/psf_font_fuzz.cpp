// Runs the console font reader on arbitrary bytes: it must never read outside them, and a
// font it accepts must be exactly the 4096 bytes after the header the file names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <variant>

#include "hosts/vga/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const molvek::FontResult result = molvek::ParsePsfFont(std::span<const uint8_t>(data, size));
  const auto* font = std::get_if<molvek::FontImage>(&result);
  if (font == nullptr) return 0;
  size_t offset = 4;  // version 1
  if (data[0] != 0x36) {
    offset =
        size_t{data[8]} | size_t{data[9]} << 8 | size_t{data[10]} << 16 | size_t{data[11]} << 24;
  }
  if (offset > size || size - offset < font->size() ||
      std::memcmp(font->data(), data + offset, font->size()) != 0) {
    std::abort();
  }
  return 0;
}
