// The mouse unit: the program's only way to the pointing device, through the resident
// driver's functions. It polls; it installs no handler.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace molvek {

inline constexpr uint32_t kClickRepeat_ms = 350;

class Mouse {
 public:
  explicit Mouse(Machine& machine) : machine_(machine) {}

  bool MousePresent = false;
  bool PointerVisible = false;
  uint16_t MouseX = 0;
  uint16_t MouseY = 0;
  uint16_t MouseButtons = 0;
  uint8_t ButtonCode = 0;
  bool ClickHeld = false;

  // The unit's start-up: no click is held.
  void Start() { ClickHeld = false; }

  void MouseReset();
  void MouseShow();
  void MouseHide();
  void MouseRead();
  // True while a button is down; a held button is reported at once and then again every
  // 350 ms, and the first call after the release still waits 350 ms and answers false.
  bool MouseClicked();
  // Cell numbers counted from 0.
  void MouseSetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
  void MouseMoveTo(uint8_t column, uint8_t row);
  // Low word the screen mask, high word the cursor mask.
  void MouseSetTextCursor(uint32_t masks);

  // The text cell (1-based) under the pointer at the last read.
  int Column() const { return MouseX / kMouseUnitsPerCell + 1; }
  int Row() const { return MouseY / kMouseUnitsPerCell + 1; }

 private:
  Machine& machine_;
};

constexpr uint16_t MouseCharPair(uint8_t character) {
  return static_cast<uint16_t>(character * 256);
}
constexpr uint16_t MouseAttrPair(uint8_t attribute) {
  return static_cast<uint16_t>(attribute * 256);
}
constexpr uint32_t MouseTextMasks(uint16_t char_pair, uint16_t attr_pair) {
  const uint32_t screen_mask = (char_pair & 0xFFu) + 256u * (attr_pair & 0xFFu);
  const uint32_t cursor_mask = (char_pair >> 8) + 256u * (attr_pair >> 8);
  return screen_mask | (cursor_mask << 16);
}

}  // namespace molvek
