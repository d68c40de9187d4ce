/*
 * Brings the terminal's cursor to a cell with as few bytes as it can find. The constructor
 * prepares the codes by distance and by address. Move then weighs a relative motion, put together
 * from Vertical and Horizontal, against one that starts with a carriage return and against the
 * absolute address. Send writes the winner, and the cursor record is updated so that the next call
 * can measure from it.
 */
#include "hosts/terminal/cursor_motion.h"

#include <cstdlib>
#include <functional>

#include "machine/types/bios_types.h"

namespace molvek {
namespace {

// Longest run of one code the motions send instead of its counted form.
constexpr int kMostRepeatedSteps = 4;
// Most cells a motion prints again instead of moving over them.
constexpr int kMostCellsAgain = 8;

}  // namespace

CursorMotion::CursorMotion(const TerminalCodes& codes) : codes_(codes) {
  move_to_ = ReadyCodes(
      codes_.move_to
          ? [codes = &codes_](
                int at) { return codes->move_to(at / kScreenColumns, at % kScreenColumns); }
          : std::function<std::string(int)>(),
      kScreenCells);
  column_to_ = ReadyCodes(codes_.column_to, kScreenColumns);
  row_to_ = ReadyCodes(codes_.row_to, kScreenRows);
  right_ = ReadyCodes(codes_.right, kScreenColumns);
  left_ = ReadyCodes(codes_.left, kScreenColumns);
  down_ = ReadyCodes(codes_.down, kScreenRows);
  up_ = ReadyCodes(codes_.up, kScreenRows);
  // The shortest address: the top left corner's, with the smallest numbers.
  shortest_address_ = move_to_[0].size();
}

// Nothing checks the room in steps. The longest motion built here has three: a carriage return,
// one vertical step and one horizontal step.
void CursorMotion::Motion::Add(const Step& step, size_t bytes) {
  steps[static_cast<size_t>(count++)] = step;
  size += bytes;
}

void CursorMotion::Motion::Append(const Motion& other) {
  for (int i = 0; i < other.count; ++i)
    steps[static_cast<size_t>(count++)] = other.steps[static_cast<size_t>(i)];
  size += other.size;
}

// Picks the shortest of the counted code, the repeated single step and the absolute row; on a tie
// the one considered first stays. With a 1-byte single step and a 4-byte counted code, three rows
// down cost 3 bytes against 4, so the step is repeated. If the terminal has none of these codes,
// possible stays false.
CursorMotion::Motion CursorMotion::Vertical(int from, int to) {
  Motion best;
  best.possible = from == to;
  if (from == to) return best;
  const int count = std::abs(to - from);
  auto consider = [&](std::string_view code, int times) {
    const size_t size = code.size() * static_cast<size_t>(times);
    if (code.empty() || (best.possible && size >= best.size)) return;
    best = Motion{};
    best.Add(Step{code, times}, size);
    best.possible = true;
  };
  consider(to > from ? down_[count] : up_[count], 1);
  const std::string& one = to > from ? codes_.down1 : codes_.up1;
  if (count <= kMostRepeatedSteps) consider(one, count);
  consider(row_to_[to], 1);
  return best;
}

// Works like Vertical, with two more ways: to the right it may print cells again, to the left it
// may go through column 0. The cells are those of the target row, so the vertical part must be
// sent first.
CursorMotion::Motion CursorMotion::Horizontal(int row, int from, int to, const CellsAgain& cells) {
  Motion best;
  best.possible = from == to;
  if (from == to) return best;
  // A motion of one step, kept when it is the shortest so far.
  auto offer = [&](const Step& step, size_t size) {
    if (best.possible && size >= best.size) return;
    best.count = 0;
    best.size = 0;
    best.Add(step, size);
    best.possible = true;
  };
  auto offer_code = [&](std::string_view text, int times) {
    if (!text.empty()) offer(Step{text, times}, text.size() * static_cast<size_t>(times));
  };
  const int count = std::abs(to - from);
  if (to > from) {
    offer_code(right_[count], 1);
    if (count <= kMostRepeatedSteps) offer_code(codes_.right1, count);
    // Printing again what the cells between already show.
    if (count <= kMostCellsAgain) {
      if (const std::optional<size_t> size = cells.Cost(row, from, to)) {
        offer(Step{{}, 1, row, from, to}, *size);
      }
    }
  } else {
    offer_code(left_[count], 1);
    if (count <= kMostRepeatedSteps) offer_code(codes_.left1, count);
    if (!codes_.carriage_return.empty()) {
      const size_t size = codes_.carriage_return.size();
      if (to == 0) {
        offer_code(codes_.carriage_return, 1);
      } else if (!best.possible || size < best.size) {
        // From column 0 the way leads right, so the recursion cannot come back to this branch and
        // ends after one level.
        const Motion rest = Horizontal(row, 0, to, cells);
        if (rest.possible && (!best.possible || size + rest.size < best.size)) {
          best.count = 0;
          best.size = 0;
          best.Add(Step{codes_.carriage_return, 1}, size);
          best.Append(rest);
          best.possible = true;
        }
      }
    }
  }
  offer_code(column_to_[to], 1);
  return best;
}

void CursorMotion::Send(const Motion& motion, const CellsAgain& cells, std::string& out) {
  for (int i = 0; i < motion.count; ++i) {
    const Step& step = motion.steps[static_cast<size_t>(i)];
    // A negative again_row marks a step that sends a code; otherwise cells of that row are
    // printed.
    if (step.again_row < 0) {
      for (int time = 0; time < step.times; ++time) out += step.code;
    } else {
      cells.Print(step.again_row, step.from, step.to, out);
    }
  }
}

void CursorMotion::Move(TerminalCursor& cursor, int row, int column, const CellsAgain& cells,
                        std::string& out) {
  // Each candidate is built only when it is shorter than the best so far.
  Motion best;
  // With row or column unknown there is nothing to measure from, and only the address is left.
  if (cursor.row && cursor.column) {
    const Motion vertical = Vertical(*cursor.row, row);
    // Past the last column only a carriage return or an address puts the cursor back.
    if (!cursor.pending_wrap && vertical.possible) {
      const Motion horizontal = Horizontal(row, *cursor.column, column, cells);
      if (horizontal.possible) {
        best = vertical;
        best.Append(horizontal);
      }
    }
    // The return goes first, so a pending wrap is gone before the vertical step, and the
    // horizontal part counts from column 0.
    if (!codes_.carriage_return.empty() && vertical.possible &&
        (column < *cursor.column || cursor.pending_wrap)) {
      const Motion horizontal = Horizontal(row, 0, column, cells);
      const size_t size = codes_.carriage_return.size() + vertical.size + horizontal.size;
      if (horizontal.possible && (!best.possible || size < best.size)) {
        best = Motion{};
        best.Add(Step{codes_.carriage_return, 1}, codes_.carriage_return.size());
        best.Append(vertical);
        best.Append(horizontal);
        best.possible = true;
      }
    }
  }
  // The address, unless a motion shorter than any address was found; it wins a tie.
  if (!best.possible || best.size >= shortest_address_) {
    if (const std::string_view address = move_to_[row * kScreenColumns + column];
        !address.empty() && (!best.possible || address.size() <= best.size)) {
      best = Motion{};
      best.Add(Step{address, 1}, address.size());
      best.possible = true;
    }
  }
  Send(best, cells, out);
  cursor.row = row;
  cursor.column = column;
  cursor.pending_wrap = false;
}

}  // namespace molvek
