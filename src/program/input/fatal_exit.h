// The one way the program stops on a condition it cannot work under: the message on the
// status line, a wait for a key, a cleared screen and the cursor restored.
#pragma once

#include <string>
#include <string_view>

#include "machine/console.h"
#include "machine/machine.h"
#include "program/input/keyboard.h"

namespace molvek {

// Shows the message on the status line, waits for a key, clears the screen, restores the
// cursor and ends the program with exit code 1: the run failed. `detail`, when given, is the
// plain line for standard error once the screen has been given back. Does not return.
[[noreturn]] void FatalExit(Keyboard& keyboard, Console& console, Machine& machine,
                            std::string_view message, std::string detail = {});

}  // namespace molvek
