#include "hosts/web/page_input.h"

#include <algorithm>
#include <cmath>

#include "hosts/keyboard/key_words.h"
#include "hosts/keyboard/us_keyboard.h"
#include "hosts/vga/screen_cell.h"
#include "program/game/board_picture.h"

namespace molvek {

namespace {

struct NamedKey {
  std::string_view name;
  KeyWord key;
};

// Keys that type no character, as the BIOS's basic read returns them.
constexpr NamedKey kPlainKeys[] = {
    {"Escape", {0x1B, scan::kEsc}},        {"Backspace", {0x08, scan::kBackspace}},
    {"Tab", {0x09, scan::kTab}},           {"Enter", {0x0D, scan::kEnter}},
    {"NumpadEnter", {0x0D, scan::kEnter}},
};

// The cursor block, by the key's name, and its plain scan code.
struct NavigationKey {
  std::string_view name;
  uint8_t scan;
};

constexpr NavigationKey kNavigationKeys[] = {
    {"Home", scan::kHome},      {"ArrowUp", scan::kUp},        {"PageUp", scan::kPageUp},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},  {"End", scan::kEnd},
    {"ArrowDown", scan::kDown}, {"PageDown", scan::kPageDown}, {"Insert", scan::kInsert},
    {"Delete", scan::kDelete},
};

// The keypad's keys and their scan codes; with Num Lock off the browser names the digits
// by what they do (ArrowUp, Home...), and the cursor block's key words apply.
struct KeypadKey {
  std::string_view code;
  uint8_t scan;
};

constexpr KeypadKey kKeypad[] = {
    {"Numpad7", 0x47},        {"Numpad8", 0x48},        {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A}, {"Numpad4", 0x4B},        {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},        {"NumpadAdd", 0x4E},      {"Numpad1", 0x4F},
    {"Numpad2", 0x50},        {"Numpad3", 0x51},        {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},  {"NumpadMultiply", 0x37}, {"NumpadDivide", 0x35},
};

constexpr std::string_view kModifierCodes[] = {
    "ShiftLeft",  "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",  "AltRight",
    "MetaLeft",   "MetaRight",  "OSLeft",      "OSRight",      "CapsLock", "NumLock",
    "ScrollLock", "Fn",         "FnLock",      "Hyper",        "Super",    "ContextMenu",
};

// The one printable ASCII character a `key` value stands for, 0 for anything else (a key
// name such as "Enter", a character outside ASCII, a dead key).
uint8_t PrintableCharacter(std::string_view key) {
  if (key.size() != 1) return 0;
  const auto c = static_cast<uint8_t>(key[0]);
  return c >= 0x20 && c <= 0x7E ? c : 0;
}

// The letter or digit of the key in lower case: as the layout names it when it is one,
// else by its place (KeyA, Digit1).
uint8_t LetterOrDigit(const DomKey& key) {
  uint8_t c = PrintableCharacter(key.key);
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
  if (key.code.size() == 4 && key.code.substr(0, 3) == "Key") {
    const char letter = key.code[3];
    if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A' + 'a');
  }
  if (key.code.size() == 6 && key.code.substr(0, 5) == "Digit") {
    const char digit = key.code[5];
    if (digit >= '0' && digit <= '9') return static_cast<uint8_t>(digit);
  }
  return 0;
}

// Alt with a letter or digit: character 0 and the key's scan code; the digit row's keys
// have scan codes of their own with Alt (78h for Alt-1 up to 81h for Alt-0).
KeyWord AltKey(uint8_t letter_or_digit) {
  KeyWord key = AltKeyForAscii(letter_or_digit);
  if (letter_or_digit >= '0' && letter_or_digit <= '9')
    key.scan = static_cast<uint8_t>(key.scan + 0x76);
  return key;
}

std::optional<KeyWord> NavigationKeyWord(std::string_view name, uint8_t flags) {
  for (const NavigationKey& entry : kNavigationKeys) {
    if (entry.name == name) return CursorBlockKeyWord(entry.scan, flags);
  }
  return std::nullopt;
}

// F1-F12, by the key's place.
std::optional<KeyWord> FunctionKey(std::string_view code, uint8_t flags) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return std::nullopt;
  int number = 0;
  for (char digit : code.substr(1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  if (number < 1 || number > 12) return std::nullopt;
  return FunctionKeyWord(number, flags);
}

}  // namespace

uint8_t ShiftFlagsForDom(uint8_t modifiers) {
  uint8_t flags = 0;
  if (modifiers & kDomShift)
    flags |= (modifiers & kDomRightShift) ? kRightShiftFlag : kLeftShiftFlag;
  if ((modifiers & kDomCtrl) && !(modifiers & kDomAltGraph)) flags |= kCtrlFlag;
  if ((modifiers & kDomAlt) && !(modifiers & kDomAltGraph)) flags |= kAltFlag;
  if (modifiers & kDomNumLock) flags |= kNumLockFlag;
  if (modifiers & kDomCapsLock) flags |= 0x40;
  return flags;
}

std::optional<HostEvent> TranslateDomKey(const DomKey& key) {
  if (std::find(std::begin(kModifierCodes), std::end(kModifierCodes), key.code) !=
      std::end(kModifierCodes)) {
    return std::nullopt;
  }
  const uint8_t flags = ShiftFlagsForDom(key.modifiers);
  const bool ctrl = (flags & kCtrlFlag) != 0;
  // AltGr (reported as Alt, often with Ctrl) types characters: it is left to `key`.
  const bool alt = (flags & kAltFlag) != 0;
  const auto with_flags = [flags](KeyWord word) -> HostEvent { return HostKey{word, flags}; };

  if (ctrl && key.code == "Pause") return HostBreak{};
  const uint8_t letter = LetterOrDigit(key);
  if (alt && letter != 0) return with_flags(AltKey(letter));
  if (ctrl && letter >= 'a' && letter <= 'z') {
    return with_flags({static_cast<uint8_t>(letter - 'a' + 1), ScanCodeForAscii(letter)});
  }
  for (const NamedKey& entry : kPlainKeys) {
    if (entry.name != key.code) continue;
    KeyWord word = entry.key;
    const bool shift = (flags & (kLeftShiftFlag | kRightShiftFlag)) != 0;
    if (key.code == "Tab" && shift) word.character = 0;
    if (ctrl && word.scan == scan::kEnter) word.character = 0x0A;
    if (ctrl && word.scan == scan::kBackspace) word.character = 0x7F;
    return with_flags(word);
  }
  if (const std::optional<KeyWord> word = FunctionKey(key.code, flags)) {
    return with_flags(*word);
  }
  for (const KeypadKey& entry : kKeypad) {
    if (entry.code != key.code) continue;
    // Num Lock on: the digit or sign, with the keypad key's own scan code.
    if (const uint8_t c = PrintableCharacter(key.key)) return with_flags({c, entry.scan});
    break;  // Num Lock off: what the key does, by its name, below
  }
  if (const std::optional<KeyWord> word = NavigationKeyWord(key.key, flags)) {
    return with_flags(*word);
  }
  if (const std::optional<KeyWord> word = NavigationKeyWord(key.code, flags)) {
    return with_flags(*word);
  }
  if (ctrl || alt) return std::nullopt;  // no character is typed with Ctrl or Alt
  if (const uint8_t c = PrintableCharacter(key.key)) return with_flags(KeyForAscii(c));
  return std::nullopt;
}

uint16_t TranslatePointer(uint16_t held, int x, int y, uint16_t buttons,
                          std::vector<HostEvent>& events) {
  const ScreenCell cell = CellAtPixel(x, y, kWebCellWidth, kWebCellHeight);
  buttons &= kLeftButton | kRightButton | kMiddleButton;
  if (buttons == held) {
    events.push_back(HostMouse{held, cell.column, cell.row});
    return held;
  }
  // One change at a time: each button let go, then each new one pressed.
  uint16_t now = held;
  for (const uint16_t bit : {kLeftButton, kRightButton, kMiddleButton}) {
    if ((held & bit) && !(buttons & bit)) {
      now = static_cast<uint16_t>(now & ~bit);
      events.push_back(HostMouse{now, cell.column, cell.row});
    }
  }
  for (const uint16_t bit : {kLeftButton, kRightButton, kMiddleButton}) {
    if (!(held & bit) && (buttons & bit)) {
      now = static_cast<uint16_t>(now | bit);
      events.push_back(HostMouse{now, cell.column, cell.row});
    }
  }
  return now;
}

ScreenCell NearestPointCell(int x, int y) {
  // The points' centres, in canvas pixels: one every other column, one on every row.
  constexpr int kPoints = kLastPoint - kFirstPoint + 1;
  constexpr double kFirstX = (PointScreenColumn(kFirstPoint) - 1 + 0.5) * kWebCellWidth;
  constexpr double kFirstY = (PointScreenRow(kFirstPoint) - 1 + 0.5) * kWebCellHeight;
  constexpr double kSpacingX = 2.0 * kWebCellWidth;
  constexpr double kSpacingY = kWebCellHeight;
  const auto nearest = [](double offset, double spacing) {
    return static_cast<int>(std::clamp(std::floor(offset / spacing + 0.5), 0.0, kPoints - 1.0));
  };
  const int column = PointScreenColumn(kFirstPoint + nearest(x - kFirstX, kSpacingX));
  const int row = PointScreenRow(kFirstPoint + nearest(y - kFirstY, kSpacingY));
  return {column - 1, row - 1};
}

}  // namespace molvek
