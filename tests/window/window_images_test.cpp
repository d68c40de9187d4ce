// Picture files of the window: PPM written and read back, PNG written so that a reader
// unpacks exactly the pixels, and the icon drawn from the program's glyphs.
#include <gtest/gtest.h>
#include <zlib.h>

#include "front_ends/window_icon.h"
#include "hosts/window/image_files.h"

namespace molvek {
namespace {

// Reads four bytes, most significant first, so 00 00 00 0D gives 13. The caller must make sure
// that at + 3 lies inside the vector. Each byte is widened to uint32_t before shifting, since a
// byte of 0x80 or more moved up by 24 would not fit a signed int.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         uint32_t{bytes[at + 3]};
}

// Three pixels wide and two high, row by row, as alpha, red, green, blue. The first five pixels
// share no colour byte, so swapped channels, pixels or rows would show in a comparison.
Image TestImage() {
  Image image{3, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000}};
  return image;
}

TEST(PpmFile, RoundTripsAndRefusesDamagedFiles) {
  const Image image = TestImage();
  const std::vector<uint8_t> bytes = EncodePpm(image);
  const std::optional<Image> back = DecodePpm(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  // PPM has no alpha, so this holds only because every test pixel is opaque and decoding sets
  // alpha to FF.
  EXPECT_EQ(back->pixels, image.pixels);

  // One byte short of the last pixel's three.
  std::vector<uint8_t> cut = bytes;
  cut.pop_back();
  const std::string p3 = "P3\n1 1\n255\n0 0 0\n";
  const std::string deep = "P6\n1 1\n65535\n\0\0\0\0\0\0";
  const std::string huge = "P6\n999999 999999\n255\n";
  for (const std::vector<uint8_t>& bad :
       {cut, std::vector<uint8_t>(p3.begin(), p3.end()),
        std::vector<uint8_t>(deep.begin(), deep.end()),
        std::vector<uint8_t>(huge.begin(), huge.end()), std::vector<uint8_t>{}}) {
    EXPECT_FALSE(DecodePpm(bad).has_value());
  }
  const std::string commented = "P6\n# made by hand\n1 1\n255\n\x01\x02\x03";
  const auto one = DecodePpm(std::vector<uint8_t>(commented.begin(), commented.end()));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->pixels[0], 0xFF010203u);
}

TEST(PngFile, HoldsTheImageInValidChunks) {
  const std::vector<uint8_t> png = EncodePng(TestImage());
  // The signature takes 8 bytes, IHDR 12 of framing plus 13 of data, and IDAT and IEND at least 12
  // each.
  ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  size_t at = 8;
  std::vector<uint8_t> packed;
  std::vector<std::string> types;
  // A chunk is length, type, data and CRC, four bytes each apart from the data, so an empty one
  // takes 12.
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian32(png, at);
    // Stops a wrong length before the CRC and the copy below read past the end.
    ASSERT_LE(at + 12 + length, png.size());
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    types.push_back(type);
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the count length + 4.
    const uLong crc = crc32(0L, png.data() + at + 4, length + 4);
    EXPECT_EQ(BigEndian32(png, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      EXPECT_EQ(BigEndian32(png, at + 8), 3u);
      EXPECT_EQ(BigEndian32(png, at + 12), 2u);
    }
    if (type == "IDAT")
      packed.insert(packed.end(), png.begin() + static_cast<long>(at) + 8,
                    png.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each of the two rows is one filter byte and three pixels of three bytes, 20 bytes in all.
  std::vector<uint8_t> raw(2 * (1 + 3 * 3));
  // Goes in as the room available and comes back as the number of bytes unpacked.
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, packed.data(), packed.size()), Z_OK);
  // Each row starts with filter type 0, meaning unfiltered, and alpha is dropped.
  EXPECT_EQ(raw, (std::vector<uint8_t>{0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90,
                                       0, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0,    0,    0}));
}

TEST(WindowIcon, ShowsTheMarkersOnTheBoardsGrey) {
  const Image icon = WindowIconImage();
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 64);
  int red = 0, blue = 0, grey = 0;
  for (Pixel pixel : icon.pixels) {
    red += pixel == 0xFFAA0000;
    blue += pixel == 0xFF0000AA;
    grey += pixel == 0xFFAAAAAA;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);
  EXPECT_GT(grey, red + blue);
  // The three colours and black must account for every pixel, so a blended or stray shade fails
  // here.
  EXPECT_EQ(red + blue + grey + 0,
            static_cast<int>(icon.pixels.size()) -
                std::count(icon.pixels.begin(), icon.pixels.end(), Pixel{0xFF000000}));
}

// A launcher cuts its own shape out of a maskable icon, keeping at least the circle of 80 % of
// its width: the picture lies inside that circle, the board's grey fills the rest, and the
// picture is the window's icon, pixel for pixel, at half the width.
TEST(WindowIcon, MaskableKeepsThePictureInsideTheCircleEveryMaskKeeps) {
  const Image window = WindowIconImage();
  for (const int size : {64, 192, 512}) {
    const Image icon = MaskableIconImage(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    int ink = 0;
    int outside = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (icon.pixels[static_cast<size_t>(y) * size + x] == Pixel{0xFFAAAAAA}) continue;
        ++ink;
        // Measured from the pixel's centre: at size 64, x = 0 gives -31.5 and x = 63 gives 31.5,
        // so both edges count alike.
        const double dx = x + 0.5 - size / 2.0;
        const double dy = y + 0.5 - size / 2.0;
        // The radius is 0.4 of the width, and 0.4 squared is 0.16. At size 64 that is 25.6 pixels,
        // or 655.36 squared.
        if (dx * dx + dy * dy > 0.16 * size * size) ++outside;
      }
    }
    // Without this, an icon of plain grey would pass the circle check.
    EXPECT_GT(ink, size) << size;
    EXPECT_EQ(outside, 0) << size;
  }
  const Image large = MaskableIconImage(512);
  const Image picture = ScaleUp(window, 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The picture is 256 wide in an icon of 512, which leaves a margin of 128 on each side.
      ASSERT_EQ(large.pixels[static_cast<size_t>(y + 128) * 512 + x + 128],
                picture.pixels[static_cast<size_t>(y) * picture.width + x])
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace molvek
