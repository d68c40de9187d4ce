// The VGA text screen as pixels: 80 x 25 character cells drawn from video memory, the
// loaded font and the mouse pointer into a 32-bit pixel buffer, with nothing of SDL in it.
//
// Cells are 8 or 9 dots wide and 16 lines high (640 x 400 or 720 x 400 pixels). In 9-dot
// mode the ninth column is background, except for the line-drawing codes C0h-DFh, whose
// eighth column is repeated so that their lines join, as the VGA did. Attributes use the 16
// colours of the VGA's default palette (brown at 6); the blink bit (bit 7) is ignored: the
// background comes from bits 4-6 alone and nothing blinks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/types/video_types.h"

namespace molvek {

enum class DotMode { kEightDots, kNineDots };

inline constexpr int kCellLines = 16;

inline constexpr int CellWidth(DotMode mode) { return mode == DotMode::kNineDots ? 9 : 8; }

// A pixel: 0xAARRGGBB with alpha always FFh (SDL's ARGB8888 in native byte order).
using Pixel = uint32_t;

// The colour of palette entry 0-15.
Pixel VgaColour(int index);

// A picture: pixels row by row, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
};

// Draws one cell word at pixel (x, y) of a buffer `stride` pixels wide. The caller sees to
// it that the cell lies inside the buffer.
void DrawCell(uint16_t word, const FontImage& font, DotMode mode, std::span<Pixel> pixels,
              int stride, int x, int y);

// A rectangle of pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

class TextRenderer {
 public:
  explicit TextRenderer(DotMode mode = DotMode::kNineDots);

  DotMode Mode() const { return mode_; }
  int Width() const { return kScreenColumns * CellWidth(mode_); }
  int Height() const { return kScreenRows * kCellLines; }
  std::span<const Pixel> Pixels() const { return pixels_; }

  // Brings the pixels up to date with the screen: only the cells whose shown word (the cell
  // word, passed through the pointer's masks where the pointer stands) changed since the
  // last call are drawn again, all of them the first time and whenever the font changed.
  // Returns the rectangle that covers every cell drawn, empty when nothing changed.
  PixelRect Render(const VideoMemory& video, const FontImage& font,
                   std::optional<PointerOverlay> pointer);

  // Number of cells drawn by the last Render.
  int CellsDrawn() const { return cells_drawn_; }

 private:
  DotMode mode_;
  std::vector<Pixel> pixels_;
  std::array<uint16_t, kScreenCells> shown_{};
  FontImage font_{};
  bool drawn_once_ = false;
  int cells_drawn_ = 0;
};

}  // namespace molvek
