/*
 * Looks through the arguments for a help or version request and writes the matching fixed text to
 * the caller's stream; a returned code tells the caller to exit without starting a game.
 */
#include "front_ends/command_line.h"

#include <string_view>

namespace molvek {
namespace {

constexpr std::string_view kUsage =
    "Usage: molvek [--window] [--help] [--version]\n"
    "Play Gomoku (five in a row) on a 19 x 19 board against the computer.\n"
    "\n"
    "Runs full-screen in a terminal of at least 80 x 25 that shows colours.\n"
    "Click a free point to place your marker, or move the pointer with the arrow\n"
    "keys and press Enter or Space; Esc, or the running figure in the board's\n"
    "title, ends the games. Scores are kept in molvek.log and molvek.top in the\n"
    "current directory. The game reads no other arguments.\n"
    "\n"
    "  --window   play in a window of its own instead of the terminal\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

constexpr std::string_view kVersion =
    "molvek " MOLVEK_VERSION
    "\n"
    "Copyright (C) 2026 the molvek authors.\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::optional<int> AnswerCommandLine(std::span<const char* const> args, std::FILE* out) {
  // Index 0 holds the program's own name, so the search starts at 1.
  for (size_t i = 1; i < args.size(); ++i) {
    // A null entry counts as an empty argument, because a string_view must not be built from a
    // null pointer.
    const std::string_view arg = args[i] == nullptr ? "" : args[i];
    // The first match wins: `--version --help` prints the version alone and returns 0.
    if (arg == "--help" || arg == "-h") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), out);
      return 0;
    }
    if (arg == "--version") {
      std::fwrite(kVersion.data(), 1, kVersion.size(), out);
      return 0;
    }
  }
  // `--window` ends up here too and is left for main() to find.
  return std::nullopt;
}

}  // namespace molvek
