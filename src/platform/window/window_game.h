// `molvek --window`: the game in a window of its own instead of the terminal.
#pragma once

#include <filesystem>

#include "platform/window/window_machine.h"

namespace molvek {

// Runs the whole program in a window and returns its exit code; 1, with a message on
// standard error, when the console font or the window cannot be had.
int RunWindowGame(int argc, char** argv);

// The same with the font file and the window's options given.
int RunWindowGame(const std::filesystem::path& font_path, const WindowOptions& options);

}  // namespace molvek
