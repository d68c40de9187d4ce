// The window host on SDL's invisible video driver, with the PC on it: events pushed as the
// window system would send them come out as decoded keys and mouse cells, frames show the
// font in force and the pointer, only changed rectangles are sent and they make the same
// picture as whole ones, waits sleep until input or the deadline on the host's own clock,
// and closing the window closes the display.
#include "hosts/window/window_host.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "hosts/sdl/sdl_library.h"
#include "pc/pc_machine.h"
#include "program/display/glyphs.h"

namespace molvek {
namespace {

// What reached the window system: the window's pixels copied rectangle by rectangle as they
// are sent, and the area sent.
struct SentPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  long long area = 0;
};
SentPixels sent;
const SdlLibrary* system_sdl = nullptr;

int RecordSent(SDL_Window* window, const SDL_Rect* rects, int count) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface->w != sent.width || surface->h != sent.height) {
    sent = {surface->w, surface->h, std::vector<uint32_t>(size_t(surface->w) * surface->h), 0};
  }
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& rect = rects[i];
    sent.area += static_cast<long long>(rect.w) * rect.h;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
      const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
      std::memcpy(&sent.pixels[size_t(y) * sent.width + rect.x], row + rect.x * 4,
                  size_t(rect.w) * 4);
    }
  }
  return system_sdl->SDL_UpdateWindowSurfaceRects(window, rects, count);
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    FontImage font;
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i / 16 + i % 16);
    rom_font_ = font;
    OpenHost(nullptr);
  }
  void OpenHost(const SdlLibrary* sdl) {
    machine_.reset();
    host_.reset();
    std::string error;
    host_ = WindowHost::Open(rom_font_, WindowOptions{DotMode::kNineDots, 2, false, {}, sdl}, error,
                             [this] { return SteadyNow_ns() + offset_ns_; });
    ASSERT_NE(host_, nullptr) << error;
    machine_ = std::make_unique<PcMachine>(*host_, ProcessFolders());
  }
  void TearDown() override {
    machine_.reset();
    host_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  // A library the test hands the host lives as long as the host, which calls it as it closes.
  SdlLibrary recording_;

  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  void PushKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = host_->WindowId();
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    Push(event);
  }
  void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = host_->WindowId();
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    Push(event);
  }
  // Window pixels: the picture is shown twice its size.
  void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = host_->WindowId();
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
  }
  void PushButton(bool down, uint8_t button, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = host_->WindowId();
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    Push(event);
  }
  void PushWindowEvent(uint8_t what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = host_->WindowId();
    event.window.event = what;
    Push(event);
  }
  // The window pixel at the middle of a cell (0-based column and row).
  static int CellX(int column) { return (column * 9 + 4) * 2; }
  static int CellY(int row) { return (row * 16 + 8) * 2; }

  // What one wait of the host hands back.
  std::vector<HostEvent> Wait() {
    std::vector<HostEvent> events;
    host_->WaitForInput(host_->Now_ns() + 200'000'000, WaitPurpose::kInput, events);
    return events;
  }

  FontImage rom_font_{};
  int64_t offset_ns_ = 0;  // how far the host's clock is moved ahead of the steady clock
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<PcMachine> machine_;
};

TEST_F(WindowHostTest, KeysComeBackAsOldKeyWordsWithTheirShiftFlags) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    HostEvent event;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, HostKey{{0x1B, 0x01}, 0}},
      {SDL_SCANCODE_UP, SDLK_UP, 0, HostKey{{0x00, 0x48}, 0}},
      {SDL_SCANCODE_F11, SDLK_F11, 0, HostKey{{0x00, 0x85}, 0}},
      {SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT, HostKey{{0x00, 0x88}, kLeftShiftFlag}},
      {SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, HostKey{{0x00, 0x77}, kCtrlFlag}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, HostKey{{0x00, 0x9B}, kAltFlag}},
      // Ctrl-C is a key: the PC decides whether it breaks; Ctrl-Break always does.
      {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, HostKey{{0x03, 0x2E}, kCtrlFlag}},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, HostBreak{}},
  };
  for (const Case& c : cases) {
    PushKey(c.scancode, c.sym, c.mod);
    const std::vector<HostEvent> events = Wait();
    ASSERT_EQ(events.size(), 1u) << c.scancode;
    EXPECT_EQ(events[0], c.event) << c.scancode;
  }
  PushKey(SDL_SCANCODE_Y, SDLK_y);  // its character comes with the text
  PushText("y");
  EXPECT_EQ(Wait(), (std::vector<HostEvent>{HostKey{{'y', 0x15}, 0}}));
}

TEST_F(WindowHostTest, MouseGivesTheCellUnderTheDeviceWhateverTheScale) {
  ASSERT_EQ(host_->Scale(), 2);
  PushMotion(CellX(10), CellY(5));
  PushButton(true, SDL_BUTTON_LEFT, CellX(24), CellY(12));
  PushButton(false, SDL_BUTTON_LEFT, CellX(24), CellY(12));
  PushButton(true, SDL_BUTTON_RIGHT, CellX(0), CellY(0));
  // A button whose release the window never sees is let go when the window loses focus.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  std::vector<HostEvent> events;
  while (events.size() < 5) {
    const std::vector<HostEvent> more = Wait();
    ASSERT_FALSE(more.empty());
    events.insert(events.end(), more.begin(), more.end());
  }
  EXPECT_EQ(events, (std::vector<HostEvent>{
                        HostMouse{0, 10, 5},
                        HostMouse{kLeftButton, 24, 12},
                        HostMouse{0, 24, 12},
                        HostMouse{kRightButton, 0, 0},
                        HostMouse{0, 0, 0},
                    }));
}

TEST_F(WindowHostTest, ScreenShowsTheLoadedFontAndThePointer) {
  // Code 65 with glyph 135's bitmap, written in red on light grey at column 3, row 2.
  const auto& disc = GlyphBitmaps[135 - kFirstGlyph];
  machine_->LoadUserFont(disc, 1, 65, 0, 16);
  machine_->Video()[1 * kScreenColumns + 2] = 0x7441;
  machine_->Refresh();
  const TextRenderer& renderer = host_->Renderer();
  const auto pixel = [&](int x, int y) {
    return renderer.Pixels()[static_cast<size_t>(y * renderer.Width() + x)];
  };
  // Line 6 of the disc is FFh: all eight dots red; line 0 is empty.
  EXPECT_EQ(pixel(2 * 9 + 0, 16 + 6), VgaColour(4));
  EXPECT_EQ(pixel(2 * 9 + 7, 16 + 6), VgaColour(4));
  EXPECT_EQ(pixel(2 * 9 + 3, 16 + 0), VgaColour(7));
  // Other codes keep the ROM font.
  EXPECT_EQ(machine_->GetFontInformation(6).bitmap,
            std::vector<uint8_t>(rom_font_.begin(), rom_font_.end()));

  machine_->MouseResetDriver();
  machine_->MouseSetTextPointer(0, 0x0000, 0x7041);  // the disc, black on light grey
  PushMotion(CellX(2), CellY(1));
  machine_->MouseQuery();
  machine_->MouseShowPointer();
  machine_->Refresh();
  EXPECT_EQ(pixel(2 * 9 + 0, 16 + 6), VgaColour(0));
  machine_->MouseHidePointer();
  machine_->Refresh();
  EXPECT_EQ(pixel(2 * 9 + 0, 16 + 6), VgaColour(4));
}

// Cells written at random, the pointer moved and a character's shape loaded, each shown on
// its own, in a window at its first size and then made larger (the picture centred): what
// the rectangles sent make up is the picture a whole redraw sends, pixel for pixel, and a
// single cell sends no more than that cell.
TEST_F(WindowHostTest, ChangedRectanglesMakeTheSamePictureAsAWholeRedraw) {
  std::string error;
  system_sdl = LoadSdl(error);
  ASSERT_NE(system_sdl, nullptr) << error;
  recording_ = *system_sdl;
  recording_.SDL_UpdateWindowSurfaceRects = RecordSent;
  OpenHost(&recording_);
  machine_->MouseResetDriver();
  machine_->MouseShowPointer();
  std::mt19937 random(24);
  const auto play = [&](int steps) {
    for (int step = 0; step < steps; ++step) {
      const uint32_t what = random() % 8;
      if (what == 0) {
        PushMotion(static_cast<int>(random() % 1440), static_cast<int>(random() % 800));
        machine_->MouseQuery();
      } else if (what == 1) {
        machine_->LoadUserFont(GlyphBitmaps[random() % kGlyphCount], 1,
                               static_cast<uint8_t>(random() % 256), 0, 16);
      } else {
        machine_->Video()[random() % kScreenCells] = static_cast<uint16_t>(random());
      }
      machine_->Refresh();
    }
  };
  const auto whole_picture = [&] {
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    Wait();
    return sent.pixels;
  };
  play(1);
  whole_picture();

  // One cell: 9 x 16 dots, each 2 x 2 pixels.
  const long long area = sent.area;
  machine_->Video()[5 * kScreenColumns + 7] ^= 0x1100;
  machine_->Refresh();
  EXPECT_EQ(sent.area - area, 18 * 32);

  play(200);
  std::vector<uint32_t> by_rectangles = sent.pixels;
  EXPECT_EQ(by_rectangles, whole_picture());

  SDL_SetWindowSize(SDL_GetWindowFromID(host_->WindowId()), 3 * 720 + 10, 3 * 400 + 6);
  Wait();
  play(200);
  by_rectangles = sent.pixels;
  ASSERT_EQ(sent.width, 3 * 720 + 10);
  EXPECT_EQ(by_rectangles, whole_picture());
  // The mouse in the larger window: the picture starts 5 pixels right, 3 down, at scale 3.
  machine_->MouseHidePointer();
  PushMotion(5 + (24 * 9 + 4) * 3, 3 + (12 * 16 + 8) * 3);
  std::vector<HostEvent> events = Wait();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (HostEvent{HostMouse{0, 24, 12}}));
}

TEST_F(WindowHostTest, WaitsSleepUntilTheDeadlineAndTicksFollowTheHostsClock) {
  int hook_calls = 0;
  machine_->SetTickHook([&] { ++hook_calls; });
  const int64_t before = machine_->TicksRun();
  const auto start = std::chrono::steady_clock::now();
  machine_->Delay(280);  // just over five tick periods of 54.9 ms
  const auto elapsed_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  const int64_t during_delay = machine_->TicksRun() - before;
  EXPECT_GE(during_delay, 5);
  // A busy machine may wake late, but never runs more ticks than the time that passed holds.
  EXPECT_LE(during_delay, elapsed_ns * kTickPeriodDenominator / kTickPeriodNumerator_ns + 1);
  EXPECT_EQ(hook_calls, machine_->TicksRun() - before);

  // The clock moved three hours ahead while the program waits for a key: every tick of those
  // hours runs, in order, and a key is still answered.
  const int64_t ticks = machine_->TicksRun();
  offset_ns_ += 3 * 3600 * int64_t{1'000'000'000};
  EXPECT_FALSE(machine_->KeyAvailable());
  EXPECT_GE(machine_->TicksRun() - ticks, 3 * 65'543);
  EXPECT_EQ(hook_calls, machine_->TicksRun() - before);
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{0x1B, 0x01}));
}

TEST_F(WindowHostTest, SpeakerSweepKeepsItsPacingWithoutSound) {
  const auto start = std::chrono::steady_clock::now();
  for (int f = 200; f <= 2300; ++f) machine_->SpeakerTone(static_cast<uint16_t>(f));
  machine_->SpeakerOff();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::microseconds(2101 * 50));
}

TEST_F(WindowHostTest, ClosingTheWindowClosesTheDisplay) {
  EXPECT_FALSE(host_->Closed());
  machine_->MouseResetDriver();
  PushButton(true, SDL_BUTTON_LEFT, CellX(1), CellY(1));
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(machine_->KeyAvailable());
  EXPECT_TRUE(machine_->DisplayClosed());
  EXPECT_EQ(machine_->MouseQuery().buttons, 0);
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{0x1B, 0x01}));
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{'n', 0x31}));
  // The waits of a closed window end at once, and holding the screen returns.
  EXPECT_TRUE(Wait().empty());
  machine_->KeepLastScreen();
}

}  // namespace
}  // namespace molvek
