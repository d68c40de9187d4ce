// An expected 80 x 25 screen, painted region by region like a screen map, and compared with
// a headless machine's video memory row by row: characters and attributes both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hosts/headless/headless_machine.h"

namespace molvek::testing {

class ExpectedScreen {
 public:
  // Every cell `character` in `attribute`.
  ExpectedScreen(uint8_t character, uint8_t attribute) { cells_.fill({character, attribute}); }

  // `count` cells from (column, row) on the same row.
  void Fill(int column, int row, int count, uint8_t character, uint8_t attribute) {
    for (int i = 0; i < count; ++i) Set(column + i, row, character, attribute);
  }
  // The rectangle from (left, top) to (right, bottom), inclusive.
  void Rect(int left, int top, int right, int bottom, uint8_t character, uint8_t attribute) {
    for (int row = top; row <= bottom; ++row) {
      Fill(left, row, right - left + 1, character, attribute);
    }
  }
  void Text(int column, int row, std::string_view text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      Set(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
    }
  }
  void Attr(int column, int row, uint8_t attribute) { At(column, row).attribute = attribute; }
  void Set(int column, int row, uint8_t character, uint8_t attribute) {
    At(column, row) = {character, attribute};
  }

  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
      text.push_back(static_cast<char>(cells_[Index(column, row)].character));
    }
    return text;
  }
  std::string RowAttributes(int row) const {
    std::string text;
    char digits[3];
    for (int column = 1; column <= kScreenColumns; ++column) {
      std::snprintf(digits, sizeof digits, "%02X", cells_[Index(column, row)].attribute);
      text += digits;
    }
    return text;
  }

  // Adds a failure for every row whose characters or attributes differ.
  void ExpectOn(const HeadlessMachine& machine) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(machine.RowText(row), RowText(row)) << "characters of row " << row;
      EXPECT_EQ(machine.RowAttributes(row), RowAttributes(row)) << "attributes of row " << row;
    }
  }

 private:
  struct Cell {
    uint8_t character;
    uint8_t attribute;
  };
  static size_t Index(int column, int row) {
    return static_cast<size_t>((row - 1) * kScreenColumns + column - 1);
  }
  Cell& At(int column, int row) {
    EXPECT_TRUE(column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows)
        << "expected cell off the screen: " << column << ", " << row;
    return cells_[Index(std::clamp(column, 1, kScreenColumns), std::clamp(row, 1, kScreenRows))];
  }

  std::array<Cell, kScreenCells> cells_{};
};

}  // namespace molvek::testing
