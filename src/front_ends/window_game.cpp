#include "front_ends/window_game.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "front_ends/front_ends.h"
#include "front_ends/native_run.h"
#include "front_ends/window_icon.h"
#include "hosts/signal/signal_pipe.h"
#include "hosts/window/font_file.h"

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
  WindowOptions with_icon = options;
  if (with_icon.icon.pixels.empty()) with_icon.icon = WindowIconImage();
  std::string error;
  std::unique_ptr<WindowHost> host = WindowHost::Open(std::get<FontImage>(font), with_icon, error);
  if (!host) {
    std::fprintf(stderr, "molvek: %s.\n", error.c_str());
    return 1;
  }
  const RunOutcome run = RunOnHost(*host, [&](PcMachine& machine, const RunOutcome& outcome) {
    // The last screen (the list of the best players, or a run-time error) would vanish with
    // the window: it stays until the player is done reading it. A run declined at the intro
    // or stopped with Ctrl-C ends at once, as it does in the terminal.
    if (outcome.exit_code != 255 && (outcome.player_named || outcome.exit_code != 0) &&
        !ScreenBlank(machine.Video()) && !host->Closed()) {
      host->SetTitle("molvek - press a key or click to close");
      machine.KeepLastScreen();
    }
  });
  const int signal = host->ClosingSignal();
  host.reset();
  if (!run.error_line.empty()) std::fprintf(stderr, "molvek: %s\n", run.error_line.c_str());
  // A hang-up or SIGTERM ended the games; the program ends as the signal would have ended it.
  if (signal != 0) SignalPipe::DieBy(signal);
  return run.exit_code;
}

}  // namespace molvek
