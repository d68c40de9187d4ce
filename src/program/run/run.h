// The program's entry on a machine: the units' start-up, the run's screens in their fixed
// order, and the end, whatever it is, with the exit actions run and the exit code returned.
#pragma once

#include <string>

#include "machine/machine.h"
#include "program/run/program.h"

namespace molvek {

class ProgramRun {
 public:
  explicit ProgramRun(Machine& machine) : program_(machine) {}

  // Runs the whole program and returns its exit code. A headless machine whose script is
  // used up ends it early with ScriptEnded, which is left to the caller.
  int Execute();

  Program& program() { return program_; }
  // The plain line for standard error that the run's end left (which file, what is wrong,
  // what to do), to be printed once the screen has been given back; empty after a run that
  // ended well.
  const std::string& ErrorLine() const { return error_line_; }

 private:
  void UnitStartUp();
  void MainSequence();
  void ExitSequence();

  Program program_;
  std::string error_line_;
};

}  // namespace molvek
