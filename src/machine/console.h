// The console: text written at a cursor in TextAttr, straight into video memory, wrapping
// at column 80 and scrolling the screen up when a write or a line break passes row 25.
// Also the console's keyboard test and read, and its millisecond wait.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace molvek {

class Console {
 public:
  explicit Console(Machine& machine) : machine_(machine) {}

  // Start-up of the console: records the video mode in force (switching to colour text
  // mode 3 when it is not a text mode) and takes TextAttr from the cell under the cursor,
  // without its blink bit.
  void Start(int cursor_column = 1, int cursor_row = 1);
  uint8_t StartMode() const { return start_mode_; }

  uint8_t TextAttr = 0x07;

  void GotoXY(int column, int row);
  int WhereX() const { return column_; }
  int WhereY() const { return row_; }

  void Write(std::string_view text);
  void WriteChar(uint8_t character);
  // A number right-aligned in a field of `width` columns (wider numbers take their room).
  void WriteNumber(long value, int width);
  void WriteLn();  // line break: column 1 of the next row, scrolling at the bottom
  void ClrScr();
  void ClrEol();

  KeyWord ReadKey() { return machine_.ReadKey(); }
  void Delay(uint32_t ms) { machine_.Delay(ms); }

 private:
  void PutCell(uint8_t character);
  void LineFeed();
  void ScrollUp();
  void SyncCursor();

  Machine& machine_;
  uint8_t start_mode_ = 3;
  int column_ = 1;
  int row_ = 1;
};

}  // namespace molvek
