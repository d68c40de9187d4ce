// One run of the program: every unit, wired to one machine, and the state the main
// program's routines share. Tests build a fresh Program on a headless machine; nothing of
// one run is visible to another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "machine/console.h"
#include "machine/exit_chain.h"
#include "machine/machine.h"
#include "program/clock/clock.h"
#include "program/display/screen.h"
#include "program/game/game_state.h"
#include "program/input/fatal_exit.h"
#include "program/input/keyboard.h"
#include "program/input/line_editor.h"
#include "program/input/mouse.h"
#include "program/scores/score_run.h"

namespace molvek {

// The run's player and their scores (PlayerName, CurrentScore, ...) are the score unit's
// RunPlayer, shared with the name entry and the closing screens.
struct Program : RunPlayer {
  explicit Program(Machine& m)
      : machine(m),
        console(m),
        screen(m),
        mouse(m),
        keyboard(m, console, screen, mouse),
        line_editor(keyboard, console),
        clock(m, console, exit_chain),
        game_clock(clock, console) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Machine& machine;
  ExitChain exit_chain;
  Console console;
  Screen screen;
  Mouse mouse;
  Keyboard keyboard;
  LineEditor line_editor;
  Clock clock;
  GameClock game_clock;
  GameState game;

  // State shared by the main program's routines.
  bool RunOver = false;
  bool SoundOn = false;

  // What the score routines are handed: the units they use and the run's player.
  ScoreRun Scores() { return {machine, console, screen, keyboard, *this}; }
};

// The program's FatalExit (input/fatal_exit.h) through this run's units. Does not return.
[[noreturn]] inline void FatalExit(Program& program, std::string_view message,
                                   std::string detail = {}) {
  FatalExit(program.keyboard, program.console, program.machine, message, std::move(detail));
}

// The start-up checks: returns with the screen, the glyphs and the mouse ready, or ends the
// program through FatalExit.
void StartUp(Program& program);

}  // namespace molvek
