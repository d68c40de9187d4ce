// The machine as a window: an SDL2 window shows video memory as the VGA's text screen, drawn
// with the font the program loaded; the mouse and the keyboard of the window feed the mouse
// driver and the BIOS keyboard buffer; timer ticks run on absolute deadlines from inside the
// machine's waits, which sleep until input or the next tick instead of spinning.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/window/closing_keys.h"
#include "platform/window/psf_font.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/text_renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace molvek {

class SpeakerAudio;

struct WindowOptions {
  DotMode dot_mode = DotMode::kNineDots;
  int scale = 0;      // whole pixels per dot; 0: the largest that fits the display
  bool sound = true;  // false: the speaker keeps its pacing, silently
};

class WindowMachine final : public Machine {
 public:
  // Opens the window, or explains in `error` why it cannot be opened (no display, SDL
  // failing). `rom_font` is what the font information call answers with.
  static std::unique_ptr<WindowMachine> Open(const FontImage& rom_font, WindowOptions options,
                                             std::string& error);
  ~WindowMachine() override;
  WindowMachine(const WindowMachine&) = delete;
  WindowMachine& operator=(const WindowMachine&) = delete;

  // Keeps the last screen in the window until a key, a click or the window's closing.
  void HoldScreen();
  // The screen as last drawn, and the number of ticks run so far.
  const TextRenderer& Renderer() const { return renderer_; }
  int64_t TicksRun() const { return ticks_run_; }
  int Scale() const { return scale_; }
  // SDL's number for the window, which events pushed by tests carry.
  uint32_t WindowId() const;
  // Draws the screen now if it changed (the machine's waits do this on their own).
  void Refresh();

  // --- Machine.
  uint16_t EquipmentWord() const override { return 0x0020; }  // 80 x 25 colour at start
  uint8_t VideoMode() const override { return 3; }
  void FlushKeyBuffer() override { keys_.clear(); }
  // The program hides the hardware cursor for the whole run: the window draws none.
  void SetCursorShape(uint16_t) override {}
  void SetCursorPosition(int, int) override {}
  EgaInformation GetEgaInformation() override { return {0, 3}; }
  uint8_t VideoRefreshControl() override { return 0x12; }
  RomFont GetFontInformation(uint8_t selector) override;
  void LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first, uint8_t block,
                    uint8_t bytes_per_char) override;
  KeyWord ReadKey() override;
  bool KeyAvailable() override;
  uint8_t ShiftFlags() override;
  uint16_t MouseResetDriver() override;
  void MouseShowPointer() override { driver_.Show(); }
  void MouseHidePointer() override { driver_.Hide(); }
  MouseStatus MouseQuery() override;
  void MouseSetPosition(uint16_t x, uint16_t y) override { driver_.SetPosition(x, y); }
  void MouseSetHorizontalRange(uint16_t min_x, uint16_t max_x) override {
    driver_.SetHorizontalRange(min_x, max_x);
  }
  void MouseSetVerticalRange(uint16_t min_y, uint16_t max_y) override {
    driver_.SetVerticalRange(min_y, max_y);
  }
  void MouseSetTextPointer(uint16_t selector, uint16_t screen_mask, uint16_t cursor_mask) override;
  void SpeakerTone(uint16_t hz) override;
  void SpeakerOff() override;
  void Bell() override;
  void Delay(uint32_t ms) override;
  void SetExtendedBreak(bool) override {}
  std::filesystem::path ProgramPath() const override;
  std::filesystem::path CurrentDirectory() const override;
  bool DisplayClosed() const override { return closed_; }

 private:
  WindowMachine(const FontImage& rom_font, WindowOptions options);
  bool Create(std::string& error);

  static int64_t Now_ns();
  int64_t NextTick_ns() const { return start_ns_ + TickTime_ns(ticks_run_ + 1); }
  void RunDueTicks();
  // Handles every event that is waiting.
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  void MoveDevice(int x, int y);
  // Runs ticks and draws the screen until `deadline_ns`, sleeping in between; with
  // `until_input`, returns as soon as a key or a change of the mouse arrives.
  void Wait(int64_t deadline_ns, bool until_input);
  void Close();

  FontImage rom_font_;
  FontImage font_;
  WindowOptions options_;
  TextRenderer renderer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_ = 1;
  bool must_present_ = true;
  bool closed_ = false;

  int64_t start_ns_ = 0;
  int64_t ticks_run_ = 0;

  std::deque<KeyWord> keys_;
  SdlKeyTranslator translator_;
  ClosingKeys closing_keys_;
  bool input_arrived_ = false;

  MouseDriverState driver_;
  uint16_t buttons_ = 0;         // held now
  uint16_t unseen_presses_ = 0;  // pressed since the last query
  int64_t tone_steps_ = 0;       // tones set since the speaker was last switched off

  std::unique_ptr<SpeakerAudio> audio_;
};

}  // namespace molvek
