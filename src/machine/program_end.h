// The ways the program ends other than returning from its main sequence. Each is thrown
// and caught once, at the top, where the exit actions run and the exit code is returned.
//
// An end may carry one plain line for a person (which file, what is wrong, what to do),
// printed on standard error once the screen has been given back.
#pragma once

#include <stdexcept>
#include <string>

namespace molvek {

// An ordinary end with an exit code: 0 for the program's own ends, 1 for FatalExit.
struct ProgramEnd {
  explicit ProgramEnd(int code, std::string line = {}) : exit_code(code), detail(std::move(line)) {}
  int exit_code = 0;
  std::string detail;  // the line for standard error, or empty
};

// Ctrl-Break or Ctrl-C noticed by the system: "^C" on the console, exit code 255.
struct BreakEnd {};

// A wait for another run of the game to give back its lock on a file, ended by the player or
// the system: a break (Ctrl-C, SIGINT) ends the run as every break does ("^C", exit code 255),
// a signal that asks the program to end (SIGTERM, SIGHUP) ends it at once with exit code 1,
// and the front end then ends by that signal. No run-time error is reported and nothing more
// is drawn: the lock was never had, and nothing was written under it.
struct LockWaitEnded {
  bool by_break = false;
  // The line for standard error: the locked file, then what of the run was lost.
  std::string detail;
};

// The exit code of a run whose wait for a lock a signal ended.
inline constexpr int kLockWaitEndedExitCode = 1;

// The run time's input/output error exit: "Runtime error N at PLACE." and exit code N
// (100 a short read, 101 a short write, otherwise the system's error number).
class RunError : public std::runtime_error {
 public:
  RunError(int code, std::string place, std::string detail = {})
      : std::runtime_error("Runtime error " + std::to_string(code) + " at " + place + "."),
        code_(code),
        place_(std::move(place)),
        detail_(std::move(detail)) {}
  int code() const { return code_; }
  const std::string& place() const { return place_; }
  // The line for standard error, or empty.
  const std::string& detail() const { return detail_; }

 private:
  int code_;
  std::string place_;
  std::string detail_;
};

inline constexpr int kShortRead = 100;
inline constexpr int kShortWrite = 101;

}  // namespace molvek
