/*
 * Converts pictures to PPM and PNG bytes and PPM bytes back to pictures, enlarges them, and moves
 * bytes to and from disk. The codecs work in memory and the file functions know no format, so a
 * caller joins the two. Pixels are 0xAARRGGBB: both encoders drop the alpha and the decoder sets
 * it to opaque.
 */
#include "hosts/window/image_files.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace molvek {

namespace {

// Highest byte first, as PNG wants its numbers: 720 becomes 00 00 02 D0.
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data; hence `start` is taken
// after the length is written. `type` has five chars for the literal's closing 0, which is not
// written.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

// Reads one decimal header field of a PPM, skipping white space and comments.
std::optional<int> PpmField(std::span<const uint8_t> bytes, size_t& at) {
  // Loops because a comment may be followed by more white space or another comment.
  for (;;) {
    while (at < bytes.size() && std::isspace(bytes[at])) ++at;
    if (at < bytes.size() && bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
      continue;
    }
    break;
  }
  int value = 0;
  size_t digits = 0;
  // Six digits at most keep the value within 999999, so the int cannot overflow; a seventh digit
  // makes the field fail below.
  while (at < bytes.size() && std::isdigit(bytes[at]) && digits < 6) {
    value = value * 10 + (bytes[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || (at < bytes.size() && std::isdigit(bytes[at]))) return std::nullopt;
  return value;
}

}  // namespace

std::vector<uint8_t> EncodePpm(const Image& image) {
  const std::string header =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.reserve(out.size() + image.pixels.size() * 3);
  for (Pixel pixel : image.pixels) {
    out.push_back(static_cast<uint8_t>(pixel >> 16));
    out.push_back(static_cast<uint8_t>(pixel >> 8));
    out.push_back(static_cast<uint8_t>(pixel));
  }
  return out;
}

std::optional<Image> DecodePpm(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return std::nullopt;
  size_t at = 2;
  const auto width = PpmField(bytes, at);
  const auto height = PpmField(bytes, at);
  const auto maximum = PpmField(bytes, at);
  if (!width || !height || !maximum || *maximum != 255 || *width <= 0 || *height <= 0) {
    return std::nullopt;
  }
  // Just one byte is skipped, since the first pixel byte may itself have the value of a space or
  // newline. When the file ends at the header, `at` passes the end, and the next check catches
  // that before subtracting.
  ++at;  // the single white-space character that ends the header
  const size_t count = static_cast<size_t>(*width) * static_cast<size_t>(*height);
  // Counted in whole pixels: 2 x 2 needs 12 bytes, and bytes beyond them are ignored. Checked
  // before the allocation, so the picture is no larger than the data can fill.
  if (at > bytes.size() || (bytes.size() - at) / 3 < count) return std::nullopt;
  Image image{*width, *height, std::vector<Pixel>(count)};
  for (size_t i = 0; i < count; ++i, at += 3) {
    image.pixels[i] = 0xFF000000u | uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 |
                      uint32_t{bytes[at + 2]};
  }
  return image;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  // Raw scan lines, each led by filter type 0 (none).
  std::vector<uint8_t> raw;
  // A row takes one filter byte and three per pixel: 7 bytes for a width of 2.
  raw.reserve(static_cast<size_t>(image.height) * (1 + static_cast<size_t>(image.width) * 3));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.width; ++x) {
      const Pixel pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      raw.push_back(static_cast<uint8_t>(pixel >> 16));
      raw.push_back(static_cast<uint8_t>(pixel >> 8));
      raw.push_back(static_cast<uint8_t>(pixel));
    }
  }
  // Goes in as the buffer's capacity and comes back as the length used, to which `packed` is then
  // cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(image.width));
  PutBigEndian32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

// Repeats each pixel as a square block: with factor 3, output columns 0 to 2 read source column 0
// and columns 3 to 5 read column 1.
Image ScaleUp(const Image& image, int factor) {
  Image out{image.width * factor, image.height * factor, {}};
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          image.pixels[static_cast<size_t>(y / factor) * image.width + x / factor];
    }
  }
  return out;
}

bool WriteFileBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one test reports those
  // too. Flushing here brings out errors that the destructor would swallow.
  return static_cast<bool>(file.flush());
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Tells a file that cannot be opened from an empty one, which gives an empty vector.
  if (!file) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

}  // namespace molvek
