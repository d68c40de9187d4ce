// The console font reader: both PSF versions, gzip or plain, and every malformed file
// refused whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <variant>
#include <vector>

#include "hosts/window/font_file.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

// A PSF1 file of `count` glyphs of `height` lines, glyph n line l holding n + l.
std::vector<uint8_t> Psf1(int count, int height) {
  // The header is two magic bytes, a mode and the height. Bit 0 of the mode means 512 glyphs,
  // otherwise 256, so only these two counts give a header that agrees with the data.
  std::vector<uint8_t> bytes = {0x36, 0x04, static_cast<uint8_t>(count == 512 ? 0x03 : 0x02),
                                static_cast<uint8_t>(height)};
  for (int glyph = 0; glyph < count; ++glyph) {
    for (int line = 0; line < height; ++line) bytes.push_back(static_cast<uint8_t>(glyph + line));
  }
  return bytes;
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  // Lowest byte first, as PSF2 stores its numbers, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Psf2(uint32_t count, uint32_t width, uint32_t height,
                          uint32_t header_size = 32) {
  std::vector<uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
  // Each line takes whole bytes: a width of 9 needs 2, so 9 x 16 makes 32 bytes a glyph, and 8 x
  // 16 makes 16.
  const uint32_t bytes_per_glyph = (width + 7) / 8 * height;
  // The order is the file's: version, header size, flags, count, bytes per glyph, height, width.
  // With the magic that is 32 bytes, the header size at offset 8 and the bytes per glyph at 20,
  // which the refusal test patches.
  for (uint32_t value : {0u, header_size, 0u, count, bytes_per_glyph, height, width}) {
    Put32(bytes, value);
  }
  // A longer header is padded with zeros, 8 of them for a size of 40. A smaller size never cuts
  // the seven fields.
  bytes.resize(header_size < 32 ? 32 : header_size, 0);
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    for (uint32_t i = 0; i < bytes_per_glyph; ++i) {
      bytes.push_back(static_cast<uint8_t>(glyph + i));
    }
  }
  return bytes;
}

void ExpectFontOfPattern(const FontResult& result) {
  // A failed assertion leaves only this helper; the calling test goes on with its next font.
  ASSERT_TRUE(std::holds_alternative<FontImage>(result)) << std::get<FontError>(result).message;
  const FontImage& font = std::get<FontImage>(result);
  EXPECT_EQ(font[0], 0);
  EXPECT_EQ(font[65 * 16 + 3], 68);
  // The last of the 4096 bytes, 14 after wrapping, shows that glyph 255 was read to its end.
  EXPECT_EQ(font[255 * 16 + 15], static_cast<uint8_t>(255 + 15));
}

TEST(PsfFont, ReadsVersionOneAndTwoWithTheirFirst256Glyphs) {
  ExpectFontOfPattern(ParsePsfFont(Psf1(256, 16)));
  ExpectFontOfPattern(ParsePsfFont(Psf1(512, 16)));
  ExpectFontOfPattern(ParsePsfFont(Psf2(256, 8, 16)));
  ExpectFontOfPattern(ParsePsfFont(Psf2(300, 8, 16, 40)));  // a longer header is skipped
}

TEST(PsfFont, RefusesWhatIsNotAWhole8x16Font) {
  std::vector<uint8_t> cut = Psf1(256, 16);
  cut.pop_back();
  std::vector<uint8_t> cut2 = Psf2(256, 8, 16);
  // Exactly one glyph is taken off, so the data still ends on a glyph boundary and only the count
  // of 256 betrays the cut.
  cut2.resize(cut2.size() - 16);
  std::vector<uint8_t> far_header = Psf2(256, 8, 16);
  // Offsets 8 and 11 are the lowest and highest byte of the header size, which becomes FF0000FFh.
  far_header[8] = 0xFF;  // header size far beyond the file
  far_header[11] = 0xFF;
  std::vector<uint8_t> short_header = Psf2(256, 8, 16);
  // A header size of 4 would place the glyphs inside the header's own fields.
  short_header[8] = 4;
  std::vector<uint8_t> huge_glyphs = Psf2(256, 8, 16);
  // The size becomes FF000010h. Times 256 glyphs, its low 32 bits are 1000h = 4096, just the
  // length of the real data, so a product taken in 32 bits would look right.
  huge_glyphs[23] = 0xFF;  // bytes per glyph near 4 GB
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"not psf", {'P', 'K', 3, 4, 0, 0}},
      {"psf1 header only", {0x36, 0x04, 0x00}},
      {"psf1 14 lines", Psf1(256, 14)},
      {"psf1 cut short", cut},
      {"psf2 9 dots wide", Psf2(256, 9, 16)},
      {"psf2 8 x 14", Psf2(256, 8, 14)},
      {"psf2 128 glyphs", Psf2(128, 8, 16)},
      {"psf2 cut short", cut2},
      {"psf2 header beyond file", far_header},
      {"psf2 header too short", short_header},
      {"psf2 absurd glyph size", huge_glyphs},
  };
  for (const auto& [name, bytes] : cases) {
    const FontResult result = ParsePsfFont(bytes);
    EXPECT_TRUE(std::holds_alternative<FontError>(result)) << name;
  }
}

TEST(PsfFont, LoadsGzipAndPlainFilesAndNamesTheProblemOtherwise) {
  testing::TempDir dir;
  const std::vector<uint8_t> font = Psf1(256, 16);
  const auto gz_path = dir.path() / "font.psf.gz";
  gzFile gz = gzopen(gz_path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, font.data(), static_cast<unsigned>(font.size()));
  // Closing writes out what zlib still holds back; the file is complete only after this, so the
  // load must follow it.
  gzclose(gz);
  ExpectFontOfPattern(LoadPsfFont(gz_path));

  const auto plain_path = dir.path() / "font.psf";
  FILE* plain = std::fopen(plain_path.c_str(), "wb");
  ASSERT_NE(plain, nullptr);
  std::fwrite(font.data(), 1, font.size(), plain);
  std::fclose(plain);
  ExpectFontOfPattern(LoadPsfFont(plain_path));

  const FontResult missing = LoadPsfFont(dir.path() / "missing.psf.gz");
  ASSERT_TRUE(std::holds_alternative<FontError>(missing));
  // The message is the system's own text for a file that does not exist.
  EXPECT_EQ(std::get<FontError>(missing).message, "No such file or directory");
}

TEST(PsfFont, DebiansConsoleFontIsCodePage437) {
  // The font belongs to the installed system and not to the tests, so its absence skips the test
  // instead of failing it.
  if (!std::filesystem::exists(kDefaultFontPath)) GTEST_SKIP() << "console-data not installed";
  const FontResult result = LoadPsfFont(kDefaultFontPath);
  ASSERT_TRUE(std::holds_alternative<FontImage>(result));
  const FontImage& font = std::get<FontImage>(result);
  // Code DBh is the full block and C4h the horizontal line of code page 437.
  for (int line = 0; line < 16; ++line) EXPECT_EQ(font[0xDB * 16 + line], 0xFF) << line;
  // Counts the lines with all eight dots set. Exactly one means a stroke one dot high across the
  // full width, at whatever height the font draws it.
  int full_lines = 0;
  for (int line = 0; line < 16; ++line) full_lines += font[0xC4 * 16 + line] == 0xFF;
  EXPECT_EQ(full_lines, 1);
}

}  // namespace
}  // namespace molvek
