// molvek: five in a row against the computer, in the terminal or in a window.
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "front_ends/command_line.h"
#include "front_ends/front_ends.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = molvek::AnswerCommandLine(
          std::span<const char* const>(argv, static_cast<size_t>(argc)), stdout)) {
    return *code;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--window") return molvek::RunWindowGame(argc, argv);
  }
  return molvek::RunTerminalGame(argc, argv);
}
