// The real program in a real window: `molvek --window` on an Xvfb display, driven with
// xdotool as a player would, and read back from screenshots of the display. Skipped where
// Xvfb, xdotool or the console font is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "front_ends/window_game.h"
#include "hosts/audio/speaker_audio.h"
#include "hosts/audio/square_wave.h"
#include "hosts/vga/text_renderer.h"
#include "hosts/window/image_files.h"
#include "program/display/glyphs.h"
#include "support/headless_fixture.h"
#include "support/sound_runs.h"
#include "support/virtual_display.h"
#include "support/window_screens.h"

namespace molvek {
namespace {

using namespace std::chrono_literals;
using testing::VirtualDisplay;
using testing::WindowPlace;

// The font the program shows: the console font with its own eighteen glyphs.
FontImage ProgramFont() {
  FontImage font = testing::ConsoleFont();
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    for (int line = 0; line < kGlyphLines; ++line) {
      font[static_cast<size_t>((kFirstGlyph + glyph) * kFontLines + line)] =
          GlyphBitmaps[static_cast<size_t>(glyph)][static_cast<size_t>(line)];
    }
  }
  return font;
}

// A screenshot of the display, read cell by cell as the window shows them (9-dot cells at a
// whole scale).
class WindowReader {
 public:
  WindowReader(Image shot, WindowPlace place, const FontImage& font)
      : shot_(std::move(shot)), place_(place), font_(font), scale_(place.width / 720) {}

  // True when the cell (1-based) shows exactly the cell word's picture.
  bool CellShows(int column, int row, uint16_t word) const {
    std::vector<Pixel> cell(9 * kCellLines);
    DrawCell(word, font_, DotMode::kNineDots, cell, 9, 0, 0);
    for (int line = 0; line < kCellLines; ++line) {
      for (int dot = 0; dot < 9; ++dot) {
        const int x = place_.x + ((column - 1) * 9 + dot) * scale_ + scale_ / 2;
        const int y = place_.y + ((row - 1) * kCellLines + line) * scale_ + scale_ / 2;
        if (x >= shot_.width || y >= shot_.height) return false;
        if (shot_.pixels[static_cast<size_t>(y * shot_.width + x)] !=
            cell[static_cast<size_t>(line * 9 + dot)]) {
          return false;
        }
      }
    }
    return true;
  }

  // The text of `count` cells from (column, row) written in `attribute`; '?' for a cell that
  // shows no character in it.
  std::string Text(int column, int row, int count, uint8_t attribute) const {
    std::string text;
    for (int c = column; c < column + count; ++c) {
      char shown = '?';
      for (int code = 32; code < 127 && shown == '?'; ++code) {
        if (CellShows(c, row, static_cast<uint16_t>(attribute << 8 | code)))
          shown = static_cast<char>(code);
      }
      text.push_back(shown);
    }
    return text;
  }

  Image Window() const {
    Image window{place_.width, place_.height, {}};
    for (int y = 0; y < place_.height; ++y) {
      for (int x = 0; x < place_.width; ++x) {
        window.pixels.push_back(
            shot_.pixels[static_cast<size_t>((place_.y + y) * shot_.width + place_.x + x)]);
      }
    }
    return window;
  }

 private:
  Image shot_;
  WindowPlace place_;
  const FontImage& font_;
  int scale_;
};

class WindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb or xdotool not installed";
    if (!testing::ConsoleFontAvailable()) GTEST_SKIP() << "console font not installed";
    display_ = std::make_unique<VirtualDisplay>(1024, 768);
    ASSERT_TRUE(display_->Ready()) << "Xvfb did not start";
    font_ = ProgramFont();
  }

  // Waits until `ready` holds for a screenshot of the window; the last reading either way.
  template <typename Ready>
  std::optional<WindowReader> WaitFor(Ready ready, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<WindowReader> reader;
    do {
      if (auto shot = display_->Screenshot()) {
        reader.emplace(std::move(*shot), place_, font_);
        if (ready(*reader)) return reader;
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

  // The screen pixel at the middle of a cell (1-based).
  std::string CellPoint(int column, int row) const {
    const int scale = place_.width / 720;
    return std::to_string(place_.x + ((column - 1) * 9 + 4) * scale) + " " +
           std::to_string(place_.y + ((row - 1) * 16 + 8) * scale);
  }

  // Starts `molvek --window` and plays up to the computer's answer to a click beside its
  // opening marker; returns the reading that shows the answer.
  std::optional<WindowReader> PlayFirstMove(testing::ChildProcess& molvek, bool sound = false) {
    EXPECT_TRUE(molvek.Started());
    const auto place = testing::FindWindow(*display_, "^molvek$", 10s);
    if (!place) {
      ADD_FAILURE() << "no window appeared";
      return std::nullopt;
    }
    place_ = *place;
    EXPECT_EQ(place_.width % 720, 0);
    EXPECT_EQ(place_.height, place_.width / 720 * 400);

    if (!WaitFor([](const WindowReader& r) {
          return r.Text(1, 25, 23, 0x74) == " Wanna Play? (Y/N) ... ";
        })) {
      ADD_FAILURE() << "the intro's question did not show";
      return std::nullopt;
    }
    // Without a window manager the keyboard goes to the window under the pointer.
    display_->Xdotool("mousemove " + CellPoint(40, 13));
    display_->Xdotool("key y");
    if (!WaitFor([](const WindowReader& r) {
          return r.Text(1, 25, 22, 0x74) == " Sound ON?  (Y/N) ... ";
        })) {
      ADD_FAILURE() << "the sound question did not show";
      return std::nullopt;
    }
    display_->Xdotool(sound ? "key y" : "key n");
    if (!WaitFor([](const WindowReader& r) {
          return r.Text(17, 12, 19, 0x36) == " Enter Name Please ";
        })) {
      ADD_FAILURE() << "the name entry did not show";
      return std::nullopt;
    }
    display_->Xdotool("type bob");
    display_->Xdotool("key Return");

    // The game screen: the computer's opening marker on the centre point.
    if (!WaitFor([](const WindowReader& r) { return r.CellShows(23, 12, 0x7188); })) {
      ADD_FAILURE() << "the game screen did not show";
      return std::nullopt;
    }
    // The player's click on the free point right of it, and the computer's answer: a second
    // blue cross on a board point. The button is held until the answer shows, as a player
    // holds it: a press let go before the game begins to wait for it is no click.
    display_->Xdotool("mousemove " + CellPoint(25, 12) + " mousedown 1");
    auto answered = WaitFor([&](const WindowReader& r) {
      if (!r.CellShows(25, 12, 0x7487)) return false;
      for (int row = 3; row <= 21; ++row) {
        for (int column = 5; column <= 41; column += 2) {
          if ((column != 23 || row != 12) && r.CellShows(column, row, 0x7188)) {
            answer_column_ = column;
            answer_row_ = row;
            return true;
          }
        }
      }
      return false;
    });
    display_->Xdotool("mouseup 1");
    if (!answered) ADD_FAILURE() << "no answer from the computer";
    return answered;
  }

  std::unique_ptr<VirtualDisplay> display_;
  FontImage font_{};
  WindowPlace place_;
  int answer_column_ = 0;
  int answer_row_ = 0;
};

std::string FileText(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::vector<std::string> ProgramEnvironment(const VirtualDisplay& display,
                                            const std::string& audio_driver = "dummy") {
  return {"DISPLAY=" + display.Name(), "SDL_AUDIODRIVER=" + audio_driver,
          "LSAN_OPTIONS=suppressions=" MOLVEK_SOURCE_DIR "/tests/lsan_suppressions.txt"};
}

TEST_F(WindowEndToEnd, PlayerClicksAPointAndTheComputerAnswers) {
  testing::TempDir dir;
  testing::ChildProcess molvek({MOLVEK_BINARY, "--window"}, ProgramEnvironment(*display_),
                               dir.path(), dir.path() / "output.txt");
  const std::optional<WindowReader> answered = PlayFirstMove(molvek);
  ASSERT_TRUE(answered.has_value());
  EXPECT_LE(std::abs(answer_column_ - 24), 4);
  EXPECT_LE(std::abs(answer_row_ - 12), 2);
  EXPECT_EQ(answered->Text(76, 24, 3, 0x08), "358");  // free points after both moves
  if (const char* path = std::getenv("MOLVEK_WINDOW_SCREENSHOT")) {
    WriteFileBytes(path, EncodePng(answered->Window()));
  }

  // Esc leaves the games; keys then page through the closing screens and close the window.
  ASSERT_TRUE(display_->Xdotool("key Escape"));
  std::optional<int> exit_code;
  for (int i = 0; i < 40 && !exit_code; ++i) {
    exit_code = molvek.Wait(300ms);
    if (!exit_code) display_->Xdotool("key space");
  }
  ASSERT_TRUE(exit_code.has_value()) << "the program did not end";
  EXPECT_EQ(*exit_code, 0) << FileText(dir.path() / "output.txt");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "molvek.log"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "molvek.top"));
}

// The terminal the window was started from is closed (SIGHUP), or the session asks the
// program to end (SIGTERM): as in the terminal, the game is left as with Esc, the scores
// are saved, and the program ends by the signal, without the closing screens that no one
// would see.
TEST_F(WindowEndToEnd, HangUpOrTermDuringAGameSavesTheScoresAndEndsByTheSignal) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    testing::TempDir dir;
    testing::ChildProcess molvek({MOLVEK_BINARY, "--window"}, ProgramEnvironment(*display_),
                                 dir.path(), dir.path() / "output.txt");
    ASSERT_TRUE(PlayFirstMove(molvek).has_value());
    molvek.Signal(signal);
    const std::optional<int> exit_code = molvek.Wait(10s);
    ASSERT_TRUE(exit_code.has_value()) << "the program did not end";
    EXPECT_EQ(*exit_code, 128 + signal) << FileText(dir.path() / "output.txt");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "molvek.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "molvek.top"));
  }
}

// Before the games the same signal is a No at the intro: nothing is saved.
TEST_F(WindowEndToEnd, HangUpAtTheIntroEndsAsANoByTheSignal) {
  testing::TempDir dir;
  testing::ChildProcess molvek({MOLVEK_BINARY, "--window"}, ProgramEnvironment(*display_),
                               dir.path(), dir.path() / "output.txt");
  const auto place = testing::FindWindow(*display_, "^molvek$", 10s);
  ASSERT_TRUE(place.has_value()) << "no window appeared";
  place_ = *place;
  ASSERT_TRUE(WaitFor(
      [](const WindowReader& r) { return r.Text(1, 25, 23, 0x74) == " Wanna Play? (Y/N) ... "; }));
  molvek.Signal(SIGHUP);
  const std::optional<int> exit_code = molvek.Wait(10s);
  ASSERT_TRUE(exit_code.has_value()) << "the program did not end";
  EXPECT_EQ(*exit_code, 128 + SIGHUP) << FileText(dir.path() / "output.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "molvek.log"));
}

std::vector<int16_t> SweepSamples(int k) {
  std::vector<uint16_t> tones;
  for (int f = 200; f <= 2300; ++f) tones.push_back(static_cast<uint16_t>(f * k / 2));
  return SynthesiseTones(tones, SpeakerAudio::kStep_ns, SpeakerAudio::kSampleRate);
}

// With sound on, the window's speaker is the same sound-card speaker as the terminal's: the
// player's low sweep and the computer's high one, sample for sample.
TEST_F(WindowEndToEnd, SoundOnSendsBothSweepsToTheSoundCard) {
  testing::TempDir dir;
  const auto capture = dir.path() / "speaker.raw";
  std::vector<std::string> environment = ProgramEnvironment(*display_, "disk");
  environment.push_back("SDL_DISKAUDIOFILE=" + capture.string());
  testing::ChildProcess molvek({MOLVEK_BINARY, "--window"}, environment, dir.path(),
                               dir.path() / "output.txt");
  ASSERT_TRUE(PlayFirstMove(molvek, true).has_value());
  // The computer's sweep follows its marker: the capture holds it whole once silence follows
  // it (the sound card plays silence between sounds).
  const size_t computer_sweep = SweepSamples(2).size();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const auto bytes = ReadFileBytes(capture);
    if (bytes && bytes->size() >= 2 && (*bytes)[bytes->size() - 1] == 0 &&
        (*bytes)[bytes->size() - 2] == 0) {
      const auto runs = testing::SoundRunsOfCapture(*bytes);
      if (runs.size() >= 2 && runs[1].size() >= computer_sweep) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the computer's sweep never came";
    std::this_thread::sleep_for(50ms);
  }
  molvek.Signal(SIGTERM);
  ASSERT_TRUE(molvek.Wait(10s).has_value());
  const auto bytes = ReadFileBytes(capture);
  ASSERT_TRUE(bytes.has_value());
  const auto runs = testing::SoundRunsOfCapture(*bytes);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], SweepSamples(1));
  EXPECT_EQ(runs[1], SweepSamples(2));
}

TEST(WindowGame, MissingFontEndsAtOnceNamingTheFileAndThePackage) {
  ::testing::internal::CaptureStderr();
  const int code = RunWindowGame("/nonexistent/default8x16.psf.gz", WindowOptions{});
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(message.find("/nonexistent/default8x16.psf.gz"), std::string::npos) << message;
  EXPECT_NE(message.find("console-data"), std::string::npos) << message;
}

TEST(WindowGame, NoDisplayIsSaidPlainly) {
  if (!testing::ConsoleFontAvailable()) GTEST_SKIP() << "console font not installed";
  const char* saved = std::getenv("DISPLAY");
  const std::string display = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  const int code = RunWindowGame(kDefaultFontPath, WindowOptions{});
  const std::string message = ::testing::internal::GetCapturedStderr();
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(code, 1);
  EXPECT_NE(message.find("no display"), std::string::npos) << message;
}

}  // namespace
}  // namespace molvek
