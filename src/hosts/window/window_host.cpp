#include "hosts/window/window_host.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

#include "hosts/audio/speaker_audio.h"
#include "hosts/sdl/sdl_library.h"
#include "hosts/vga/screen_cell.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/x11_errors.h"

namespace molvek {

namespace {

// Room kept for the window's decorations when the scale is chosen.
constexpr int kDecorationAllowance = 64;
// A wait never sleeps longer than this in one go; the PC simply waits again.
constexpr int64_t kLongestSleep_ns = int64_t{3'600} * 1'000'000'000;
// Off X no descriptor tells when the window system has something: SDL's own wait sleeps,
// in slices this long so that a signal is taken soon.
constexpr int64_t kSignalSlice_ms = 100;
// A look at the input that lets no time pass asks the window system again only when it was
// last asked longer ago than this: right after a wait has taken everything there was, a
// second look would find nothing, and the next wait asks again anyway.
constexpr int64_t kLookInterval_ns = 5'000'000;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

WindowHost::WindowHost(const FontImage& rom_font, const WindowOptions& options, HostClock clock)
    : rom_font_(rom_font),
      options_(options),
      clock_(clock ? std::move(clock) : HostClock(SteadyNow_ns)),
      renderer_(options.dot_mode),
      translator_(std::make_unique<SdlKeyTranslator>()) {}

std::unique_ptr<WindowHost> WindowHost::Open(const FontImage& rom_font,
                                             const WindowOptions& options, std::string& error,
                                             HostClock clock) {
  std::unique_ptr<WindowHost> host(new WindowHost(rom_font, options, std::move(clock)));
  if (!host->Create(error)) return nullptr;
  return host;
}

HostDescription WindowHost::Description() const {
  HostDescription description;
  description.display = HostDisplay::kColour;
  description.mouse = true;
  description.sound = options_.sound;
  description.bell = HostBell::kSpeaker;
  description.font = rom_font_;
  return description;
}

bool WindowHost::Create(std::string& error) {
  // SDL falls back on an invisible window when there is no display; a player would see
  // nothing at all, so say so instead. A driver asked for by name is taken as it is.
  const bool driver_chosen = EnvironmentSet("SDL_VIDEODRIVER");
  if (!driver_chosen && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  sdl_ = options_.sdl != nullptr ? options_.sdl : LoadSdl(error);
  if (sdl_ == nullptr) return false;
  const SdlLibrary& sdl = *sdl_;
  // The signals are this program's, as in the terminal (the pipe the waits watch).
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window system's own pixel buffer (shared memory on X), never a GPU texture behind
  // it: no GPU is needed, and it starts fast on any X server.
  sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  TolerateLateWakeUpErrors();
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL's video: ") + sdl.SDL_GetError();
    return false;
  }
  const char* driver = sdl.SDL_GetCurrentVideoDriver();
  if (!driver_chosen && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display to open a window on (SDL found only its invisible driver)";
    return false;
  }

  const int width = renderer_.Width();
  const int height = renderer_.Height();
  scale_ = options_.scale;
  if (scale_ <= 0) {
    SDL_Rect usable{0, 0, width, height};
    if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, width, height};
    scale_ = std::max(1, std::min(usable.w / width, (usable.h - kDecorationAllowance) / height));
  }
  window_ = sdl.SDL_CreateWindow("molvek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width * scale_, height * scale_, SDL_WINDOW_RESIZABLE);
  // The window's own pixels, drawn here and sent as rectangles: no renderer, no GPU.
  if (window_ == nullptr || sdl.SDL_GetWindowSurface(window_) == nullptr) {
    error = std::string("cannot open the window: ") + sdl.SDL_GetError();
    return false;
  }
  shown_scale_ = scale_;
  sdl.SDL_SetWindowMinimumSize(window_, width, height);
  x11_fd_ = X11ConnectionFd(sdl, window_);

  const Image& icon = options_.icon;
  SDL_Surface* surface = nullptr;
  if (!icon.pixels.empty()) {
    surface = sdl.SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(icon.pixels.data()), icon.width, icon.height, 32,
        icon.width * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_ARGB8888);
  }
  if (surface != nullptr) {
    sdl.SDL_SetWindowIcon(window_, surface);
    sdl.SDL_FreeSurface(surface);
  }
  // The driver draws its own pointer in the text; the system's arrow would hide it.
  sdl.SDL_ShowCursor(SDL_DISABLE);
  sdl.SDL_StartTextInput();
  if (options_.sound) audio_ = std::make_unique<SpeakerAudio>();
  return true;
}

WindowHost::~WindowHost() {
  audio_.reset();
  if (sdl_ == nullptr) return;
  sdl_->SDL_StopTextInput();
  if (window_ != nullptr) sdl_->SDL_DestroyWindow(window_);
  if (sdl_->SDL_WasInit(SDL_INIT_VIDEO) != 0) sdl_->SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl_->SDL_Quit();
}

uint32_t WindowHost::WindowId() const { return sdl_->SDL_GetWindowID(window_); }

void WindowHost::SetTitle(const char* title) {
  if (!closed_) sdl_->SDL_SetWindowTitle(window_, title);
}

void WindowHost::Present(const PcFrame& frame) {
  if (closed_) return;
  dirty_ = Union(dirty_, renderer_.Render(frame.video, frame.font, frame.pointer));
  ShowPicture();
}

void WindowHost::PlacePicture(const SDL_Surface& surface) {
  // The largest whole scale that fits, the picture centred on black: its pixels stay square
  // and whole in a window of any size.
  const int width = renderer_.Width();
  const int height = renderer_.Height();
  shown_scale_ = std::max(1, std::min(surface.w / width, surface.h / height));
  offset_x_ = (surface.w - width * shown_scale_) / 2;
  offset_y_ = (surface.h - height * shown_scale_) / 2;
}

void WindowHost::ShowPicture() {
  if (closed_ || (!whole_ && dirty_.Empty())) return;
  // A new one after the window's size changed.
  SDL_Surface* surface = sdl_->SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (whole_) {
    PlacePicture(*surface);
    sdl_->SDL_FillRect(surface, nullptr, 0);
    Upload(*surface, {0, 0, renderer_.Width(), renderer_.Height()});
    const SDL_Rect all{0, 0, surface->w, surface->h};
    sdl_->SDL_UpdateWindowSurfaceRects(window_, &all, 1);
  } else {
    Upload(*surface, dirty_);
  }
  whole_ = false;
  dirty_ = {};
}

void WindowHost::Upload(SDL_Surface& surface, PixelRect rect) {
  const int scale = shown_scale_;
  // The rectangle in the window's pixels, cut to the window.
  const int left = std::max(0, offset_x_ + rect.x * scale);
  const int top = std::max(0, offset_y_ + rect.y * scale);
  const int right = std::min(surface.w, offset_x_ + (rect.x + rect.width) * scale);
  const int bottom = std::min(surface.h, offset_y_ + (rect.y + rect.height) * scale);
  if (right <= left || bottom <= top) return;
  const int width = right - left;
  const int height = bottom - top;
  scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const std::span<const Pixel> picture = renderer_.Pixels();
  for (int y = 0; y < height; ++y) {
    Pixel* row = scaled_.data() + static_cast<ptrdiff_t>(y) * width;
    const int source_y = (top + y - offset_y_) / scale;
    if (y > 0 && (top + y - 1 - offset_y_) / scale == source_y) {
      std::memcpy(row, row - width, static_cast<size_t>(width) * sizeof(Pixel));
      continue;
    }
    const Pixel* source = picture.data() + static_cast<ptrdiff_t>(source_y) * renderer_.Width();
    for (int x = 0; x < width; ++x) row[x] = source[(left + x - offset_x_) / scale];
  }
  // Into whatever format the window keeps its pixels in (most often this very one).
  auto* target = static_cast<uint8_t*>(surface.pixels) +
                 static_cast<ptrdiff_t>(top) * surface.pitch +
                 static_cast<ptrdiff_t>(left) * surface.format->BytesPerPixel;
  sdl_->SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, scaled_.data(),
                          width * static_cast<int>(sizeof(Pixel)), surface.format->format, target,
                          surface.pitch);
  if (!whole_) {
    const SDL_Rect sent{left, top, width, height};
    sdl_->SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
  }
}

void WindowHost::MoveDevice(int x, int y) {
  // Window pixels to the picture's, at the scale it is shown at.
  const ScreenCell cell =
      CellAtPixel((x - offset_x_) / shown_scale_, (y - offset_y_) / shown_scale_,
                  CellWidth(renderer_.Mode()), kCellLines);
  column_ = cell.column;
  row_ = cell.row;
}

void WindowHost::HandleEvent(const SDL_Event& event, std::vector<HostEvent>& events) {
  if (closed_) return;
  switch (event.type) {
    case SDL_QUIT:
      Close();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Close();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A release outside the window is never seen; a held button must not stay held.
          if (buttons_ != 0) {
            buttons_ = 0;
            events.emplace_back(HostMouse{0, column_, row_});
          }
          break;
        default:
          whole_ = true;  // exposed, resized, restored: the whole picture again
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SdlKeyTranslator::Result result = translator_->KeyDown(
          event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
      if (result.outcome == SdlKeyTranslator::Outcome::kBreak) events.emplace_back(HostBreak{});
      if (result.outcome == SdlKeyTranslator::Outcome::kKey) {
        events.emplace_back(HostKey{result.key, ShiftFlagsFor(event.key.keysym.mod)});
      }
      break;
    }
    case SDL_TEXTINPUT: {
      const uint8_t flags = ShiftFlagsFor(static_cast<uint16_t>(sdl_->SDL_GetModState()));
      for (const KeyWord& key : translator_->Text(event.text.text)) {
        events.emplace_back(HostKey{key, flags});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      MoveDevice(event.motion.x, event.motion.y);
      events.emplace_back(HostMouse{buttons_, column_, row_});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = 0;
      if (event.button.button == SDL_BUTTON_LEFT) bit = kLeftButton;
      if (event.button.button == SDL_BUTTON_RIGHT) bit = kRightButton;
      if (event.button.button == SDL_BUTTON_MIDDLE) bit = kMiddleButton;
      MoveDevice(event.button.x, event.button.y);
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (down) {
        buttons_ |= bit;
      } else {
        buttons_ &= static_cast<uint16_t>(~bit);
      }
      events.emplace_back(HostMouse{buttons_, column_, row_});
      break;
    }
    default:
      break;
  }
}

void WindowHost::Close(int signal) {
  if (closing_signal_ == 0) closing_signal_ = signal;
  closed_ = true;
  buttons_ = 0;
  // Gone at once for the player, though the program still saves its scores.
  if (window_ != nullptr) sdl_->SDL_HideWindow(window_);
  if (audio_) audio_->Close();
}

void WindowHost::HandleSignals(const std::vector<int>& signals, std::vector<HostEvent>& events) {
  for (const int signal : signals) {
    switch (signal) {
      case SIGINT:
        events.emplace_back(HostBreak{});
        break;
      case SIGHUP:
      case SIGTERM:
        // The player is gone: the games end as with Esc and the scores are saved. Asked
        // again, or after the window was closed, the program stops waiting for another
        // run's lock.
        ++end_requests_;
        if (closing_signal_ == 0) closing_signal_ = signal;
        if (!closed_) Close(signal);
        break;
      case SIGTSTP: {
        // Ctrl-Z in the terminal the window was started from: stopped as any program is.
        const int64_t stopped_at_ns = clock_();
        SignalPipe::StopProcess();
        stopped_ns_ += std::max<int64_t>(0, clock_() - stopped_at_ns);
        break;
      }
      case SIGQUIT:
        SignalPipe::DieBy(signal);
      default:  // SIGCONT, SIGWINCH: nothing of the window changed
        break;
    }
  }
}

void WindowHost::TakeQueued(std::vector<HostEvent>& events) {
  // Only the events the window system already handed over: no new round trip to it.
  SDL_Event event;
  while (!closed_ &&
         sdl_->SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    HandleEvent(event, events);
  }
}

void WindowHost::Sleep(int64_t until_ns, std::vector<HostEvent>& events) {
  // The picture first (sending it may read events off the connection); then what the server
  // sent meanwhile: after this, the connection has nothing buffered, and its descriptor
  // tells when more comes.
  ShowPicture();
  sdl_->SDL_PumpEvents();
  TakeQueued(events);
  const int64_t wait_ns = std::clamp<int64_t>(until_ns - Now_ns(), 0, kLongestSleep_ns);
  if (!events.empty() || closed_ || whole_ || wait_ns == 0) {
    last_asked_ns_ = Now_ns();
    return;
  }
  std::array<pollfd, 2> fds = {{{signals_.ReadFd(), POLLIN, 0}, {x11_fd_, POLLIN, 0}}};
  if (x11_fd_ >= 0) {
    const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                           static_cast<long>(wait_ns % 1'000'000'000)};
    ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (fds[1].revents != 0) sdl_->SDL_PumpEvents();
  } else {
    // SDL sleeps in whole milliseconds: round up, so a wake-up is never early by more than
    // the PC's loop can absorb. The wait asks the window system for events itself; the
    // signal pipe is read after every slice.
    const int64_t sleep_ms = std::min((wait_ns + 999'999) / 1'000'000, kSignalSlice_ms);
    SDL_Event event;
    if (sdl_->SDL_WaitEventTimeout(&event, static_cast<int>(sleep_ms)) != 0) {
      HandleEvent(event, events);
    }
    fds[0].revents = POLLIN;
  }
  last_asked_ns_ = Now_ns();
  if (fds[0].revents != 0) HandleSignals(signals_.Drain(), events);
  TakeQueued(events);
}

void WindowHost::SleepClosed(int64_t until_ns, std::vector<HostEvent>& events) {
  // The window is gone: only the signals are watched.
  const int64_t wait_ns = std::clamp<int64_t>(until_ns - Now_ns(), 0, kLongestSleep_ns);
  const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                         static_cast<long>(wait_ns % 1'000'000'000)};
  pollfd fd{signals_.ReadFd(), POLLIN, 0};
  if (ppoll(&fd, 1, &timeout, nullptr) > 0) HandleSignals(signals_.Drain(), events);
}

void WindowHost::WaitForInput(int64_t until_ns, WaitPurpose purpose,
                              std::vector<HostEvent>& events) {
  if (closed_) {
    if (purpose == WaitPurpose::kOutside) SleepClosed(until_ns, events);
    return;
  }
  HandleSignals(signals_.Drain(), events);
  TakeQueued(events);
  const int64_t now_ns = Now_ns();
  if (events.empty() && !closed_) {
    if (now_ns < until_ns) {
      Sleep(until_ns, events);
    } else if (now_ns - last_asked_ns_ >= kLookInterval_ns) {
      sdl_->SDL_PumpEvents();
      last_asked_ns_ = now_ns;
      TakeQueued(events);
    }
  }
  ShowPicture();  // uncovered, resized or restored: the picture again
}

void WindowHost::SpeakerStep(uint16_t hz, int64_t /*at_ns*/) {
  if (audio_) audio_->Tone(hz);
}

int64_t WindowHost::SpeakerFlush() {
  if (!audio_) return Now_ns();
  // The sound card counts on the steady clock; this host's clock may run elsewhere.
  return audio_->OffOn(Now_ns());
}

}  // namespace molvek
