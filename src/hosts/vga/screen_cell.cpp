#include "hosts/vga/screen_cell.h"

#include <algorithm>

namespace molvek {

ScreenCell ClampedCell(int column, int row) {
  return {std::clamp(column, 0, kScreenColumns - 1), std::clamp(row, 0, kScreenRows - 1)};
}

ScreenCell CellAtPixel(int x, int y, int cell_width, int cell_height) {
  // Left of or above the picture is its first column or row, not the one before it.
  return ClampedCell(std::max(0, x) / cell_width, std::max(0, y) / cell_height);
}

}  // namespace molvek
