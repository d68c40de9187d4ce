// What the score routines work with, handed down by the run: the units they draw, ask and
// reach the machine through, and the run's player with the scores and the count kept for
// them.
#pragma once

#include <cstdint>
#include <string>

#include "machine/console.h"
#include "machine/machine.h"
#include "program/display/screen.h"
#include "program/input/keyboard.h"
#include "program/scores/run_counter.h"
#include "program/scores/score_files.h"

namespace molvek {

// The run's player, as the name entry took them, and what the run keeps for them.
struct RunPlayer {
  std::string PlayerName = " ";  // a single blank until the name entry
  int PlayerNameLength = 0;
  int16_t PreviousScore = 0;
  int16_t CurrentScore = 0;

  ScoreTables scores;           // the player log and the best three, once loaded
  RunCounterState run_counter;  // the run count as loaded with the program
};

// The units of one run the score routines use, and its player: references only, made by the
// run for each call (Program::Scores).
struct ScoreRun {
  Machine& machine;
  Console& console;
  Screen& screen;
  Keyboard& keyboard;
  RunPlayer& player;
};

}  // namespace molvek
