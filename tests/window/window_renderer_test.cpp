// The window's pure renderer: cells into pixels, the 9-dot rule of the line-drawing codes,
// the pointer's masks, redrawing only what changed, and whole screens of the real program
// against pictures kept as fixtures.
#include <gtest/gtest.h>

#include <string>

#include "hosts/vga/text_renderer.h"
#include "hosts/window/image_files.h"
#include "program/display/glyphs.h"
#include "program/game/game_state.h"
#include "support/window_screens.h"

namespace molvek {
namespace {

constexpr Pixel kBlack = 0xFF000000;
constexpr Pixel kBlue = 0xFF0000AA;
constexpr Pixel kBrown = 0xFFAA5500;
constexpr Pixel kLightGrey = 0xFFAAAAAA;
constexpr Pixel kWhite = 0xFFFFFFFF;

// A font whose every line of every character is `bits`.
FontImage UniformFont(uint8_t bits) {
  FontImage font;
  font.fill(bits);
  return font;
}

// The pixels of one cell of a rendered screen, row by row.
std::vector<Pixel> CellPixels(const TextRenderer& renderer, int column, int row) {
  const int width = CellWidth(renderer.Mode());
  std::vector<Pixel> cell;
  for (int line = 0; line < kCellLines; ++line) {
    for (int dot = 0; dot < width; ++dot) {
      cell.push_back(renderer.Pixels()[static_cast<size_t>(
          (row * kCellLines + line) * renderer.Width() + column * width + dot)]);
    }
  }
  return cell;
}

// The picture a glyph bitmap should give: `foreground` where a bit is set.
std::vector<Pixel> GlyphPicture(const std::array<uint8_t, kGlyphLines>& glyph, Pixel foreground,
                                Pixel background, int width) {
  std::vector<Pixel> cell;
  for (uint8_t bits : glyph) {
    for (int dot = 0; dot < width; ++dot) {
      cell.push_back(dot < 8 && (bits & (0x80 >> dot)) ? foreground : background);
    }
  }
  return cell;
}

TEST(VgaPalette, HasTheAdaptersSixteenColoursWithBrownAtSix) {
  EXPECT_EQ(VgaColour(0), kBlack);
  EXPECT_EQ(VgaColour(1), kBlue);
  EXPECT_EQ(VgaColour(6), kBrown);
  EXPECT_EQ(VgaColour(7), kLightGrey);
  EXPECT_EQ(VgaColour(8), 0xFF555555u);
  EXPECT_EQ(VgaColour(12), 0xFFFF5555u);
  EXPECT_EQ(VgaColour(15), kWhite);
}

TEST(DrawCell, SetBitsTakeTheForegroundAndTheBlinkBitIsIgnored) {
  FontImage font{};
  font[0x41 * kFontLines + 3] = 0x81;  // 'A', line 3: leftmost and rightmost dot
  std::vector<Pixel> pixels(8 * kCellLines, 0);
  DrawCell(0xF141, font, DotMode::kEightDots, pixels, 8, 0, 0);  // blue on grey, blink set
  EXPECT_EQ(pixels[3 * 8 + 0], kBlue);
  EXPECT_EQ(pixels[3 * 8 + 7], kBlue);
  EXPECT_EQ(pixels[3 * 8 + 1], kLightGrey);
  EXPECT_EQ(pixels[0], kLightGrey);
}

TEST(DrawCell, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
  const FontImage font = UniformFont(0x01);  // only the eighth dot set, every line
  struct Case {
    uint8_t code;
    bool repeated;
  };
  for (const Case& c : {Case{0xBF, false}, Case{0xC0, true}, Case{0xC4, true}, Case{0xDF, true},
                        Case{0xE0, false}, Case{0x41, false}}) {
    std::vector<Pixel> pixels(9 * kCellLines, 0);
    DrawCell(static_cast<uint16_t>(0x0F00 | c.code), font, DotMode::kNineDots, pixels, 9, 0, 0);
    for (int line = 0; line < kCellLines; ++line) {
      EXPECT_EQ(pixels[static_cast<size_t>(line * 9 + 7)], kWhite) << int{c.code};
      EXPECT_EQ(pixels[static_cast<size_t>(line * 9 + 8)], c.repeated ? kWhite : kBlack)
          << "code " << int{c.code} << " line " << line;
    }
  }
}

TEST(TextRenderer, RedrawsOnlyWhatChanged) {
  TextRenderer renderer(DotMode::kNineDots);
  EXPECT_EQ(renderer.Width(), 720);
  EXPECT_EQ(renderer.Height(), 400);
  VideoMemory video;
  video.fill(0x0720);
  FontImage font = UniformFont(0x00);

  PixelRect changed = renderer.Render(video, font, std::nullopt);
  EXPECT_EQ(renderer.CellsDrawn(), kScreenCells);
  EXPECT_EQ(changed.width, 720);
  EXPECT_EQ(changed.height, 400);

  changed = renderer.Render(video, font, std::nullopt);
  EXPECT_EQ(renderer.CellsDrawn(), 0);
  EXPECT_TRUE(changed.Empty());

  video[12 * kScreenColumns + 30] = 0x4F41;  // column 31, row 13
  changed = renderer.Render(video, font, std::nullopt);
  EXPECT_EQ(renderer.CellsDrawn(), 1);
  EXPECT_EQ(changed.x, 30 * 9);
  EXPECT_EQ(changed.y, 12 * 16);
  EXPECT_EQ(changed.width, 9);
  EXPECT_EQ(changed.height, 16);

  // The pointer appearing, then moving: the cells it leaves and enters.
  renderer.Render(video, font, PointerOverlay{5, 0x0000, 0x708C});
  EXPECT_EQ(renderer.CellsDrawn(), 1);
  changed = renderer.Render(video, font, PointerOverlay{85, 0x0000, 0x708C});
  EXPECT_EQ(renderer.CellsDrawn(), 2);
  EXPECT_EQ(changed.x, 5 * 9);
  EXPECT_EQ(changed.height, 32);

  // A pointer that changes nothing it stands on draws nothing.
  renderer.Render(video, font, std::nullopt);
  renderer.Render(video, font, PointerOverlay{7, 0xFFFF, 0x0000});
  EXPECT_EQ(renderer.CellsDrawn(), 0);

  font[0x20 * kFontLines] = 0xFF;  // a new font: everything again
  renderer.Render(video, font, std::nullopt);
  EXPECT_EQ(renderer.CellsDrawn(), kScreenCells);
}

TEST(TextRenderer, PointerMasksShowGlyph140InBlackOnLightGrey) {
  FontImage font{};
  const auto& pointer_glyph = GlyphBitmaps[kPointerGlyph - kFirstGlyph];
  std::copy(pointer_glyph.begin(), pointer_glyph.end(), font.begin() + kPointerGlyph * kFontLines);
  VideoMemory video;
  video.fill(0x1F41);  // white 'A' on blue everywhere
  TextRenderer renderer(DotMode::kEightDots);
  renderer.Render(video, font, PointerOverlay{3 * kScreenColumns + 9, 0x0000, 0x708C});
  EXPECT_EQ(CellPixels(renderer, 9, 3), GlyphPicture(pointer_glyph, kBlack, kLightGrey, 8));
}

// --- Screens of the real program, run on the headless machine with the console font.

class WindowScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::ConsoleFontAvailable()) {
      GTEST_SKIP() << "console font " << kDefaultFontPath << " not installed";
    }
  }
};

TEST_F(WindowScreens, OpeningMarkerAndPointerShowTheProgramsGlyphs) {
  const testing::ScreenShot shot = testing::GameScreenShot();
  TextRenderer renderer(DotMode::kNineDots);
  renderer.Render(shot.video, shot.font, shot.pointer);
  // The computer's opening marker on the centre point, column 23, row 12: glyph 136, blue on
  // light grey, all sixteen lines.
  EXPECT_EQ(shot.video[11 * kScreenColumns + 22], 0x7188);
  EXPECT_EQ(CellPixels(renderer, 22, 11),
            GlyphPicture(GlyphBitmaps[kComputerStoneGlyph - kFirstGlyph], kBlue, kLightGrey, 9));
  // The pointer, just right of the marker: glyph 140 in black on light grey.
  ASSERT_TRUE(shot.pointer.has_value());
  const int column = shot.pointer->cell % kScreenColumns;
  const int row = shot.pointer->cell / kScreenColumns;
  EXPECT_EQ(column, 23);
  EXPECT_EQ(row, 11);
  EXPECT_EQ(CellPixels(renderer, column, row),
            GlyphPicture(GlyphBitmaps[kPointerGlyph - kFirstGlyph], kBlack, kLightGrey, 9));
}

// Compares a rendered screen with its fixture. To make a fixture anew, run the test with
// MOLVEK_WRITE_FIXTURES=1, look at the picture, and check it in.
void ExpectMatchesFixture(const TextRenderer& renderer, const std::string& name) {
  const Image image{renderer.Width(), renderer.Height(),
                    std::vector<Pixel>(renderer.Pixels().begin(), renderer.Pixels().end())};
  const std::filesystem::path path =
      std::filesystem::path(MOLVEK_SOURCE_DIR) / "tests" / "fixtures" / name;
  if (std::getenv("MOLVEK_WRITE_FIXTURES") != nullptr) {
    ASSERT_TRUE(WriteFileBytes(path, EncodePpm(image)));
    ASSERT_TRUE(
        WriteFileBytes(std::filesystem::temp_directory_path() / (name + ".png"), EncodePng(image)));
  }
  const auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes.has_value()) << path;
  const std::optional<Image> expected = DecodePpm(*bytes);
  ASSERT_TRUE(expected.has_value()) << path;
  ASSERT_EQ(expected->width, image.width);
  ASSERT_EQ(expected->height, image.height);
  // Name the first cell that differs, so a failure says where to look.
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.pixels[i] == expected->pixels[i]) continue;
    const int x = static_cast<int>(i) % image.width;
    const int y = static_cast<int>(i) / image.width;
    FAIL() << name << " differs first in the cell at column " << x / CellWidth(renderer.Mode()) + 1
           << ", row " << y / kCellLines + 1;
  }
}

TEST_F(WindowScreens, IntroInEightDotModeMatchesItsPicture) {
  const testing::ScreenShot shot = testing::IntroScreenShot();
  TextRenderer renderer(DotMode::kEightDots);
  renderer.Render(shot.video, shot.font, shot.pointer);
  ExpectMatchesFixture(renderer, "window_intro.ppm");
}

TEST_F(WindowScreens, GameScreenInNineDotModeMatchesItsPicture) {
  const testing::ScreenShot shot = testing::GameScreenShot();
  TextRenderer renderer(DotMode::kNineDots);
  renderer.Render(shot.video, shot.font, shot.pointer);
  ExpectMatchesFixture(renderer, "window_game.ppm");
}

}  // namespace
}  // namespace molvek
