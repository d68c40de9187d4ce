// The window front end: the PC in a window of its own, drawn with the console font.
#pragma once

#include <filesystem>

#include "hosts/window/window_host.h"

namespace molvek {

// Runs the whole program in a window and returns its exit code; 1, with a message on
// standard error, when the console font or the window cannot be had.
int RunWindowGame(const std::filesystem::path& font_path, const WindowOptions& options);

}  // namespace molvek
