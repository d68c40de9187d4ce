// The board as the screen shows it: the glyph codes that mark its points, markers and
// title-bar figures, and the screen cells of its points. The game draws by them, and the web
// page, which reads the screen to say the moves in words, reads by them.
#pragma once

#include <cstdint>

namespace molvek {

// Glyph codes that carry meaning on the board and in the title bar.
inline constexpr uint8_t kPlayerStoneGlyph = 135;
inline constexpr uint8_t kComputerStoneGlyph = 136;
inline constexpr uint8_t kPointGlyph = 138;
inline constexpr uint8_t kPointerGlyph = 140;
inline constexpr uint8_t kQuitGlyph = 141;
inline constexpr uint8_t kStandingFigureGlyph = 132;

// Play area rows and columns of the board; the four rows and columns around it are a border
// that is never written, so the evaluation may read four cells past any point unchecked.
inline constexpr int kFirstPoint = 5;
inline constexpr int kLastPoint = 23;

// Screen cell of the board point (row, col): column 2 x col - 5, row row - 2.
constexpr int PointScreenColumn(int col) { return 2 * col - 5; }
constexpr int PointScreenRow(int row) { return row - 2; }
// Board position of the point shown at screen column x (odd, 5..41) and row y (3..21).
constexpr int BoardRowOfScreen(int y) { return y + 2; }
constexpr int BoardColOfScreen(int x) { return (x + 1) / 2 + 2; }

}  // namespace molvek
