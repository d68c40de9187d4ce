// The one-line text field of the keyboard and user-interface unit: a prompt, an empty field
// with a marker at the typing position, and the typed text when the user ends the field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/console.h"
#include "program/input/keyboard.h"

namespace molvek {

// The most a field (and its prompt) can hold.
inline constexpr int kMaxEditLength = 78;

class LineEditor {
 public:
  LineEditor(Keyboard& keyboard, Console& console) : keyboard_(keyboard), console_(console) {}

  // Set when the user leaves a field with Esc. EditLine never clears it; while it is set,
  // EditLine draws its field and returns an empty text without reading a key.
  bool EditEscaped = false;

  // Shows `prompt` (when not empty) at (prompt_column, prompt_row) and runs a field of
  // `length_limit` cells at (field_column, field_row); rows come before columns. `result`
  // gets the typed text on Enter (a single accepted character ends a one-cell field as if
  // Enter followed it, LastScanCode 1Ch), and an empty text on Esc (EditEscaped set), End,
  // or Up and Down unless Num Lock alone is on. TextAttr is left as the field last set it.
  void EditLine(uint8_t prompt_attr, uint8_t prompt_row, uint8_t prompt_column, uint8_t field_attr,
                uint8_t field_row, uint8_t field_column, int16_t length_limit,
                std::string_view prompt, std::string& result);

 private:
  void StartField(std::string& result);
  void WriteAt(int position, uint8_t character, uint8_t attribute);
  void WriteMarker(int position) { WriteAt(position, kMarkerChar, marker_attr_); }

  static constexpr uint8_t kMarkerChar = 25;  // a downward arrow
  static constexpr uint8_t kEmptyChar = 95;   // "_"

  Keyboard& keyboard_;
  Console& console_;
  // The field being edited.
  uint8_t field_attr_ = 0;
  uint8_t marker_attr_ = 0;
  int field_row_ = 0;
  int field_column_ = 0;
  int limit_ = 0;
  int position_ = 0;
};

// Characters a field takes: 20h to 7Eh without the apostrophe and the grave accent.
constexpr bool IsAcceptedFieldChar(uint8_t c) {
  return c >= 0x20 && c <= 0x7E && c != 0x27 && c != 0x60;
}

}  // namespace molvek
