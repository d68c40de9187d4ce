// Screens of the real program as the window would show them: the program run on the headless
// machine up to a screen, with Debian's console font as its ROM font, and what the window's
// renderer needs taken from it.
#pragma once

#include <optional>

#include "hosts/vga/psf_font.h"
#include "hosts/vga/text_renderer.h"
#include "machine/machine.h"

namespace molvek::testing {

bool ConsoleFontAvailable();
// The console font; the test must have checked that it is there.
FontImage ConsoleFont();

struct ScreenShot {
  VideoMemory video{};
  FontImage font{};  // as the program loaded it
  std::optional<PointerOverlay> pointer;
};

// The intro, waiting for the answer to " Wanna Play? (Y/N) ... ".
ScreenShot IntroScreenShot();
// The game screen of a first game for a new player BOB, waiting for the first move.
ScreenShot GameScreenShot();

}  // namespace molvek::testing
