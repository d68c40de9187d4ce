/*
 * Draws text cells into a pixel buffer and keeps the last word drawn for each cell, so that a
 * later frame repaints only what differs. Render applies the pointer's masks first, compares the
 * result with the stored word, and hands changed cells to DrawCell. The rectangle it returns
 * bounds those cells.
 */
#include "hosts/vga/text_renderer.h"

#include <algorithm>

namespace molvek {

namespace {

// The VGA's default palette as its DAC shows the 16 text colours (6 is brown, not dark
// yellow).
constexpr std::array<Pixel, 16> kPalette = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

bool RepeatsEighthColumn(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

}  // namespace

Pixel VgaColour(int index) { return kPalette[static_cast<size_t>(index & 0x0F)]; }

// The word's low byte picks the glyph, the high byte its colours: 1F41h draws glyph 41h in colour
// 15 on colour 1.
void DrawCell(uint16_t word, const FontImage& font, DotMode mode, std::span<Pixel> pixels,
              int stride, int x, int y) {
  const uint8_t code = static_cast<uint8_t>(word & 0xFF);
  const uint8_t attribute = static_cast<uint8_t>(word >> 8);
  const Pixel foreground = VgaColour(attribute & 0x0F);
  const Pixel background = VgaColour((attribute >> 4) & 0x07);
  const bool nine = mode == DotMode::kNineDots;
  const bool repeat = nine && RepeatsEighthColumn(code);
  for (int line = 0; line < kCellLines; ++line) {
    const uint8_t bits = font[static_cast<size_t>(code * kFontLines + line)];
    Pixel* out = pixels.data() + static_cast<ptrdiff_t>(y + line) * stride + x;
    for (int dot = 0; dot < 8; ++dot) {
      out[dot] = (bits & (0x80 >> dot)) ? foreground : background;
    }
    if (nine) out[8] = (repeat && (bits & 0x01)) ? foreground : background;
  }
}

// Width() reads `mode_`, so `mode_` must stay declared before `pixels_`.
TextRenderer::TextRenderer(DotMode mode)
    : mode_(mode), pixels_(static_cast<size_t>(Width()) * Height(), VgaColour(0)) {}

PixelRect TextRenderer::Render(const VideoMemory& video, const FontImage& font,
                               std::optional<PointerOverlay> pointer) {
  // `shown_` starts as zeros, so without `drawn_once_` a cell holding word 0 would be skipped on
  // the first frame.
  const bool redraw_all = !drawn_once_ || font != font_;
  if (redraw_all) font_ = font;
  drawn_once_ = true;
  cells_drawn_ = 0;
  const int cell_width = CellWidth(mode_);
  int min_column = kScreenColumns, max_column = -1, min_row = kScreenRows, max_row = -1;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    uint16_t word = video[static_cast<size_t>(cell)];
    if (pointer && pointer->cell == cell) {
      // Word 0741h with masks 77FFh and 7700h becomes 7041h, its colours swapped. The masked word
      // is what gets stored, so a cell the pointer leaves differs and is redrawn.
      word = static_cast<uint16_t>((word & pointer->screen_mask) ^ pointer->cursor_mask);
    }
    uint16_t& shown = shown_[static_cast<size_t>(cell)];
    if (!redraw_all && shown == word) continue;
    shown = word;
    const int column = cell % kScreenColumns;
    const int row = cell / kScreenColumns;
    DrawCell(word, font_, mode_, pixels_, Width(), column * cell_width, row * kCellLines);
    ++cells_drawn_;
    min_column = std::min(min_column, column);
    max_column = std::max(max_column, column);
    min_row = std::min(min_row, row);
    max_row = std::max(max_row, row);
  }
  if (cells_drawn_ == 0) return {};
  // Cells drawn at columns 3 and 5 of row 2 give x 27, y 32, 27 x 16 in 9-dot mode; the untouched
  // column 4 is covered too.
  return {min_column * cell_width, min_row * kCellLines, (max_column - min_column + 1) * cell_width,
          (max_row - min_row + 1) * kCellLines};
}

}  // namespace molvek
