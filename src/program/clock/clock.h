// The clock unit: an HH:MM:SS clock at any screen position, advanced by the timer tick.
//
// The tick reaches the clock only from inside the machine's input, wait and speaker calls,
// never between a cursor move and the write that follows it, so a redraw can never land in
// the middle of the program's own console output. RedrawClock still saves and restores
// TextAttr around its write, and every console write of the program positions the cursor
// first, so the clock's cursor move is harmless.
#pragma once

#include <cstdint>
#include <string>

#include "machine/console.h"
#include "machine/exit_chain.h"
#include "machine/machine.h"

namespace molvek {

class Clock {
 public:
  Clock(Machine& machine, Console& console, ExitChain& exit_chain)
      : machine_(machine), console_(console), exit_chain_(exit_chain) {}
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  std::string ClockText;  // "HH:MM:SS" once a clock has been started
  uint16_t ClockColumn = 0;
  uint16_t ClockRow = 0;
  uint8_t ClockAttr = 0;
  // Tick counting; these carry over every stop and start.
  uint8_t TickCountdown = 18;
  uint8_t GroupCountdown = 5;
  uint8_t CycleCountdown = 31;
  bool ClockInstalled = false;

  void StartClock(uint16_t column, uint16_t row, uint8_t attribute);
  void StopClock();
  void ClockTick();
  void AdvanceClockText();
  void RedrawClock();
  // How many ticks from now ClockTick next changes the screen (1: the next tick); on the
  // ticks before it the handler only counts. The machine may sleep through those.
  int64_t TicksToNextSecond() const;

 private:
  void InstallClockTick();
  void ClockExitHook();
  void RestoreTickHook();

  Machine& machine_;
  Console& console_;
  ExitChain& exit_chain_;
  TickHook SavedTickHook;  // NOLINT(readability-identifier-naming): the old program's name
  ExitAction saved_exit_action_;
};

// The game's clock beside the board: started once per game, stopped with its final time
// left on the screen.
class GameClock {
 public:
  GameClock(Clock& clock, Console& console) : clock_(clock), console_(console) {}

  bool GameClockRunning = false;

  void StartGameClock();
  void StopGameClock();

 private:
  Clock& clock_;
  Console& console_;
};

inline constexpr uint16_t kGameClockColumn = 19;
inline constexpr uint16_t kGameClockRow = 23;
inline constexpr uint8_t kGameClockAttr = 0x06;

}  // namespace molvek
