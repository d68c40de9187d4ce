#include "program/input/line_editor.h"

#include <algorithm>

namespace molvek {

namespace {
constexpr uint8_t kBellChar = 7;
}  // namespace

void LineEditor::WriteAt(int position, uint8_t character, uint8_t attribute) {
  console_.TextAttr = attribute;
  console_.GotoXY(field_column_ + position, field_row_);
  console_.WriteChar(character);
}

// Draws the field empty with the marker in its first cell; also where Delete starts over.
void LineEditor::StartField(std::string& result) {
  keyboard_.FlushKeyboard();
  console_.TextAttr = field_attr_;
  console_.GotoXY(field_column_, field_row_);
  for (int i = 0; i < limit_; ++i) console_.WriteChar(kEmptyChar);
  WriteMarker(0);
  position_ = 0;
  result.clear();
}

void LineEditor::EditLine(uint8_t prompt_attr, uint8_t prompt_row, uint8_t prompt_column,
                          uint8_t field_attr, uint8_t field_row, uint8_t field_column,
                          int16_t length_limit, std::string_view prompt, std::string& result) {
  field_attr_ = field_attr;
  marker_attr_ = static_cast<uint8_t>((field_attr & 0x70) | 0x0C);
  field_row_ = field_row;
  field_column_ = field_column;
  // The text is a string of at most 78 characters; no field is longer.
  limit_ = std::min<int>(length_limit, kMaxEditLength);

  prompt = prompt.substr(0, kMaxEditLength);
  if (!prompt.empty()) {
    console_.TextAttr = prompt_attr;
    console_.GotoXY(prompt_column, prompt_row);
    console_.Write(prompt);
  }
  StartField(result);

  while (!EditEscaped) {
    keyboard_.ReadKeyCode();
    const uint8_t character = keyboard_.LastKeyChar;
    if (IsAcceptedFieldChar(character)) {
      if (position_ >= limit_) {
        console_.WriteChar(kBellChar);
        continue;
      }
      result.push_back(static_cast<char>(character));
      WriteAt(position_, character, field_attr_);
      ++position_;
      if (position_ < limit_) WriteMarker(position_);
      if (limit_ == 1) {
        // A one-cell field is done with its character, as if Enter had followed it.
        keyboard_.LastScanCode = scan::kEnter;
        return;
      }
      continue;
    }
    switch (keyboard_.LastScanCode) {
      case scan::kBackspace:
        if (position_ == 0) break;
        result.pop_back();
        --position_;
        WriteMarker(position_);
        if (position_ + 1 < limit_) WriteAt(position_ + 1, kEmptyChar, field_attr_);
        break;
      case scan::kEnter:
        console_.TextAttr = field_attr_;
        if (position_ < limit_) {
          console_.GotoXY(field_column_ + position_, field_row_);
          for (int i = position_; i < limit_; ++i) console_.WriteChar(' ');
        }
        return;
      case scan::kEsc:
        EditEscaped = true;
        result.clear();
        return;
      case scan::kEnd:
        result.clear();
        return;
      case scan::kUp:
      case scan::kDown:
        // Up and Down end the field, except while Num Lock alone is on.
        if (keyboard_.ShiftState() == kNumLockFlag) break;
        result.clear();
        return;
      case scan::kDelete:
        StartField(result);
        break;
      default:
        break;  // keys without a meaning in the field
    }
  }
  // Left with Esc by an earlier field: nothing is read.
  result.clear();
}

}  // namespace molvek
