// What the keyboard gives once the player has closed the window: Esc and N in turn, for as
// long as the program reads. Esc leaves the name field and the game; N answers the yes/no
// questions with No; each is ignored where the other one counts. Together with the machine's
// DisplayClosed, which the run reads to skip what can no longer be shown, this ends any run
// the way the player would expect.
#pragma once

#include <cstdint>

#include "machine/types/bios_types.h"

namespace molvek {

class ClosingKeys {
 public:
  KeyWord Next() {
    const bool esc = (count_++ % 2) == 0;
    return esc ? KeyWord{0x1B, scan::kEsc} : KeyWord{'n', scan::kN};
  }

 private:
  uint64_t count_ = 0;
};

}  // namespace molvek
