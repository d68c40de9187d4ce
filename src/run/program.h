// One run of the program: every unit, wired to one machine, and the state the main
// program's routines share. Tests build a fresh Program on a headless machine; nothing of
// one run is visible to another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "display/screen.h"
#include "game/game_state.h"
#include "input/keyboard.h"
#include "input/line_editor.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "scores/run_counter.h"
#include "scores/score_files.h"

namespace molvek {

struct Program {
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
  std::string PlayerName = " ";  // a single blank until the name entry
  int PlayerNameLength = 0;
  int16_t PreviousScore = 0;
  int16_t CurrentScore = 0;
  bool SoundOn = false;

  ScoreTables scores;           // the player log and the best three, once loaded
  RunCounterState run_counter;  // the run count as loaded with the program
};

// Shows the message on the status line, waits for a key, clears the screen, restores the
// cursor and ends the program with exit code 1: the run failed. `detail`, when given, is the
// plain line for standard error once the screen has been given back. Does not return.
[[noreturn]] void FatalExit(Program& program, std::string_view message, std::string detail = {});

// The start-up checks: returns with the screen, the glyphs and the mouse ready, or ends the
// program through FatalExit.
void StartUp(Program& program);

}  // namespace molvek
