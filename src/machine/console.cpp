/*
 * Turns characters into cells of the machine's video memory at a cursor that counts from 1.
 * Printable text goes from Write through WriteChar to PutCell, which may wrap into LineFeed and
 * from there into ScrollUp. These private steps move only column_ and row_; the public methods
 * that call them pass the result to the machine through SyncCursor.
 */
#include "machine/console.h"

#include <algorithm>
#include <string>

namespace molvek {

namespace {
constexpr uint8_t kBellChar = 7;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kLineFeedChar = 10;
constexpr uint8_t kReturnChar = 13;

// The attribute takes the high byte: 'A' (0x41) in attribute 0x07 gives 0x0741.
uint16_t Cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
}
}  // namespace

void Console::Start(int cursor_column, int cursor_row) {
  start_mode_ = machine_.VideoMode();
  if (start_mode_ > 3 && start_mode_ != 7) start_mode_ = 3;
  column_ = std::clamp(cursor_column, 1, kScreenColumns);
  row_ = std::clamp(cursor_row, 1, kScreenRows);
  const uint16_t under = machine_.Video()[(row_ - 1) * kScreenColumns + (column_ - 1)];
  TextAttr = static_cast<uint8_t>((under >> 8) & 0x7F);
  SyncCursor();
}

void Console::GotoXY(int column, int row) {
  // A position off the screen is ignored, as the console's own GotoXY does.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  column_ = column;
  row_ = row;
  SyncCursor();
}

void Console::Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void Console::WriteChar(uint8_t character) {
  switch (character) {
    case kBellChar:
      machine_.Bell();
      return;
    case kBackspaceChar:
      // Moves left without erasing, and stops at column 1 instead of going back a row.
      if (column_ > 1) --column_;
      break;
    case kLineFeedChar:
      LineFeed();
      break;
    case kReturnChar:
      column_ = 1;
      break;
    default:
      PutCell(character);
      break;
  }
  SyncCursor();
}

void Console::WriteNumber(long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  }
  Write(digits);
}

void Console::WriteLn() {
  column_ = 1;
  LineFeed();
  SyncCursor();
}

void Console::ClrScr() {
  machine_.Video().fill(Cell(' ', TextAttr));
  column_ = 1;
  row_ = 1;
  SyncCursor();
}

void Console::ClrEol() {
  auto& video = machine_.Video();
  const int start = (row_ - 1) * kScreenColumns;
  for (int c = column_; c <= kScreenColumns; ++c) video[start + c - 1] = Cell(' ', TextAttr);
}

void Console::PutCell(uint8_t character) {
  machine_.Video()[(row_ - 1) * kScreenColumns + (column_ - 1)] = Cell(character, TextAttr);
  // Wraps as soon as column 80 is filled, so a character written at column 80 of row 25 scrolls
  // the screen at once.
  if (++column_ > kScreenColumns) {
    column_ = 1;
    LineFeed();
  }
}

void Console::LineFeed() {
  if (row_ < kScreenRows) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void Console::ScrollUp() {
  auto& video = machine_.Video();
  // The ranges overlap; a forward copy is right because the destination starts before the source.
  std::copy(video.begin() + kScreenColumns, video.end(), video.begin());
  // The new bottom row takes the current TextAttr, not the colours of the row above.
  std::fill(video.end() - kScreenColumns, video.end(), Cell(' ', TextAttr));
}

void Console::SyncCursor() { machine_.SetCursorPosition(column_, row_); }

}  // namespace molvek
