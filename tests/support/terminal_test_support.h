// Shared by the terminal tests: a fresh folder with its own copy of the built program (the
// program writes its run counter into its own file and its scores into the folder), and
// the steps that bring a run to the game screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/terminal_harness.h"

namespace molvek::terminal_test {

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "molvek-pty-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::copy_file(MOLVEK_BINARY, directory_ / "molvek");
  }

  void TearDown() override {
    terminal_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  PtyTerminal& Start(PtyOptions options = {}) {
    options.program = directory_ / "molvek";
    options.directory = directory_;
    terminal_ = std::make_unique<PtyTerminal>(options);
    EXPECT_TRUE(terminal_->Started());
    return *terminal_;
  }

  // From the start to the game screen: play, no sound, the name TESTER, the computer's
  // opening marker drawn.
  void ToGameScreen(PtyTerminal& terminal) {
    ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
    terminal.Send("y");
    ASSERT_TRUE(terminal.WaitForText("Sound ON?")) << terminal.ScreenText();
    terminal.Send("n");
    ASSERT_TRUE(terminal.WaitForText("Enter Name Please")) << terminal.ScreenText();
    terminal.Send("tester\r");
    // The terminal draws a frame from the top row down and may read it in pieces: the board
    // is whole once its last point, below the opening marker, has arrived too.
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.Cell(23, 12).ch == U'✚' && terminal.Cell(41, 21).ch == U'▫';
    })) << terminal.ScreenText();
  }

  const std::filesystem::path& Directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  std::unique_ptr<PtyTerminal> terminal_;
};

// Debian's libfaketime: preloaded, it moves the clocks the program reads (the monotonic one
// too) by the offset written in a file, read again at each reading.
inline const std::filesystem::path kFakeTimeLibrary =
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// A program's clock that the test moves: starts at no offset; write "+3h" (say) into
// `offset_file` to move it.
inline std::vector<std::pair<std::string, std::string>> MovableClock(
    const std::filesystem::path& offset_file) {
  std::ofstream(offset_file) << "+0\n";
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {
      {"LD_PRELOAD", kFakeTimeLibrary.string()},
      {"FAKETIME_TIMESTAMP_FILE", offset_file.string()},
      {"FAKETIME_NO_CACHE", "1"},
      // The sanitizers' run time is loaded after the preloaded library, which it allows.
      {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"},
  };
}

// The free-point count at the bottom right: it changes as the player's marker is placed.
inline std::u32string FreeCount(const PtyTerminal& terminal) {
  return terminal.Row(24).substr(75, 3);
}

// A left click the program cannot miss: the button is held until the player's marker is
// placed (the count changes), then let go. A click let go within the repeat wait that follows
// the computer's answer is gone, as on the old PC. Returns whether the marker was placed.
inline bool ClickUntilPlaced(PtyTerminal& terminal, int column, int row) {
  const std::u32string before = FreeCount(terminal);
  terminal.Send(SgrMouse(0, column, row));
  const bool placed = terminal.WaitFor([&] { return FreeCount(terminal) != before; });
  terminal.Send(SgrMouse(0, column, row, true));
  return placed;
}

// Adapter colour numbers as the terminal numbers them.
inline constexpr int kTerminalBlue = 4;
inline constexpr int kTerminalRed = 1;
inline constexpr int kTerminalLightGrey = 7;

inline constexpr std::string_view kMouseAnyOn = "\x1B[?1003h";
inline constexpr std::string_view kMouseSgrOn = "\x1B[?1006h";
inline constexpr std::string_view kMouseAnyOff = "\x1B[?1003l";
inline constexpr std::string_view kMouseSgrOff = "\x1B[?1006l";

// True when mouse reporting was switched off after it was last switched on.
inline bool MouseReportingOff(const std::string& output) {
  const size_t on = output.rfind(kMouseAnyOn);
  const size_t off = output.rfind(kMouseAnyOff);
  const size_t sgr_off = output.rfind(kMouseSgrOff);
  return on != std::string::npos && off != std::string::npos && off > on &&
         sgr_off != std::string::npos && sgr_off > on;
}

}  // namespace molvek::terminal_test
