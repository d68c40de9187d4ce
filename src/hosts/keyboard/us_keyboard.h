// The key words of a US keyboard, as the BIOS reports them.
#pragma once

#include <cstdint>

#include "machine/types/bios_types.h"

namespace molvek {

// Scan code of the key that types the ASCII character `c` (with or without Shift); the
// control characters 1-26 give their letter's key, 8, 9, 13 and 27 Backspace, Tab, Enter
// and Esc. 0 for a character no key types.
uint8_t ScanCodeForAscii(uint8_t c);

// The whole key word for an ASCII character: the character and its key's scan code.
inline KeyWord KeyForAscii(uint8_t c) { return KeyWord{c, ScanCodeForAscii(c)}; }

// The key word of Alt held with the key that types `c`: character 0 and the key's scan code.
inline KeyWord AltKeyForAscii(uint8_t c) { return KeyWord{0, ScanCodeForAscii(c)}; }

}  // namespace molvek
