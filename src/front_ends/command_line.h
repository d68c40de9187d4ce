// The command line of the native program, in the terminal or in a window: the game reads no
// arguments, but answers --help and --version the way a command on this system is expected to.
#pragma once

#include <cstdio>
#include <optional>
#include <span>

namespace molvek {

// When the arguments ask for help or the version, prints it to `out` and returns the exit
// code to end with; otherwise returns nothing and the game runs. Every other argument is
// ignored.
std::optional<int> AnswerCommandLine(std::span<const char* const> args, std::FILE* out);

}  // namespace molvek
