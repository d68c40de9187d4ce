/*
 * Starts the console and mouse first, runs the start-up, and only then confines the pointer and
 * sets its glyph.
 */
#include "support/game_script.h"

#include "program/game/game_state.h"
#include "program/input/mouse.h"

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
