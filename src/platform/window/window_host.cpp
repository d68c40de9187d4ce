#include "platform/window/window_host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/audio/speaker_audio.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/x11_errors.h"

namespace molvek {

namespace {

// Room kept for the window's decorations when the scale is chosen.
constexpr int kDecorationAllowance = 64;
// The console's beep: the BIOS's 896 Hz, for a quarter of a second.
constexpr uint16_t kBellHz = 896;
constexpr int kBellSteps = static_cast<int>(250'000'000 / SpeakerAudio::kStep_ns);
// A wait never sleeps longer than this in one go; the PC simply waits again.
constexpr int64_t kLongestSleep_ms = 3'600'000;
// A look at the input that lets no time pass asks the window system again only when it was
// last asked longer ago than this: right after a wait has taken everything there was, a
// second look would find nothing, and the next wait asks again anyway.
constexpr int64_t kLookInterval_ns = 5'000'000;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

WindowHost::WindowHost(const FontImage& rom_font, WindowOptions options, HostClock clock)
    : rom_font_(rom_font),
      options_(options),
      clock_(clock ? std::move(clock) : HostClock(SteadyNow_ns)),
      renderer_(options.dot_mode),
      translator_(std::make_unique<SdlKeyTranslator>()) {}

std::unique_ptr<WindowHost> WindowHost::Open(const FontImage& rom_font, WindowOptions options,
                                             std::string& error, HostClock clock) {
  std::unique_ptr<WindowHost> host(new WindowHost(rom_font, options, std::move(clock)));
  if (!host->Create(error)) return nullptr;
  return host;
}

PcSetup WindowHost::Setup() const {
  PcSetup setup;
  setup.rom_font_8x16 = rom_font_;
  SetProcessPaths(setup);
  return setup;
}

bool WindowHost::Create(std::string& error) {
  // SDL falls back on an invisible window when there is no display; a player would see
  // nothing at all, so say so instead. A driver asked for by name is taken as it is.
  const bool driver_chosen = EnvironmentSet("SDL_VIDEODRIVER");
  if (!driver_chosen && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // The software renderer: no GPU is needed, and it starts fast on any X server.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  TolerateLateWakeUpErrors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL's video: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver_chosen && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display to open a window on (SDL found only its invisible driver)";
    return false;
  }

  const int width = renderer_.Width();
  const int height = renderer_.Height();
  scale_ = options_.scale;
  if (scale_ <= 0) {
    SDL_Rect usable{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, width, height};
    scale_ = std::max(1, std::min(usable.w / width, (usable.h - kDecorationAllowance) / height));
  }
  window_ = SDL_CreateWindow("molvek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width * scale_, height * scale_, SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) sdl_renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (sdl_renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(sdl_renderer_, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, width, height);
  }
  if (texture_ == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  // The picture keeps whole pixels and its shape in a window of any size; mouse positions
  // then come in the picture's own pixels.
  SDL_RenderSetLogicalSize(sdl_renderer_, width, height);
  SDL_RenderSetIntegerScale(sdl_renderer_, SDL_TRUE);
  SDL_SetWindowMinimumSize(window_, width, height);

  const Image& icon = options_.icon;
  SDL_Surface* surface = nullptr;
  if (!icon.pixels.empty()) {
    surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(icon.pixels.data()), icon.width, icon.height, 32,
        icon.width * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_ARGB8888);
  }
  if (surface != nullptr) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  // The driver draws its own pointer in the text; the system's arrow would hide it.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  if (options_.sound) audio_ = std::make_unique<SpeakerAudio>();
  return true;
}

WindowHost::~WindowHost() {
  audio_.reset();
  SDL_StopTextInput();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (sdl_renderer_ != nullptr) SDL_DestroyRenderer(sdl_renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

uint32_t WindowHost::WindowId() const { return SDL_GetWindowID(window_); }

void WindowHost::SetTitle(const char* title) {
  if (!closed_) SDL_SetWindowTitle(window_, title);
}

void WindowHost::Present(const PcFrame& frame) {
  if (closed_ || texture_ == nullptr) return;
  const PixelRect changed = renderer_.Render(frame.video, frame.font, frame.pointer);
  if (!changed.Empty()) {
    const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
    const Pixel* first = renderer_.Pixels().data() +
                         static_cast<ptrdiff_t>(changed.y) * renderer_.Width() + changed.x;
    SDL_UpdateTexture(texture_, &rect, first, renderer_.Width() * static_cast<int>(sizeof(Pixel)));
    must_present_ = true;
  }
  ShowPicture();
}

void WindowHost::ShowPicture() {
  if (!must_present_ || closed_ || texture_ == nullptr) return;
  SDL_SetRenderDrawColor(sdl_renderer_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_renderer_);
  SDL_RenderCopy(sdl_renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(sdl_renderer_);
  must_present_ = false;
}

void WindowHost::MoveDevice(int x, int y) {
  column_ = std::clamp(x / CellWidth(renderer_.Mode()), 0, kScreenColumns - 1);
  row_ = std::clamp(y / kCellLines, 0, kScreenRows - 1);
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
            events.emplace_back(HostMouse{HostMouseAction::kRelease, 0, column_, row_});
          }
          break;
        default:
          must_present_ = true;  // exposed, resized, restored: draw the picture again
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
      const uint8_t flags = ShiftFlagsFor(static_cast<uint16_t>(SDL_GetModState()));
      for (const KeyWord& key : translator_->Text(event.text.text)) {
        events.emplace_back(HostKey{key, flags});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      MoveDevice(event.motion.x, event.motion.y);
      events.emplace_back(HostMouse{HostMouseAction::kMotion, buttons_, column_, row_});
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
      events.emplace_back(HostMouse{down ? HostMouseAction::kPress : HostMouseAction::kRelease,
                                    buttons_, column_, row_});
      break;
    }
    default:
      break;
  }
}

void WindowHost::Close() {
  closed_ = true;
  buttons_ = 0;
  // Gone at once for the player, though the program still saves its scores.
  if (window_ != nullptr) SDL_HideWindow(window_);
  if (audio_) audio_->Close();
}

void WindowHost::TakeQueued(std::vector<HostEvent>& events) {
  // Only the events the window system already handed over: no new round trip to it.
  SDL_Event event;
  while (!closed_ && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    HandleEvent(event, events);
  }
}

void WindowHost::WaitForInput(int64_t until_ns, WaitPurpose /*purpose*/,
                              std::vector<HostEvent>& events) {
  if (closed_) return;
  TakeQueued(events);
  const int64_t now_ns = Now_ns();
  if (events.empty() && !closed_) {
    if (now_ns >= until_ns) {
      if (now_ns - last_asked_ns_ >= kLookInterval_ns) {
        SDL_PumpEvents();
        last_asked_ns_ = now_ns;
        TakeQueued(events);
      }
    } else {
      // SDL sleeps in whole milliseconds: round up, so a wake-up is never early by more than
      // the PC's loop can absorb. The wait asks the window system for events itself.
      const int64_t sleep_ms =
          std::min((until_ns - now_ns + 999'999) / 1'000'000, kLongestSleep_ms);
      SDL_Event event;
      const int woke = SDL_WaitEventTimeout(&event, static_cast<int>(sleep_ms));
      last_asked_ns_ = Now_ns();
      if (woke != 0) {
        HandleEvent(event, events);
        TakeQueued(events);
      }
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
  return Now_ns() + std::max<int64_t>(0, audio_->Off() - SpeakerAudio::Now_ns());
}

void WindowHost::Beep() {
  // The console's beep: a short tone of the speaker, as the BIOS sounded it.
  if (!audio_ || closed_) return;
  for (int step = 0; step < kBellSteps; ++step) audio_->Tone(kBellHz);
  audio_->Off();
}

}  // namespace molvek
