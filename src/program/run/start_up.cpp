/*
 * Readies the console, screen font and mouse for a run; a missing color display, failed glyph load
 * or absent mouse leads to FatalExit.
 */
#include "program/display/glyphs.h"
#include "program/run/program.h"

namespace molvek {

void StartUp(Program& program) {
  program.console.ClrScr();
  HideCursor(program.machine);
  program.keyboard.StatusAttr = 0x74;
  if (IsMonochrome(program.machine)) {
    FatalExit(program, " Sorry!  This will not work.  You need a color VGA and mouse ... ");
  }
  program.game_clock.GameClockRunning = false;
  program.machine.SetExtendedBreak(true);
  if (!LoadGlyphs(program.machine)) {
    FatalExit(program, " Can't detect VGA adaptor.  Terminating program ... ");
  }
  program.mouse.MouseReset();
  if (!program.mouse.MousePresent) {
    FatalExit(program, " Mouse driver not present.  Terminating program ...");
  }
  // One space means no name yet: ExitSequence skips the closing screens while the name still
  // equals it.
  program.PlayerName.assign(1, ' ');  // not = " ": GCC 12 warns falsely (-Wrestrict) at -O3
  program.PreviousScore = 0;
  program.CurrentScore = 0;
}

}  // namespace molvek
