// The terminal front end: the PC on the terminal the program was started from.
#include <cstdio>
#include <memory>
#include <string>

#include "front_ends/front_ends.h"
#include "front_ends/native_run.h"
#include "hosts/signal/signal_pipe.h"
#include "hosts/terminal/terminal_host.h"

namespace molvek {

int RunTerminalGame(int /*argc*/, char** /*argv*/) {
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "molvek: %s\n", error.c_str());
    return 1;
  }
  const RunOutcome run = RunOnHost(*host, [&](PcMachine& machine, const RunOutcome&) {
    // The terminal as it was found, with the last screen left on it.
    const PcFrame last = machine.CurrentFrame(false);
    host->Shutdown(&last);
  });
  // Below the last screen, what went wrong: a file and what to do about it, or what this
  // terminal lacks when the game refused it (exit code 1).
  if (!run.error_line.empty()) {
    std::fprintf(stderr, "molvek: %s\n", run.error_line.c_str());
  } else if (run.exit_code == 1) {
    if (const std::string note = host->RefusalNote(); !note.empty()) {
      std::fprintf(stderr, "molvek: %s\n", note.c_str());
    }
  }
  // A hang-up or SIGTERM ended the games; the program ends as the signal would have ended it.
  if (const int signal = host->ClosingSignal(); signal != 0) SignalPipe::DieBy(signal);
  return run.exit_code;
}

}  // namespace molvek
