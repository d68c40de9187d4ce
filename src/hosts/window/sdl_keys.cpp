#include "hosts/window/sdl_keys.h"

#include "hosts/keyboard/key_words.h"
#include "hosts/keyboard/us_keyboard.h"

namespace molvek {

namespace {

struct KeyEntry {
  SDL_Scancode scancode;
  KeyWord key;
};

// Keys that type no character, as the BIOS's basic read returns them (grey keys with
// character 0, as on the old keyboard).
constexpr KeyEntry kPlainKeys[] = {
    {SDL_SCANCODE_ESCAPE, {0x1B, scan::kEsc}},
    {SDL_SCANCODE_BACKSPACE, {0x08, scan::kBackspace}},
    {SDL_SCANCODE_TAB, {0x09, scan::kTab}},
    {SDL_SCANCODE_RETURN, {0x0D, scan::kEnter}},
    {SDL_SCANCODE_KP_ENTER, {0x0D, scan::kEnter}},
};

// The grey cursor block, by the plain scan code of each key.
constexpr KeyEntry kCursorBlockKeys[] = {
    {SDL_SCANCODE_HOME, {0, scan::kHome}},     {SDL_SCANCODE_UP, {0, scan::kUp}},
    {SDL_SCANCODE_PAGEUP, {0, scan::kPageUp}}, {SDL_SCANCODE_LEFT, {0, scan::kLeft}},
    {SDL_SCANCODE_RIGHT, {0, scan::kRight}},   {SDL_SCANCODE_END, {0, scan::kEnd}},
    {SDL_SCANCODE_DOWN, {0, scan::kDown}},     {SDL_SCANCODE_PAGEDOWN, {0, scan::kPageDown}},
    {SDL_SCANCODE_INSERT, {0, scan::kInsert}}, {SDL_SCANCODE_DELETE, {0, scan::kDelete}},
};

// F1..F12 in order of their number.
constexpr SDL_Scancode kFunctionKeys[] = {
    SDL_SCANCODE_F1, SDL_SCANCODE_F2,  SDL_SCANCODE_F3,  SDL_SCANCODE_F4,
    SDL_SCANCODE_F5, SDL_SCANCODE_F6,  SDL_SCANCODE_F7,  SDL_SCANCODE_F8,
    SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
};

// The keypad: its scan code, and what it does with Num Lock off.
struct KeypadEntry {
  SDL_Scancode scancode;
  uint8_t scan;
  bool moves;  // an arrow or editing key when Num Lock is off
};

constexpr KeypadEntry kKeypad[] = {
    {SDL_SCANCODE_KP_7, scan::kHome, true},
    {SDL_SCANCODE_KP_8, scan::kUp, true},
    {SDL_SCANCODE_KP_9, scan::kPageUp, true},
    {SDL_SCANCODE_KP_4, scan::kLeft, true},
    {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, scan::kRight, true},
    {SDL_SCANCODE_KP_1, scan::kEnd, true},
    {SDL_SCANCODE_KP_2, scan::kDown, true},
    {SDL_SCANCODE_KP_3, scan::kPageDown, true},
    {SDL_SCANCODE_KP_0, scan::kInsert, true},
    {SDL_SCANCODE_KP_PERIOD, scan::kDelete, true},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, false},
};

bool IsModifierKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

// The letter or digit of a layout-aware key symbol, 0 for any other key.
uint8_t LetterOrDigit(SDL_Keycode sym) {
  if ((sym >= 'a' && sym <= 'z') || (sym >= '0' && sym <= '9')) return static_cast<uint8_t>(sym);
  return 0;
}

}  // namespace

SdlKeyTranslator::Result SdlKeyTranslator::KeyDown(SDL_Scancode scancode, SDL_Keycode sym,
                                                   uint16_t modifiers) {
  keypad_scan_ = 0;
  if (IsModifierKey(scancode)) return {};
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  // The right Alt is AltGr on most layouts: it types characters, so it is left to the text.
  const bool alt = (modifiers & KMOD_LALT) != 0;
  const uint8_t letter = LetterOrDigit(sym);

  if (ctrl && scancode == SDL_SCANCODE_PAUSE) return {Outcome::kBreak, {}};
  if (alt && letter != 0) return {Outcome::kKey, AltKeyForAscii(letter)};
  if (ctrl && letter >= 'a' && letter <= 'z') {
    return {Outcome::kKey, {static_cast<uint8_t>(letter - 'a' + 1), ScanCodeForAscii(letter)}};
  }
  const uint8_t flags = ShiftFlagsFor(modifiers);
  for (int number = 1; number <= 12; ++number) {
    if (kFunctionKeys[number - 1] == scancode)
      return {Outcome::kKey, FunctionKeyWord(number, flags)};
  }
  for (const KeyEntry& entry : kCursorBlockKeys) {
    if (entry.scancode == scancode) {
      return {Outcome::kKey, CursorBlockKeyWord(entry.key.scan, flags)};
    }
  }
  for (const KeyEntry& entry : kPlainKeys) {
    if (entry.scancode != scancode) continue;
    KeyWord key = entry.key;
    if (scancode == SDL_SCANCODE_TAB && shift) key.character = 0;
    if (ctrl && scancode == SDL_SCANCODE_RETURN) key.character = 0x0A;
    if (ctrl && scancode == SDL_SCANCODE_BACKSPACE) key.character = 0x7F;
    return {Outcome::kKey, key};
  }
  for (const KeypadEntry& entry : kKeypad) {
    if (entry.scancode != scancode) continue;
    const bool num_lock = (modifiers & KMOD_NUM) != 0;
    if (entry.moves && num_lock == shift) return {Outcome::kKey, {0, entry.scan}};
    keypad_scan_ = entry.scan;  // the digit or sign follows as text
    return {};
  }
  return {};
}

std::vector<KeyWord> SdlKeyTranslator::Text(std::string_view utf8) {
  std::vector<KeyWord> keys;
  for (char byte : utf8) {
    const auto c = static_cast<uint8_t>(byte);
    // Bytes of multi-byte sequences are all 80h or above: none of them is typed.
    if (c < 0x20 || c > 0x7E) continue;
    const uint8_t scan = keypad_scan_ != 0 ? keypad_scan_ : ScanCodeForAscii(c);
    keys.push_back({c, scan});
  }
  keypad_scan_ = 0;
  return keys;
}

uint8_t ShiftFlagsFor(uint16_t modifiers) {
  uint8_t flags = 0;
  if (modifiers & KMOD_RSHIFT) flags |= kRightShiftFlag;
  if (modifiers & KMOD_LSHIFT) flags |= kLeftShiftFlag;
  if (modifiers & KMOD_CTRL) flags |= kCtrlFlag;
  if (modifiers & KMOD_ALT) flags |= kAltFlag;
  if (modifiers & KMOD_NUM) flags |= kNumLockFlag;
  if (modifiers & KMOD_CAPS) flags |= 0x40;
  return flags;
}

}  // namespace molvek
