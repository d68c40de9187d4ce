// The PC's rules for its input, as one pure transition: the mouse buttons as the driver
// reports them (held, pressed outside the pointer's range, latched while the program reads the
// mouse), the game held by its host, break checking and breaks. PcMachine keeps one PcInputState
// and passes it every event through NextPcInput; what the rules decide comes back as the next
// state and a few outputs, so every state and event can be tried without a machine or a clock.
//
// Every mask rule works on each button alone: a button's bit never changes another's.
#pragma once

#include <cstdint>

namespace molvek {

struct PcInputState {
  uint16_t held = 0;     // the buttons the device holds down
  uint16_t ignored = 0;  // held, but pressed outside the pointer's range or while the game was
                         // held: no click until let go
  uint16_t latched = 0;  // pressed while the program reads the mouse, since its last query
  bool reading = false;  // the program reads the mouse (it polls the keyboard and the mouse)
  bool holding = false;  // the host holds the game: no time passes, input is dropped
  bool break_checking = false;  // Ctrl-C breaks the program
  bool break_pending = false;   // a break came: the program ends once the ticks due have run

  // The buttons the driver reports held.
  uint16_t DriverButtons() const { return static_cast<uint16_t>(held & ~ignored); }
  friend bool operator==(const PcInputState&, const PcInputState&) = default;
};

enum class PcInputKind : uint8_t {
  kMouse,         // the device, with `buttons` held now, at a cell `in_range` of the pointer
  kKey,           // a key other than Ctrl-C
  kCtrlC,         // the key word 03h/2Eh
  kBreak,         // Ctrl-Break, or the system's interrupt
  kBeginReading,  // the program begins to poll: a press from here counts even if let go
                  // before the next query, and a button held now counts as pressed
  kEndReading,    // the program does something else (waits, sounds, reads a key, resets
                  // the driver): a press made and let go meanwhile is gone
  kQuery,         // the program asks the driver for the buttons; it reads the mouse from here
  kHoldBegins,    // the host can no longer show the game
  kHoldEnds,      // it can again
  kBreakCheckingOn,
  kBreakCheckingOff,
  kSettle,  // the events of one look at the input are in and the ticks due have run
};

struct PcInputEvent {
  PcInputKind kind = PcInputKind::kSettle;
  uint16_t buttons = 0;  // kMouse: the buttons held now
  bool in_range = true;  // kMouse: the cell lies in the range the pointer is held in
};

struct PcInputStep {
  PcInputState next;
  bool move_pointer = false;  // the pointer follows the device to the event's cell
  bool take_key = false;      // the key goes into the key buffer
  uint16_t answer = 0;        // kQuery: the buttons the driver reports
  bool end_program = false;   // kSettle: a break ends the program now
};

PcInputStep NextPcInput(const PcInputState& state, const PcInputEvent& event);

}  // namespace molvek
