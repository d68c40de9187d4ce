// The keyboard and user-interface unit: key reading through the BIOS, a combined wait for a
// key or a click, the status line on row 25 with messages and yes/no questions, and two
// small utilities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/console.h"
#include "machine/machine.h"
#include "program/display/screen.h"
#include "program/input/mouse.h"

namespace molvek {

inline constexpr int kStatusRow = 25;
inline constexpr int kStatusWidth = 79;

class Keyboard {
 public:
  Keyboard(Machine& machine, Console& console, Screen& screen, Mouse& mouse)
      : machine_(machine), console_(console), screen_(screen), mouse_(mouse) {}

  uint8_t LastKeyChar = 0;
  uint8_t LastScanCode = 0;
  uint8_t StatusAttr = 0;
  int16_t InputCode = 0;

  uint8_t ShiftState() { return machine_.ShiftFlags(); }
  void ReadKeyCode();
  void FlushKeyboard() { machine_.FlushKeyBuffer(); }
  // Waits for a key or a held mouse button; the keyboard is looked at first in every pass.
  void WaitKeyOrClick();
  // The message on row 25 (cut to 79 characters); with `wait`, "*** " at column 76, a wait
  // for any key and the line cleared, leaving TextAttr at StatusAttr.
  void StatusMessage(std::string_view message, bool wait);
  // The question on row 25 until the Y or the N key (by scan code alone); true for Y.
  bool AskYesNo(std::string_view question);

 private:
  void ClearStatusLine();

  Machine& machine_;
  Console& console_;
  Screen& screen_;
  Mouse& mouse_;
};

// The text with a to z turned into A to Z; every other character stays.
std::string UpperCase(std::string_view text);

}  // namespace molvek
