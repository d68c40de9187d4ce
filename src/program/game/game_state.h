// The state of one game: the board with its empty border, the computer's point values,
// the map of clickable screen cells and the scalar values the turn shares.
#pragma once

#include <array>
#include <cstdint>

#include "program/game/board_picture.h"

namespace molvek {

// Cell states of the board.
inline constexpr int16_t kEmpty = 0;
inline constexpr int16_t kComputer = 1;
inline constexpr int16_t kPlayer = 2;

// The board with its border of four empty rows and columns around the play area
// (board_picture.h), and the computer's values of the play area's points.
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

// Fills PatternWeight with the computer's fixed pattern weights (all others 0).
void FillPatternWeights(PatternWeights& weights);

// Clears the game state and marks the clickable cells; draws nothing.
void ResetGame(GameState& game);

}  // namespace molvek
