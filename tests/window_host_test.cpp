// The window machine on SDL's invisible video driver: events pushed as the window system
// would send them come out as BIOS keys and mouse-driver state, ticks run from its waits,
// the speaker keeps its pacing, and closing the window turns the keyboard into Esc and N.
#include "platform/window/window_host.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "display/glyphs.h"
#include "platform/program_end.h"

namespace molvek {
namespace {

class WindowMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    FontImage font;
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i / 16 + i % 16);
    rom_font_ = font;
    std::string error;
    machine_ = WindowMachine::Open(font, WindowOptions{DotMode::kNineDots, 2, false}, error);
    ASSERT_NE(machine_, nullptr) << error;
  }
  void TearDown() override {
    machine_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  void PushKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = machine_->WindowId();
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    Push(event);
  }
  void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = machine_->WindowId();
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    Push(event);
  }
  // Window pixels: the picture is shown twice its size.
  void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = machine_->WindowId();
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
  }
  void PushButton(bool down, uint8_t button, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = machine_->WindowId();
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    Push(event);
  }
  void PushWindowEvent(uint8_t what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = machine_->WindowId();
    event.window.event = what;
    Push(event);
  }
  // The window pixel at the middle of a cell (0-based column and row).
  static int CellX(int column) { return (column * 9 + 4) * 2; }
  static int CellY(int row) { return (row * 16 + 8) * 2; }

  FontImage rom_font_{};
  std::unique_ptr<WindowMachine> machine_;
};

TEST_F(WindowMachineTest, KeyEventsFillTheBiosBufferInOrder) {
  EXPECT_FALSE(machine_->KeyAvailable());
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  PushKey(SDL_SCANCODE_Y, SDLK_y);
  PushText("y");
  PushKey(SDL_SCANCODE_UP, SDLK_UP);
  EXPECT_TRUE(machine_->KeyAvailable());
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{0x1B, 0x01}));
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{'y', 0x15}));
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{0x00, 0x48}));
  EXPECT_FALSE(machine_->KeyAvailable());

  // The buffer holds 15 keys; more are lost, and a flush empties it.
  for (int i = 0; i < 20; ++i) PushText("a");
  int read = 0;
  while (machine_->KeyAvailable()) {
    machine_->ReadKey();
    ++read;
  }
  EXPECT_EQ(read, 15);
  PushText("b");
  EXPECT_TRUE(machine_->KeyAvailable());
  machine_->FlushKeyBuffer();
  EXPECT_FALSE(machine_->KeyAvailable());
}

TEST_F(WindowMachineTest, CtrlCEndsTheProgramFromTheNextInputCall) {
  PushKey(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
  EXPECT_THROW(machine_->KeyAvailable(), BreakEnd);
}

TEST_F(WindowMachineTest, MouseGivesDriverCoordinatesEightPerCellWhateverTheScale) {
  ASSERT_EQ(machine_->Scale(), 2);
  EXPECT_EQ(machine_->MouseResetDriver(), 0xFFFF);
  PushMotion(CellX(10), CellY(5));
  EXPECT_EQ(machine_->MouseQuery(), (MouseStatus{0, 80, 40}));
  PushButton(true, SDL_BUTTON_LEFT, CellX(24), CellY(12));
  EXPECT_EQ(machine_->MouseQuery(), (MouseStatus{kLeftButton, 192, 96}));
  PushButton(true, SDL_BUTTON_RIGHT, CellX(24), CellY(12));
  EXPECT_EQ(machine_->MouseQuery().buttons, kLeftButton | kRightButton);
  PushButton(false, SDL_BUTTON_LEFT, CellX(24), CellY(12));
  EXPECT_EQ(machine_->MouseQuery().buttons, kRightButton);
  // A button whose release the window never sees is let go when the window loses focus.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(machine_->MouseQuery().buttons, 0);

  // A press released before the program looked is still reported once.
  PushButton(true, SDL_BUTTON_LEFT, CellX(24), CellY(12));
  PushButton(false, SDL_BUTTON_LEFT, CellX(24), CellY(12));
  EXPECT_EQ(machine_->MouseQuery().buttons, kLeftButton);
  EXPECT_EQ(machine_->MouseQuery().buttons, 0);

  // The pointer is held in the range of functions 7 and 8, on whole cells.
  machine_->MouseSetVerticalRange(8, 160);
  machine_->MouseSetHorizontalRange(24, 328);
  PushMotion(CellX(70), CellY(24));
  EXPECT_EQ(machine_->MouseQuery(), (MouseStatus{0, 328, 160}));
  PushMotion(-5, -5);
  EXPECT_EQ(machine_->MouseQuery(), (MouseStatus{0, 24, 8}));
  // Function 4 moves the pointer the driver draws until the device moves again.
  machine_->MouseSetPosition(100, 100);
  EXPECT_EQ(machine_->MouseQuery(), (MouseStatus{0, 96, 96}));
}

TEST_F(WindowMachineTest, ScreenShowsTheLoadedFontAndThePointer) {
  // Code 65 with glyph 135's bitmap, written in red on light grey at column 3, row 2.
  const auto& disc = GlyphBitmaps[135 - kFirstGlyph];
  machine_->LoadUserFont(disc, 1, 65, 0, 16);
  machine_->Video()[1 * kScreenColumns + 2] = 0x7441;
  machine_->Refresh();
  const TextRenderer& renderer = machine_->Renderer();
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

TEST_F(WindowMachineTest, TicksRunFromTheWaitsOnAbsoluteDeadlines) {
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
  // With nothing to read, asking for a key sleeps until the next tick and runs it.
  const int64_t ticks = machine_->TicksRun();
  EXPECT_FALSE(machine_->KeyAvailable());
  EXPECT_EQ(machine_->TicksRun(), ticks + 1);
}

TEST_F(WindowMachineTest, SpeakerSweepKeepsItsPacingWithoutSound) {
  const auto start = std::chrono::steady_clock::now();
  for (int f = 200; f <= 2300; ++f) machine_->SpeakerTone(static_cast<uint16_t>(f));
  machine_->SpeakerOff();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::microseconds(2101 * 50));
}

TEST_F(WindowMachineTest, ClosingTheWindowAnswersEveryWaitWithEscAndN) {
  EXPECT_FALSE(machine_->DisplayClosed());
  machine_->MouseResetDriver();
  PushButton(true, SDL_BUTTON_LEFT, CellX(1), CellY(1));
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(machine_->KeyAvailable());
  EXPECT_TRUE(machine_->DisplayClosed());
  EXPECT_EQ(machine_->MouseQuery().buttons, 0);
  machine_->FlushKeyBuffer();
  EXPECT_TRUE(machine_->KeyAvailable());
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{0x1B, 0x01}));
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{'n', 0x31}));
  EXPECT_EQ(machine_->ReadKey(), (KeyWord{0x1B, 0x01}));
  EXPECT_EQ(machine_->ShiftFlags(), 0);
  // The screen is no longer drawn, and holding it returns at once.
  machine_->HoldScreen();
}

}  // namespace
}  // namespace molvek
