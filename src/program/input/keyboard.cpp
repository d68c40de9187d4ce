#include "program/input/keyboard.h"

namespace molvek {

void Keyboard::ReadKeyCode() {
  const KeyWord key = machine_.ReadKey();
  LastKeyChar = key.character;
  LastScanCode = key.scan;
}

void Keyboard::WaitKeyOrClick() {
  LastScanCode = 0;
  for (;;) {
    // After a click the mouse is next read at the end of its repeat delay, which begins here,
    // as soon as the caller's work is done: the keyboard is looked at without sleeping first.
    // Otherwise the machine may sleep until something happens, and the mouse is read then.
    const bool key_waiting =
        mouse_.ClickHeld ? machine_.KeyAvailableNow() : machine_.KeyAvailable();
    if (key_waiting) {
      ReadKeyCode();
      InputCode = LastKeyChar;
      return;
    }
    if (mouse_.MouseClicked()) {
      InputCode = -1;
      return;
    }
  }
}

void Keyboard::ClearStatusLine() {
  screen_.FillCells(CellWord(' ', StatusAttr), 1, kStatusRow, kStatusWidth);
}

void Keyboard::StatusMessage(std::string_view message, bool wait) {
  message = message.substr(0, kStatusWidth);
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = StatusAttr;
  ClearStatusLine();
  console_.GotoXY(1, kStatusRow);
  console_.Write(message);
  if (!wait) {
    console_.TextAttr = saved_attr;
    return;
  }
  console_.GotoXY(76, kStatusRow);
  console_.Write("*** ");
  FlushKeyboard();
  console_.ReadKey();
  ClearStatusLine();
}

bool Keyboard::AskYesNo(std::string_view question) {
  question = question.substr(0, kStatusWidth);
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = StatusAttr;
  ClearStatusLine();
  console_.GotoXY(1, kStatusRow);
  console_.Write(question);
  FlushKeyboard();
  do {
    ReadKeyCode();
  } while (LastScanCode != scan::kY && LastScanCode != scan::kN);
  ClearStatusLine();
  console_.TextAttr = saved_attr;
  return LastScanCode == scan::kY;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text.substr(0, 255));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace molvek
