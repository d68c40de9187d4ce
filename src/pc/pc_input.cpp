#include "pc/pc_input.h"

namespace molvek {

namespace {

// From here a press counts even when it is let go before the next query, and a button held
// now counts as pressed.
void BeginReading(PcInputState& state) {
  if (state.reading) return;
  state.reading = true;
  state.latched = state.DriverButtons();
}

}  // namespace

PcInputStep NextPcInput(const PcInputState& state, const PcInputEvent& event) {
  PcInputStep step{state};
  PcInputState& next = step.next;
  switch (event.kind) {
    case PcInputKind::kMouse: {
      const auto pressed = static_cast<uint16_t>(event.buttons & ~state.held);
      // A button pressed outside the pointer's range, or while the game is held, is no click
      // as long as it stays down.
      if (state.holding || !event.in_range) next.ignored |= pressed;
      next.held = event.buttons;
      next.ignored &= next.held;
      // A press and its release can arrive together (a quick tap, a remote link), or while the
      // machine sleeps between two looks of a polling program: the program must still see the
      // button down once, as its loop would have seen it.
      if (next.reading) next.latched |= static_cast<uint16_t>(pressed & ~next.ignored);
      // While the game is held the pointer stays where the player last saw it.
      step.move_pointer = !state.holding;
      break;
    }
    case PcInputKind::kKey:
      step.take_key = !state.holding;
      break;
    case PcInputKind::kCtrlC:
      // With break checking on, the system notices Ctrl-C at once, even while the game is held.
      if (state.break_checking) {
        next.break_pending = true;
      } else {
        step.take_key = !state.holding;
      }
      break;
    case PcInputKind::kBreak:
      next.break_pending = true;
      break;
    case PcInputKind::kBeginReading:
      BeginReading(next);
      break;
    case PcInputKind::kEndReading:
      next.reading = false;
      next.latched = 0;
      break;
    case PcInputKind::kQuery:
      BeginReading(next);
      step.answer = static_cast<uint16_t>(next.DriverButtons() | next.latched);
      next.latched = 0;
      break;
    case PcInputKind::kHoldBegins:
      next.holding = true;
      break;
    case PcInputKind::kHoldEnds:
      next.holding = false;
      break;
    case PcInputKind::kBreakCheckingOn:
      next.break_checking = true;
      break;
    case PcInputKind::kBreakCheckingOff:
      next.break_checking = false;
      break;
    case PcInputKind::kSettle:
      step.end_program = state.break_pending;
      next.break_pending = false;
      break;
  }
  return step;
}

}  // namespace molvek
