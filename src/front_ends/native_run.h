// One run of the whole program as the native front ends make it, on the host one of them
// opened: the PC on that host, in this process's folders, and the program run on it.
#pragma once

#include <functional>
#include <string>

#include "pc/host.h"
#include "pc/pc_machine.h"

namespace molvek {

// What a run leaves its front end.
struct RunOutcome {
  int exit_code = 0;
  // The plain line for standard error (which file, what is wrong, what to do), printed once
  // the screen has been given back; empty after a run that ended well.
  std::string error_line;
  bool player_named = false;  // a player gave a name: the games were played
};

// Runs the program once on a PC on `host` and returns how it ended. `last_screen` is then
// handed the PC with the screen the run left, before the PC goes.
RunOutcome RunOnHost(Host& host,
                     const std::function<void(PcMachine&, const RunOutcome&)>& last_screen);

}  // namespace molvek
