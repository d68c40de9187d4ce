// The resident mouse driver's own state, shared by every machine: pointer position in
// driver coordinates, the range the pointer is held in, the show counter and the text
// pointer masks. Machines feed it the device's movements and buttons.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/types/bios_types.h"

namespace molvek {

class MouseDriverState {
 public:
  // Function 0: pointer hidden, centred, full-screen range, default masks.
  void Reset();
  void Show();  // function 1
  void Hide();  // function 2
  bool Visible() const { return show_counter_ >= 0; }
  // How often functions 1 and 2 were called since the driver was loaded, whatever they did.
  int ShowCalls() const { return show_calls_; }
  int HideCalls() const { return hide_calls_; }
  MouseStatus Status() const { return {buttons_, x_, y_}; }
  void SetPosition(uint16_t x, uint16_t y);                 // function 4, clamped to the range
  void SetHorizontalRange(uint16_t min_x, uint16_t max_x);  // function 7
  void SetVerticalRange(uint16_t min_y, uint16_t max_y);    // function 8
  void SetTextPointer(uint16_t screen_mask, uint16_t cursor_mask);  // function 0Ah, software

  // The device moved to a text cell (0-based); the pointer follows, held in the range.
  void MoveToCell(int column, int row);
  void SetButtons(uint16_t buttons) { buttons_ = buttons; }
  // True when the cell (0-based) lies inside the range the pointer is held in.
  bool CellInRange(int column, int row) const;

  // The screen cell index (0..1999) the pointer is drawn on while visible.
  std::optional<int> PointerCell() const;
  // The cell word shown under the pointer: (cell AND screen mask) XOR cursor mask.
  uint16_t ApplyPointer(uint16_t cell) const { return (cell & screen_mask_) ^ cursor_mask_; }
  uint16_t ScreenMask() const { return screen_mask_; }
  uint16_t CursorMask() const { return cursor_mask_; }

 private:
  void Clamp();

  uint16_t x_ = 320;
  uint16_t y_ = 96;
  uint16_t buttons_ = 0;
  uint16_t min_x_ = 0;
  uint16_t max_x_ = 639;
  uint16_t min_y_ = 0;
  uint16_t max_y_ = 199;
  int show_counter_ = -1;
  int show_calls_ = 0;
  int hide_calls_ = 0;
  uint16_t screen_mask_ = 0x77FF;
  uint16_t cursor_mask_ = 0x7700;
};

}  // namespace molvek
