// SDL's keyboard events as the BIOS keyboard service reports keys: character code and US
// scan code. Keys that type a character wait for SDL's text input, which knows the player's
// keyboard layout; the character's scan code is then the one of the US key that types it,
// so the Y and N questions go by the letter seen on the key. Keys without a character
// (arrows, function keys, Esc, Enter...) and combinations with Ctrl or the left Alt are
// taken from the key event itself.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/types/bios_types.h"

namespace molvek {

class SdlKeyTranslator {
 public:
  enum class Outcome {
    kNothing,  // a modifier, or a key whose character comes with the text input
    kKey,      // `key` goes into the keyboard buffer
    kBreak,    // Ctrl-Break (Ctrl-C is a key: the PC decides whether it breaks)
  };
  struct Result {
    Outcome outcome = Outcome::kNothing;
    KeyWord key;
  };

  Result KeyDown(SDL_Scancode scancode, SDL_Keycode sym, uint16_t modifiers);
  // The key words of the characters of one text input event (UTF-8). Characters outside
  // printable ASCII are not typed: the program takes none of them.
  std::vector<KeyWord> Text(std::string_view utf8);

 private:
  // Scan code of the keypad key whose digit the next text input brings, 0 for none.
  uint8_t keypad_scan_ = 0;
};

// The BIOS shift flags for SDL's modifier state.
uint8_t ShiftFlagsFor(uint16_t modifiers);

}  // namespace molvek
