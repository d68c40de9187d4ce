/*
 * Readies a program for its turn loop: console and mouse start first, then the start-up runs, then
 * the pointer is set.
 */
#include "support/game_script.h"

#include "game/game_state.h"
#include "input/mouse.h"

namespace molvek::testing {

void PrepareForTurnLoop(Program& program) {
  program.console.Start();
  program.mouse.Start();
  StartUp(program);
  program.mouse.MouseSetWindow(3, 1, 41, 20);
  program.mouse.MouseSetTextCursor(
      MouseTextMasks(MouseCharPair(kPointerGlyph), MouseAttrPair(0x70)));
}

}  // namespace molvek::testing
