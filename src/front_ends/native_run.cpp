/*
 * Runs the program on a fresh PC and collects its outcome for the front end.
 */
#include "front_ends/native_run.h"

#include "program/run/run.h"

namespace molvek {

RunOutcome RunOnHost(Host& host,
                     const std::function<void(PcMachine&, const RunOutcome&)>& last_screen) {
  RunOutcome outcome;
  PcMachine machine(host, ProcessFolders());
  {
    // Destroyed before last_screen gets the machine, so its results are taken out inside this
    // scope.
    ProgramRun run(machine);
    outcome.exit_code = run.Execute();
    outcome.error_line = run.ErrorLine();
    outcome.player_named = run.program().PlayerName != " ";
  }
  last_screen(machine, outcome);
  return outcome;
}

}  // namespace molvek
