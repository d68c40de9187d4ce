/*
 * Keeps the mouse pointer's position, range, visibility count and masks in driver units, 8 to a
 * text cell. A new position or a new range ends in Clamp, which leaves the pointer on a whole
 * cell, so narrowing a range can move the pointer. PointerCell turns the result into an index into
 * video memory while the pointer is visible.
 */
#include "pc/mouse_driver.h"

#include <algorithm>

namespace molvek {

namespace {
// In text modes the driver keeps its coordinates on whole cells.
uint16_t Snap(uint16_t value) { return static_cast<uint16_t>(value - value % kMouseUnitsPerCell); }
}  // namespace

void MouseDriverState::Reset() {
  x_ = 320;
  y_ = 96;
  buttons_ = 0;
  min_x_ = 0;
  max_x_ = kScreenColumns * kMouseUnitsPerCell - 1;
  min_y_ = 0;
  max_y_ = kScreenRows * kMouseUnitsPerCell - 1;
  show_counter_ = -1;
  screen_mask_ = 0x77FF;
  cursor_mask_ = 0x7700;
}

// The counter stops at 0, so surplus calls are not saved up: after two Hides from 0 it takes two
// Shows to return, but one Hide undoes any number of Shows.
void MouseDriverState::Show() {
  ++show_calls_;
  if (show_counter_ < 0) ++show_counter_;
}

void MouseDriverState::Hide() {
  ++hide_calls_;
  --show_counter_;
}

void MouseDriverState::SetPosition(uint16_t x, uint16_t y) {
  x_ = Snap(x);
  y_ = Snap(y);
  Clamp();
}

void MouseDriverState::SetHorizontalRange(uint16_t min_x, uint16_t max_x) {
  min_x_ = std::min(min_x, max_x);
  max_x_ = std::max(min_x, max_x);
  Clamp();
}

void MouseDriverState::SetVerticalRange(uint16_t min_y, uint16_t max_y) {
  min_y_ = std::min(min_y, max_y);
  max_y_ = std::max(min_y, max_y);
  Clamp();
}

void MouseDriverState::SetTextPointer(uint16_t screen_mask, uint16_t cursor_mask) {
  screen_mask_ = screen_mask;
  cursor_mask_ = cursor_mask;
}

void MouseDriverState::MoveToCell(int column, int row) {
  column = std::clamp(column, 0, kScreenColumns - 1);
  row = std::clamp(row, 0, kScreenRows - 1);
  x_ = static_cast<uint16_t>(column * kMouseUnitsPerCell);
  y_ = static_cast<uint16_t>(row * kMouseUnitsPerCell);
  Clamp();
}

bool MouseDriverState::CellInRange(int column, int row) const {
  const int x = column * kMouseUnitsPerCell;
  const int y = row * kMouseUnitsPerCell;
  // Compared as int, so a negative cell fails. A maximum of 639 admits column 79, at 632, but not
  // column 80, at 640.
  return x >= Snap(min_x_) && x <= max_x_ && y >= Snap(min_y_) && y <= max_y_;
}

void MouseDriverState::Clamp() {
  // The limits themselves are kept on whole cells too, as the text-mode driver does.
  x_ = Snap(std::clamp(x_, min_x_, max_x_));
  y_ = Snap(std::clamp(y_, min_y_, max_y_));
  // Snapping can fall below a minimum that is no multiple of 8: with minimum 20, position 10
  // clamps to 20, snaps to 16 and moves up to 24.
  if (x_ < min_x_) x_ = static_cast<uint16_t>(x_ + kMouseUnitsPerCell);
  if (y_ < min_y_) y_ = static_cast<uint16_t>(y_ + kMouseUnitsPerCell);
}

std::optional<int> MouseDriverState::PointerCell() const {
  if (!Visible()) return std::nullopt;
  // The program may set a range wider than the screen, so the cell is capped here. After Reset,
  // 320 and 96 give column 40, row 12, cell 1000.
  const int column = std::min(x_ / kMouseUnitsPerCell, kScreenColumns - 1);
  const int row = std::min(y_ / kMouseUnitsPerCell, kScreenRows - 1);
  return row * kScreenColumns + column;
}

}  // namespace molvek
