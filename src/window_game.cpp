#include "window_game.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "front_ends.h"
#include "platform/program_end.h"
#include "platform/signal/signal_pipe.h"
#include "platform/window/font_file.h"
#include "run/run.h"
#include "window_icon.h"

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

void HoldScreen(PcMachine& machine, WindowHost& host) {
  if (host.Closed()) return;
  host.SetTitle("molvek - press a key or click to close");
  // A click anywhere in the window counts, not only on the board.
  machine.MouseSetHorizontalRange(0, kScreenColumns * kMouseUnitsPerCell - 1);
  machine.MouseSetVerticalRange(0, kScreenRows * kMouseUnitsPerCell - 1);
  machine.FlushKeyBuffer();
  // A button still down from the last click does not count; a new press does.
  uint16_t held = machine.MouseQuery().buttons;
  for (;;) {
    if (machine.KeyAvailable() || host.Closed()) return;
    const uint16_t buttons = machine.MouseQuery().buttons;
    if ((buttons & ~held) != 0) return;
    held &= buttons;
  }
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
  int exit_code = 0;
  std::string error_line;
  {
    PcMachine machine(*host, ProcessFolders());
    ProgramRun run(machine);
    exit_code = run.Execute();
    error_line = run.ErrorLine();
    // The last screen (the list of the best players, or a run-time error) would vanish with
    // the window: it stays until the player is done reading it. A run declined at the intro
    // or stopped with Ctrl-C ends at once, as it does in the terminal.
    const bool named = run.program().PlayerName != " ";
    if (exit_code != 255 && (named || exit_code != 0) && !ScreenBlank(machine.Video())) {
      try {
        HoldScreen(machine, *host);
      } catch (const BreakEnd&) {
      }
    }
  }
  const int signal = host->ClosingSignal();
  host.reset();
  if (!error_line.empty()) std::fprintf(stderr, "molvek: %s\n", error_line.c_str());
  // A hang-up or SIGTERM ended the games; the program ends as the signal would have ended it.
  if (signal != 0) SignalPipe::DieBy(signal);
  return exit_code;
}

}  // namespace molvek
