// The PC's host as a window: an SDL2 window shows each frame as the VGA's text screen, drawn
// with the font in force, and sends the window system only the rectangle that changed; the
// window's keyboard and mouse come back as decoded events; waits sleep until input, a signal
// or the deadline; the speaker plays on the sound card. SDL is loaded when the window opens.
//
// Signals keep the terminal's rules: a hang-up or SIGTERM closes the display (the games end
// as with Esc and are saved, or the intro ends as with a No) and the front end then ends by
// the signal; one during a wait for another run's lock (or a second one) ends that wait at
// once; SIGINT is Ctrl-Break; SIGQUIT ends the program at once; SIGTSTP stops it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/signal/signal_pipe.h"
#include "hosts/vga/psf_font.h"
#include "hosts/vga/text_renderer.h"
#include "pc/host.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace molvek {

class SpeakerAudio;
class SdlKeyTranslator;
struct SdlLibrary;

struct WindowOptions {
  DotMode dot_mode = DotMode::kNineDots;
  int scale = 0;      // whole pixels per dot; 0: the largest that fits the display
  bool sound = true;  // false: the speaker keeps its pacing, silently
  Image icon;         // the window's icon; none when empty
  // SDL's functions; null: the system's SDL2, loaded on opening. Tests pass a table of their
  // own to watch what reaches the window system.
  const SdlLibrary* sdl = nullptr;
};

class WindowHost final : public Host {
 public:
  // Opens the window, or explains in `error` why it cannot be opened (no display, SDL
  // failing, SDL not installed). `rom_font` is the VGA's font; time comes from `clock`.
  static std::unique_ptr<WindowHost> Open(const FontImage& rom_font, const WindowOptions& options,
                                          std::string& error, HostClock clock = {});
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The screen as last drawn, the scale of the picture, and SDL's number for the window
  // (which events pushed by tests carry).
  const TextRenderer& Renderer() const { return renderer_; }
  int Scale() const { return scale_; }
  uint32_t WindowId() const;
  void SetTitle(const char* title);
  // The signal that closed the display (SIGHUP, SIGTERM), 0 otherwise.
  int ClosingSignal() const { return closing_signal_; }

  // --- Host.
  int64_t Now_ns() override { return clock_(); }
  // Sleeps in SDL's event wait; Ctrl-Break comes as a break, a lost focus lets go of the
  // buttons held.
  void WaitForInput(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) override;
  // Draws the cells that changed and sends the window system only their rectangle (the
  // whole window once it was exposed or resized).
  void Present(const PcFrame& frame) override;
  // The sound card, or silence when the window was opened without sound.
  void SpeakerStep(uint16_t hz, int64_t at_ns) override;
  int64_t SpeakerFlush() override;
  bool Closed() const override { return closed_; }
  int EndRequests() const override { return end_requests_; }
  int64_t Stopped_ns() const override { return stopped_ns_; }
  // A colour VGA drawn with the console font, a mouse, and the speaker for sound and the bell.
  HostDescription Description() const override;

 private:
  WindowHost(const FontImage& rom_font, const WindowOptions& options, HostClock clock);
  bool Create(std::string& error);
  void HandleEvent(const SDL_Event& event, std::vector<HostEvent>& events);
  void TakeQueued(std::vector<HostEvent>& events);
  // Sleeps until the window system has events, a signal comes or the clock reaches
  // `until_ns`; takes what came.
  void Sleep(int64_t until_ns, std::vector<HostEvent>& events);
  // Once the window is closed: sleeps until `until_ns` or a signal, and takes the signals.
  void SleepClosed(int64_t until_ns, std::vector<HostEvent>& events);
  void HandleSignals(const std::vector<int>& signals, std::vector<HostEvent>& events);
  // Shows what changed of the picture, or all of it when it must be shown again.
  void ShowPicture();
  // The window's pixels: where the picture stands in them and at what scale.
  void PlacePicture(const SDL_Surface& surface);
  // Copies the picture's `rect`, scaled, into the window's pixels and sends that rectangle.
  void Upload(SDL_Surface& surface, PixelRect rect);
  void MoveDevice(int x, int y);
  void Close(int signal = 0);

  FontImage rom_font_;
  WindowOptions options_;  // a copy: the caller's may be a temporary
  HostClock clock_;
  TextRenderer renderer_;
  SignalPipe signals_;  // installed before SDL starts; SDL is told to leave signals alone
  const SdlLibrary* sdl_ = nullptr;
  SDL_Window* window_ = nullptr;
  int x11_fd_ = -1;  // the X server connection, watched by the waits; -1 on other systems
  int scale_ = 1;
  // Where the picture stands in the window's pixels now, and its scale there.
  int shown_scale_ = 1;
  int offset_x_ = 0;
  int offset_y_ = 0;
  bool whole_ = true;          // the whole window must be drawn and sent
  PixelRect dirty_;            // the picture's pixels changed since they were last sent
  std::vector<Pixel> scaled_;  // room for a scaled rectangle on its way to the window
  bool closed_ = false;
  int closing_signal_ = 0;
  int end_requests_ = 0;
  int64_t stopped_ns_ = 0;
  int64_t last_asked_ns_ = INT64_MIN / 2;  // when SDL last took the window system's events

  std::unique_ptr<SdlKeyTranslator> translator_;
  uint16_t buttons_ = 0;  // held now
  int column_ = 0;        // the cell under the device
  int row_ = 0;

  std::unique_ptr<SpeakerAudio> audio_;
};

}  // namespace molvek
