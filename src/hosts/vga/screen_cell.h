// Where on the 80 x 25 text screen a pointing device is: the one mapping of a host's pixels
// (or a terminal's cells) to the text cell the PC is given, kept on the screen.
#pragma once

#include "machine/types/bios_types.h"

namespace molvek {

// A text cell, counted from 0.
struct ScreenCell {
  int column = 0;
  int row = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The cell, or the nearest one on the screen when it lies beyond an edge.
ScreenCell ClampedCell(int column, int row);

// The cell under pixel (x, y) of the screen's picture, whose cells are `cell_width` x
// `cell_height` pixels, counted from its top left corner; a pixel off the picture counts as
// the edge's nearest cell.
ScreenCell CellAtPixel(int x, int y, int cell_width, int cell_height);

}  // namespace molvek
