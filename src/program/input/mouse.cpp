/*
 * Polls the driver and keeps the last position, buttons and pointer state in public fields, which
 * the click test and the cell lookups then work from.
 */
#include "program/input/mouse.h"

namespace molvek {

void Mouse::MouseReset() {
  MousePresent = machine_.MouseResetDriver() != 0;
  // A driver reset leaves the pointer hidden; a stale true here would make MouseShow return early.
  PointerVisible = false;
}

void Mouse::MouseShow() {
  if (PointerVisible) return;
  machine_.MouseShowPointer();
  PointerVisible = true;
}

void Mouse::MouseHide() {
  // DOS mouse drivers count hide calls, so a second hide would need two shows to undo.
  if (!PointerVisible) return;
  machine_.MouseHidePointer();
  PointerVisible = false;
}

void Mouse::MouseRead() {
  const MouseStatus status = machine_.MouseQuery();
  MouseButtons = status.buttons;
  MouseX = status.x;
  MouseY = status.y;
  // The middle button, alone or with others, leaves the decoded state as it was.
  if (status.buttons <= 3) ButtonCode = static_cast<uint8_t>(status.buttons);
}

bool Mouse::MouseClicked() {
  // Tests the previous poll's result, so a new press is reported without the delay.
  if (ClickHeld) machine_.Delay(kClickRepeat_ms);
  MouseRead();
  ClickHeld = ButtonCode != 0;
  return ClickHeld;
}

void Mouse::MouseSetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  machine_.MouseSetVerticalRange(static_cast<uint16_t>(8 * top), static_cast<uint16_t>(8 * bottom));
  machine_.MouseSetHorizontalRange(static_cast<uint16_t>(8 * left),
                                   static_cast<uint16_t>(8 * right));
}

void Mouse::MouseMoveTo(uint8_t column, uint8_t row) {
  machine_.MouseSetPosition(static_cast<uint16_t>(8 * column), static_cast<uint16_t>(8 * row));
}

void Mouse::MouseSetTextCursor(uint32_t masks) {
  machine_.MouseSetTextPointer(0, static_cast<uint16_t>(masks & 0xFFFF),
                               static_cast<uint16_t>(masks >> 16));
}

}  // namespace molvek
