#include "program/input/fatal_exit.h"

#include <utility>

#include "machine/program_end.h"
#include "program/display/glyphs.h"

namespace molvek {

namespace {

// A run that cannot go on says so to whoever started it.
constexpr int kFatalExitCode = 1;

}  // namespace

void FatalExit(Keyboard& keyboard, Console& console, Machine& machine, std::string_view message,
               std::string detail) {
  keyboard.StatusMessage(message, true);
  console.TextAttr = 0x07;
  console.ClrScr();
  RestoreCursor(machine);
  throw ProgramEnd{kFatalExitCode, std::move(detail)};
}

}  // namespace molvek
