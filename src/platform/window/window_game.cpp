#include "platform/window/window_game.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "platform/program_end.h"
#include "run/run.h"

namespace molvek {

namespace {

bool ScreenBlank(const VideoMemory& video) {
  return std::all_of(video.begin(), video.end(),
                     [](uint16_t word) { return (word & 0xFF) == ' ' || (word & 0xFF) == 0; });
}

}  // namespace

int RunWindowGame(int /*argc*/, char** /*argv*/) {
  return RunWindowGame(kDefaultFontPath, WindowOptions{});
}

int RunWindowGame(const std::filesystem::path& font_path, const WindowOptions& options) {
  const FontResult font = LoadPsfFont(font_path);
  if (const auto* error = std::get_if<FontError>(&font)) {
    std::fprintf(stderr,
                 "molvek: cannot read the console font %s: %s.\n"
                 "molvek: the window draws its text with it; install Debian's %s package "
                 "(apt install %s).\n",
                 font_path.c_str(), error->message.c_str(), kDefaultFontPackage,
                 kDefaultFontPackage);
    return 1;
  }
  std::string error;
  const std::unique_ptr<WindowMachine> machine =
      WindowMachine::Open(std::get<FontImage>(font), options, error);
  if (!machine) {
    std::fprintf(stderr, "molvek: %s.\n", error.c_str());
    return 1;
  }
  ProgramRun run(*machine);
  const int exit_code = run.Execute();
  // The last screen (the list of the best players, or a run-time error) would vanish with
  // the window: it stays until the player is done reading it. A run declined at the intro
  // or stopped with Ctrl-C ends at once, as it does in the terminal.
  const bool named = run.program().PlayerName != " ";
  if (exit_code != 255 && (named || exit_code != 0) && !ScreenBlank(machine->Video())) {
    try {
      machine->HoldScreen();
    } catch (const BreakEnd&) {
    }
  }
  if (!run.ErrorLine().empty()) std::fprintf(stderr, "molvek: %s\n", run.ErrorLine().c_str());
  return exit_code;
}

}  // namespace molvek
