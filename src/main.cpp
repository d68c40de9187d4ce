// molvek: five in a row against the computer, in the terminal.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/command_line.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/window/window_game.h"
#include "run/run.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = molvek::AnswerCommandLine(
          std::span<const char* const>(argv, static_cast<size_t>(argc)), stdout)) {
    return *code;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--window") return molvek::RunWindowGame(argc, argv);
  }
  std::string error;
  std::unique_ptr<molvek::TerminalMachine> machine = molvek::TerminalMachine::Open(error);
  if (!machine) {
    std::fprintf(stderr, "molvek: %s\n", error.c_str());
    return 1;
  }
  int exit_code = 0;
  std::string error_line;
  {
    molvek::ProgramRun run(*machine);
    exit_code = run.Execute();
    error_line = run.ErrorLine();
  }
  // The terminal as it was found, with the last screen left on it; below it, what went wrong.
  machine->Shutdown();
  // A refusal at start-up (exit code 1) says below the terminal's text what to use instead.
  if (!error_line.empty()) {
    std::fprintf(stderr, "molvek: %s\n", error_line.c_str());
  } else if (exit_code == 1) {
    if (const std::string note = machine->RefusalNote(); !note.empty()) {
      std::fprintf(stderr, "molvek: %s\n", note.c_str());
    }
  }
  return exit_code;
}
