// The terminal front end: the PC on the terminal the program was started from.
#include <cstdio>
#include <memory>
#include <string>

#include "front_ends.h"
#include "platform/pc/pc_machine.h"
#include "platform/terminal/signal_pipe.h"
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
  {
    PcMachine machine(*host, host->Setup());
    {
      ProgramRun run(machine);
      exit_code = run.Execute();
    }
    // The terminal as it was found, with the last screen left on it.
    const PcFrame last = machine.CurrentFrame(false);
    host->Shutdown(&last);
  }
  // A hang-up or SIGTERM ended the games; the program ends as the signal would have ended it.
  if (const int signal = host->ClosingSignal(); signal != 0) SignalPipe::DieBy(signal);
  return exit_code;
}

}  // namespace molvek
