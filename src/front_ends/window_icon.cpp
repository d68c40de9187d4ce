#include "front_ends/window_icon.h"

#include "program/display/glyphs.h"

namespace molvek {

namespace {

constexpr int kIconColumns = 4;
constexpr int kIconRows = 2;
constexpr int kIconScale = 2;

// Cell words: free points (138 in 70h), the player's discs (135 in 74h) and the computer's
// crosses (136 in 71h), and the pointer (140 in 70h).
constexpr uint16_t kIconCells[kIconRows][kIconColumns] = {
    {0x7487, 0x708A, 0x7188, 0x708A},
    {0x708A, 0x7188, 0x7487, 0x708C},
};

// The board's light grey (the background of 70h), behind every cell of the icon.
constexpr int kBoardGrey = 7;

// The icon's cells at one dot per pixel: 32 x 32.
Image IconCells() {
  FontImage font{};
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    for (int line = 0; line < kGlyphLines; ++line) {
      font[static_cast<size_t>((kFirstGlyph + glyph) * kFontLines + line)] =
          GlyphBitmaps[static_cast<size_t>(glyph)][static_cast<size_t>(line)];
    }
  }
  constexpr int kWidth = kIconColumns * 8;
  constexpr int kHeight = kIconRows * kCellLines;
  Image small{kWidth, kHeight, std::vector<Pixel>(kWidth * kHeight)};
  for (int row = 0; row < kIconRows; ++row) {
    for (int column = 0; column < kIconColumns; ++column) {
      DrawCell(kIconCells[row][column], font, DotMode::kEightDots, small.pixels, kWidth, column * 8,
               row * kCellLines);
    }
  }
  return small;
}

}  // namespace

Image WindowIconImage() { return ScaleUp(IconCells(), kIconScale); }

Image MaskableIconImage(int size) {
  const Image cells = IconCells();
  const Image picture = ScaleUp(cells, size / 2 / cells.width);
  Image icon{size, size,
             std::vector<Pixel>(static_cast<size_t>(size) * size, VgaColour(kBoardGrey))};
  const int offset = (size - picture.width) / 2;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      icon.pixels[static_cast<size_t>(y + offset) * size + x + offset] =
          picture.pixels[static_cast<size_t>(y) * picture.width + x];
    }
  }
  return icon;
}

}  // namespace molvek
