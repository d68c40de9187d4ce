// The ways the program ends other than returning from its main sequence. Each is thrown
// and caught once, at the top, where the exit actions run and the exit code is returned.
#pragma once

#include <stdexcept>
#include <string>

namespace molvek {

// An ordinary end with an exit code (the program's own stops end with 0).
struct ProgramEnd {
  int exit_code = 0;
};

// Ctrl-Break or Ctrl-C noticed by the system: "^C" on the console, exit code 255.
struct BreakEnd {};

// The run time's input/output error exit: "Runtime error N at PLACE." and exit code N
// (100 a short read, 101 a short write, otherwise the system's error number).
class RunError : public std::runtime_error {
 public:
  RunError(int code, std::string place)
      : std::runtime_error("Runtime error " + std::to_string(code) + " at " + place + "."),
        code_(code),
        place_(std::move(place)) {}
  int code() const { return code_; }
  const std::string& place() const { return place_; }

 private:
  int code_;
  std::string place_;
};

inline constexpr int kShortRead = 100;
inline constexpr int kShortWrite = 101;

}  // namespace molvek
