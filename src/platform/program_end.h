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
