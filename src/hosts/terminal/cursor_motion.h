// The cursor's way from one cell to another in the fewest bytes this planner knows: the
// terminal's address, a motion down, up, right or left (counted, or one step sent a few
// times), a carriage return first, or the cells in between printed again as the terminal
// shows them. Of equal lengths an address wins.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/terminfo_codes.h"

namespace molvek {

// Where the terminal's cursor stands, as far as known; rows and columns counted from 0.
struct TerminalCursor {
  std::optional<int> row;  // unknown when empty
  std::optional<int> column;
  bool pending_wrap = false;  // at the last column, the next character would wrap
};

// Cells a motion may print again instead of moving over them: what the terminal shows, and
// the pen in force, are its owner's.
class CellsAgain {
 public:
  // The bytes that print the cells `from` up to `to` of `row` again, changing neither what
  // the terminal shows nor the pen in force; nothing when they would change either.
  virtual std::optional<size_t> Cost(int row, int from, int to) const = 0;
  // Appends those bytes to `out`.
  virtual void Print(int row, int from, int to, std::string& out) const = 0;

 protected:
  ~CellsAgain() = default;
};

class CursorMotion {
 public:
  explicit CursorMotion(const TerminalCodes& codes);

  // Appends to `out` the motion that takes `cursor` to (`row`, `column`), and records it
  // there: from an unknown place, an address; from a pending wrap, where only a carriage
  // return or an address puts the cursor back, one of those first.
  void Move(TerminalCursor& cursor, int row, int column, const CellsAgain& cells, std::string& out);

 private:
  // One piece of a motion: a code sent `times` times, or the cells `from` up to `to` of row
  // `again_row` printed again as they are.
  struct Step {
    std::string_view code;
    int times = 1;
    int again_row = -1;
    int from = 0;
    int to = 0;
  };
  // A motion of a few steps and its length in bytes.
  struct Motion {
    std::array<Step, 4> steps{};
    int count = 0;
    size_t size = 0;
    bool possible = false;
    void Add(const Step& step, size_t bytes);
    void Append(const Motion& other);
  };

  Motion Horizontal(int row, int from, int to, const CellsAgain& cells);
  Motion Vertical(int from, int to);
  static void Send(const Motion& motion, const CellsAgain& cells, std::string& out);

  const TerminalCodes& codes_;
  // The codes, ready.
  ReadyCodes move_to_;  // by row x kScreenColumns + column
  ReadyCodes column_to_;
  ReadyCodes row_to_;
  ReadyCodes right_;
  ReadyCodes left_;
  ReadyCodes down_;
  ReadyCodes up_;
  size_t shortest_address_ = 0;
};

}  // namespace molvek
