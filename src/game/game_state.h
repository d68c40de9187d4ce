// The state of one game: the board with its empty border, the computer's point values,
// the map of clickable screen cells and the scalar values the turn shares.
#pragma once

#include <array>
#include <cstdint>

namespace molvek {

// Glyph codes that carry meaning on the board and in the title bar.
inline constexpr uint8_t kPlayerStoneGlyph = 135;
inline constexpr uint8_t kComputerStoneGlyph = 136;
inline constexpr uint8_t kPointGlyph = 138;
inline constexpr uint8_t kPointerGlyph = 140;
inline constexpr uint8_t kQuitGlyph = 141;
inline constexpr uint8_t kStandingFigureGlyph = 132;

// Cell states of the board.
inline constexpr int16_t kEmpty = 0;
inline constexpr int16_t kComputer = 1;
inline constexpr int16_t kPlayer = 2;

// Play area rows and columns of the board; the four rows and columns around it are a border
// that is never written, so the evaluation may read four cells past any point unchecked.
inline constexpr int kFirstPoint = 5;
inline constexpr int kLastPoint = 23;
inline constexpr int kBoardSize = 27;
inline constexpr int kValueSize = 19;
inline constexpr uint16_t kAllPoints = 361;

// A table addressed from 1 like the game's own numbering; index 0 exists and stays unused
// so that every position reads exactly as the rules name it.
template <typename T, int Rows, int Cols>
class OneBased {
 public:
  T& operator()(int row, int col) { return cells_[row][col]; }
  const T& operator()(int row, int col) const { return cells_[row][col]; }
  void Fill(T value) {
    for (auto& line : cells_) line.fill(value);
  }

 private:
  std::array<std::array<T, Cols + 1>, Rows + 1> cells_{};
};

// Board[row, column], both 1..27.
using BoardCells = OneBased<int16_t, kBoardSize, kBoardSize>;
// CellValue[row, column], both 1..19: the value of Board[row + 4, column + 4].
using CellValues = OneBased<int16_t, kValueSize, kValueSize>;
// HitMap[column, row], column 1..80 first, row 1..25.
using HitCells = OneBased<uint8_t, 80, 25>;
// PatternWeight[1..81].
using PatternWeights = std::array<int16_t, 82>;

struct GameState {
  BoardCells Board;
  CellValues CellValue;
  PatternWeights PatternWeight{};
  HitCells HitMap;
  uint16_t FreeCells = 0;

  int16_t EvalRow = 0;
  int16_t EvalCol = 0;
  int16_t MinRow = 14;
  int16_t MaxRow = 14;
  int16_t PlayerFive = -1;
  uint8_t MoverSide = 1;
  int16_t ComputerRow = 14;
  int16_t ComputerCol = 14;
  int16_t PlayerRow = 0;
  int16_t PlayerCol = 0;
  bool GameEnded = false;

  // The computer's value of the board point (row, col), both 5..23.
  int16_t& ValueOf(int row, int col) { return CellValue(row - 4, col - 4); }
  int16_t ValueOf(int row, int col) const { return CellValue(row - 4, col - 4); }
};

// Screen cell of the board point (row, col): column 2 x col - 5, row row - 2.
constexpr int PointScreenColumn(int col) { return 2 * col - 5; }
constexpr int PointScreenRow(int row) { return row - 2; }
// Board position of the point shown at screen column x (odd, 5..41) and row y (3..21).
constexpr int BoardRowOfScreen(int y) { return y + 2; }
constexpr int BoardColOfScreen(int x) { return (x + 1) / 2 + 2; }

// Fills PatternWeight with the computer's fixed pattern weights (all others 0).
void FillPatternWeights(PatternWeights& weights);

// Clears the game state and marks the clickable cells; draws nothing.
void ResetGame(GameState& game);

}  // namespace molvek
