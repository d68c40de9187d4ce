// The old keyboard's keys without a character, as the BIOS reports them with Shift, Ctrl or
// Alt held: one table for every host that decodes keys (terminal, window, web page).
#pragma once

#include <cstdint>

#include "machine/types/bios_types.h"

namespace molvek {

// A key of the cursor block (Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, given by
// its plain scan code) with these shift flags: character 0, and the scan code of the
// combination (Alt before Ctrl; Shift changes nothing).
KeyWord CursorBlockKeyWord(uint8_t base_scan, uint8_t shift_flags);

// Function key `number` (1..12) with these shift flags: character 0, and the scan code of the
// combination (Alt, then Ctrl, then Shift).
KeyWord FunctionKeyWord(int number, uint8_t shift_flags);

}  // namespace molvek
