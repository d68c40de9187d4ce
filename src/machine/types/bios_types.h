// The old PC's units as they cross the machine seam: key words, mouse-driver state,
// text cells. Everything above the machine speaks only in these terms.
#pragma once

#include <cstdint>

namespace molvek {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

// Driver units per text cell in both directions.
inline constexpr int kMouseUnitsPerCell = 8;

// One keystroke as the BIOS keyboard service returns it: the character code (0 for keys
// without one, such as arrows and function keys) and the US keyboard scan code.
struct KeyWord {
  uint8_t character = 0;
  uint8_t scan = 0;
  friend bool operator==(const KeyWord&, const KeyWord&) = default;
};

// Shift-flag bits of the BIOS keyboard status.
inline constexpr uint8_t kRightShiftFlag = 0x01;
inline constexpr uint8_t kLeftShiftFlag = 0x02;
inline constexpr uint8_t kCtrlFlag = 0x04;
inline constexpr uint8_t kAltFlag = 0x08;
inline constexpr uint8_t kNumLockFlag = 0x20;

// Mouse button bits as the driver reports them.
inline constexpr uint16_t kLeftButton = 0x01;
inline constexpr uint16_t kRightButton = 0x02;
inline constexpr uint16_t kMiddleButton = 0x04;

// What driver function 3 returns: buttons held and the pointer in driver coordinates.
struct MouseStatus {
  uint16_t buttons = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  friend bool operator==(const MouseStatus&, const MouseStatus&) = default;
};

// Frequently used scan codes (US keyboard).
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kY = 0x15;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kC = 0x2E;
inline constexpr uint8_t kN = 0x31;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPageUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPageDown = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
}  // namespace scan

}  // namespace molvek
