#include "display/glyphs.h"
#include "platform/program_end.h"
#include "run/program.h"

namespace molvek {

namespace {

// A run that cannot go on says so to whoever started it.
constexpr int kFatalExitCode = 1;

}  // namespace

void FatalExit(Program& program, std::string_view message, std::string detail) {
  program.keyboard.StatusMessage(message, true);
  program.console.TextAttr = 0x07;
  program.console.ClrScr();
  RestoreCursor(program.machine);
  throw ProgramEnd{kFatalExitCode, std::move(detail)};
}

void StartUp(Program& program) {
  program.console.ClrScr();
  HideCursor(program.machine);
  program.keyboard.StatusAttr = 0x74;
  if (IsMonochrome(program.machine)) {
    FatalExit(program, " Sorry!  This will not work.  You need a color VGA and mouse ... ");
  }
  program.game_clock.GameClockRunning = false;
  program.machine.SetExtendedBreak(true);
  LoadGlyphs(program);
  program.mouse.MouseReset();
  if (!program.mouse.MousePresent) {
    FatalExit(program, " Mouse driver not present.  Terminating program ...");
  }
  program.PlayerName.assign(1, ' ');  // not = " ": GCC 12 warns falsely (-Wrestrict) at -O3
  program.PreviousScore = 0;
  program.CurrentScore = 0;
}

}  // namespace molvek
