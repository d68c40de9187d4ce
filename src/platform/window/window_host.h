// The PC's host as a window: an SDL2 window shows each frame as the VGA's text screen, drawn
// with the font in force; the window's keyboard and mouse come back as decoded events; waits
// sleep in SDL's event wait until input or the deadline; the speaker plays on the sound card.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pc/host.h"
#include "platform/pc/pc_machine.h"
#include "platform/vga/psf_font.h"
#include "platform/vga/text_renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace molvek {

class SpeakerAudio;
class SdlKeyTranslator;

struct WindowOptions {
  DotMode dot_mode = DotMode::kNineDots;
  int scale = 0;      // whole pixels per dot; 0: the largest that fits the display
  bool sound = true;  // false: the speaker keeps its pacing, silently
  Image icon;         // the window's icon; none when empty
};

class WindowHost final : public Host {
 public:
  // Opens the window, or explains in `error` why it cannot be opened (no display, SDL
  // failing). `rom_font` is the VGA's font; time comes from `clock`.
  static std::unique_ptr<WindowHost> Open(const FontImage& rom_font, WindowOptions options,
                                          std::string& error, HostClock clock = {});
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The PC this window makes: a VGA with the console font as its ROM font, and a mouse.
  PcSetup Setup() const;

  // The screen as last drawn, the scale of the picture, and SDL's number for the window
  // (which events pushed by tests carry).
  const TextRenderer& Renderer() const { return renderer_; }
  int Scale() const { return scale_; }
  uint32_t WindowId() const;
  void SetTitle(const char* title);

  // --- Host.
  int64_t Now_ns() override { return clock_(); }
  // Sleeps in SDL's event wait; Ctrl-Break comes as a break, a lost focus lets go of the
  // buttons held.
  void WaitForInput(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) override;
  // Draws the cells that changed and presents the window only then (or once it was exposed).
  void Present(const PcFrame& frame) override;
  // The sound card, or silence when the window was opened without sound.
  void SpeakerStep(uint16_t hz, int64_t at_ns) override;
  int64_t SpeakerFlush() override;
  // The BIOS's beep on the speaker: 896 Hz for a quarter of a second.
  void Beep() override;
  bool Closed() const override { return closed_; }

 private:
  WindowHost(const FontImage& rom_font, WindowOptions options, HostClock clock);
  bool Create(std::string& error);
  void HandleEvent(const SDL_Event& event, std::vector<HostEvent>& events);
  void TakeQueued(std::vector<HostEvent>& events);
  // Shows the picture drawn so far when it changed or must be shown again.
  void ShowPicture();
  void MoveDevice(int x, int y);
  void Close();

  FontImage rom_font_;
  WindowOptions options_;
  HostClock clock_;
  TextRenderer renderer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_ = 1;
  bool must_present_ = true;
  bool closed_ = false;
  int64_t last_asked_ns_ = INT64_MIN / 2;  // when SDL last took the window system's events

  std::unique_ptr<SdlKeyTranslator> translator_;
  uint16_t buttons_ = 0;  // held now
  int column_ = 0;        // the cell under the device
  int row_ = 0;

  std::unique_ptr<SpeakerAudio> audio_;
};

}  // namespace molvek
