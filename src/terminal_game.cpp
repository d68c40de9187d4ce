// The terminal front end: the PC on the terminal the program was started from.
#include <cstdio>
#include <memory>
#include <string>

#include "front_ends.h"
#include "platform/pc/pc_machine.h"
#include "platform/signal/signal_pipe.h"
#include "platform/terminal/terminal_host.h"
#include "run/run.h"

namespace molvek {

int RunTerminalGame(int /*argc*/, char** /*argv*/) {
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "molvek: %s\n", error.c_str());
    return 1;
  }
  int exit_code = 0;
  std::string error_line;
  {
    PcMachine machine(*host, ProcessFolders());
    {
      ProgramRun run(machine);
      exit_code = run.Execute();
      error_line = run.ErrorLine();
    }
    // The terminal as it was found, with the last screen left on it.
    const PcFrame last = machine.CurrentFrame(false);
    host->Shutdown(&last);
  }
  // Below the last screen, what went wrong: a file and what to do about it, or what this
  // terminal lacks when the game refused it (exit code 1).
  if (!error_line.empty()) {
    std::fprintf(stderr, "molvek: %s\n", error_line.c_str());
  } else if (exit_code == 1) {
    if (const std::string note = host->RefusalNote(); !note.empty()) {
      std::fprintf(stderr, "molvek: %s\n", note.c_str());
    }
  }
  // A hang-up or SIGTERM ended the games; the program ends as the signal would have ended it.
  if (const int signal = host->ClosingSignal(); signal != 0) SignalPipe::DieBy(signal);
  return exit_code;
}

}  // namespace molvek
