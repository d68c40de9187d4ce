/*
 * Plays the game on a headless machine in a temporary folder and copies the screen, the font and
 * the mouse pointer into a value that outlives the machine. Keys are queued before the run starts,
 * and a ScriptEnded thrown out of the run is its expected end.
 */
#include "support/window_screens.h"

#include <filesystem>
#include <variant>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "hosts/window/font_file.h"
#include "program/run/run.h"
#include "support/headless_fixture.h"

namespace molvek::testing {

namespace {

ScreenShot RunUntilScriptEnds(HeadlessMachine& machine) {
  ProgramRun run(machine);
  try {
    run.Execute();
  } catch (const ScriptEnded&) {
  }
  ScreenShot shot;
  shot.video = machine.Video();
  const std::vector<uint8_t>& loaded = machine.LoadedFont();
  // Stops at the shorter of the two fonts, so an empty or short loaded font leaves the rest as it
  // was initialised.
  for (size_t i = 0; i < shot.font.size() && i < loaded.size(); ++i) shot.font[i] = loaded[i];
  const MouseDriverState& driver = machine.Driver();
  if (const std::optional<int> cell = driver.PointerCell()) {
    shot.pointer = PointerOverlay{*cell, driver.ScreenMask(), driver.CursorMask()};
  }
  return shot;
}

}  // namespace

bool ConsoleFontAvailable() { return std::filesystem::exists(kDefaultFontPath); }

// A font that fails to load gives a value-initialised FontImage and no error.
FontImage ConsoleFont() {
  const FontResult font = LoadPsfFont(kDefaultFontPath);
  return std::holds_alternative<FontImage>(font) ? std::get<FontImage>(font) : FontImage{};
}

ScreenShot IntroScreenShot() {
  // Declared before the machine, so it is destroyed after it.
  TempDir dir;
  HeadlessSetup setup;
  setup.current_directory = dir.path();
  setup.rom_font = ConsoleFont();  // the console font as the ROM's
  HeadlessMachine machine(setup);
  return RunUntilScriptEnds(machine);
}

ScreenShot GameScreenShot() {
  TempDir dir;
  HeadlessSetup setup;
  setup.current_directory = dir.path();
  setup.rom_font = ConsoleFont();  // the console font as the ROM's
  HeadlessMachine machine(setup);
  // Each key a little after the last: the questions flush the keyboard before they ask.
  for (char c : std::string_view("ynbob\r")) machine.Key(KeyForAscii(static_cast<uint8_t>(c)), 10);
  return RunUntilScriptEnds(machine);
}

}  // namespace molvek::testing
