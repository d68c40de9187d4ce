#include "platform/window/window_machine.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio/speaker_audio.h"
#include "platform/program_end.h"
#include "platform/window/window_icon.h"
#include "platform/window/x11_errors.h"

namespace molvek {

namespace {

// The old keyboard buffer held 15 keys; more were refused.
constexpr size_t kKeyBufferSize = 15;
// Room kept for the window's decorations when the scale is chosen.
constexpr int kDecorationAllowance = 64;
// The console's beep: the BIOS's 896 Hz, for a quarter of a second.
constexpr uint16_t kBellHz = 896;
constexpr int kBellSteps = static_cast<int>(250'000'000 / SpeakerAudio::kStep_ns);

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

WindowMachine::WindowMachine(const FontImage& rom_font, WindowOptions options)
    : rom_font_(rom_font), font_(rom_font), options_(options), renderer_(options.dot_mode) {
  Video().fill(0x0720);
  start_ns_ = Now_ns();
}

std::unique_ptr<WindowMachine> WindowMachine::Open(const FontImage& rom_font, WindowOptions options,
                                                   std::string& error) {
  std::unique_ptr<WindowMachine> machine(new WindowMachine(rom_font, options));
  if (!machine->Create(error)) return nullptr;
  return machine;
}

bool WindowMachine::Create(std::string& error) {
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

  const Image icon = WindowIconImage();
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<Pixel*>(icon.pixels.data()), icon.width, icon.height, 32,
          icon.width * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
  // The driver draws its own pointer in the text; the system's arrow would hide it.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  if (options_.sound) audio_ = std::make_unique<SpeakerAudio>();
  Refresh();
  return true;
}

WindowMachine::~WindowMachine() {
  audio_.reset();
  SDL_StopTextInput();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (sdl_renderer_ != nullptr) SDL_DestroyRenderer(sdl_renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

int64_t WindowMachine::Now_ns() {
  // The same steady clock as the sound's deadlines.
  return SpeakerAudio::Now_ns();
}

uint32_t WindowMachine::WindowId() const { return SDL_GetWindowID(window_); }

void WindowMachine::RunDueTicks() {
  const int64_t now_ns = Now_ns();
  while (NextTick_ns() <= now_ns) {
    ++ticks_run_;
    RunTick();
  }
}

void WindowMachine::Refresh() {
  if (closed_ || texture_ == nullptr) return;
  std::optional<PointerOverlay> pointer;
  if (const std::optional<int> cell = driver_.PointerCell()) {
    pointer = PointerOverlay{*cell, driver_.ScreenMask(), driver_.CursorMask()};
  }
  const PixelRect changed = renderer_.Render(Video(), font_, pointer);
  if (changed.Empty() && !must_present_) return;
  if (!changed.Empty()) {
    const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
    const Pixel* first = renderer_.Pixels().data() +
                         static_cast<ptrdiff_t>(changed.y) * renderer_.Width() + changed.x;
    SDL_UpdateTexture(texture_, &rect, first, renderer_.Width() * static_cast<int>(sizeof(Pixel)));
  }
  SDL_SetRenderDrawColor(sdl_renderer_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_renderer_);
  SDL_RenderCopy(sdl_renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(sdl_renderer_);
  must_present_ = false;
}

void WindowMachine::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void WindowMachine::MoveDevice(int x, int y) {
  const int column = std::clamp(x / CellWidth(renderer_.Mode()), 0, kScreenColumns - 1);
  const int row = std::clamp(y / kCellLines, 0, kScreenRows - 1);
  const MouseStatus before = driver_.Status();
  driver_.MoveToCell(column, row);
  if (!(driver_.Status() == before)) input_arrived_ = true;
}

void WindowMachine::HandleEvent(const SDL_Event& event) {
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
          buttons_ = 0;
          unseen_presses_ = 0;
          driver_.SetButtons(0);
          input_arrived_ = true;
          break;
        default:
          must_present_ = true;  // exposed, resized, restored: draw the picture again
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SdlKeyTranslator::Result result = translator_.KeyDown(
          event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
      if (result.outcome == SdlKeyTranslator::Outcome::kBreak) throw BreakEnd{};
      if (result.outcome == SdlKeyTranslator::Outcome::kKey && keys_.size() < kKeyBufferSize) {
        keys_.push_back(result.key);
        input_arrived_ = true;
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const KeyWord& key : translator_.Text(event.text.text)) {
        if (keys_.size() < kKeyBufferSize) keys_.push_back(key);
        input_arrived_ = true;
      }
      break;
    case SDL_MOUSEMOTION:
      MoveDevice(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = 0;
      if (event.button.button == SDL_BUTTON_LEFT) bit = kLeftButton;
      if (event.button.button == SDL_BUTTON_RIGHT) bit = kRightButton;
      if (event.button.button == SDL_BUTTON_MIDDLE) bit = kMiddleButton;
      MoveDevice(event.button.x, event.button.y);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        buttons_ |= bit;
        unseen_presses_ |= bit;
      } else {
        buttons_ &= static_cast<uint16_t>(~bit);
      }
      driver_.SetButtons(buttons_);
      input_arrived_ = true;
      break;
    }
    default:
      break;
  }
}

void WindowMachine::Close() {
  closed_ = true;
  buttons_ = 0;
  unseen_presses_ = 0;
  driver_.SetButtons(0);
  keys_.clear();
  input_arrived_ = true;
  // Gone at once for the player, though the program still saves its scores.
  if (window_ != nullptr) SDL_HideWindow(window_);
  if (audio_) audio_->Close();
}

void WindowMachine::Wait(int64_t deadline_ns, bool until_input) {
  for (;;) {
    PumpEvents();
    RunDueTicks();
    Refresh();
    if (until_input && (input_arrived_ || closed_)) return;
    const int64_t now_ns = Now_ns();
    if (now_ns >= deadline_ns) return;
    const int64_t wake_ns = std::min(deadline_ns, NextTick_ns());
    // SDL sleeps in whole milliseconds: round up, so a wake-up is never early by more than
    // the loop can absorb.
    const int64_t sleep_ms = std::max<int64_t>(0, (wake_ns - now_ns + 999'999) / 1'000'000);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(sleep_ms)) != 0) HandleEvent(event);
  }
}

bool WindowMachine::KeyAvailable() {
  PumpEvents();
  if (closed_) return true;
  if (!keys_.empty()) return true;
  input_arrived_ = false;
  Wait(NextTick_ns(), true);
  return closed_ || !keys_.empty();
}

KeyWord WindowMachine::ReadKey() {
  for (;;) {
    PumpEvents();
    if (closed_) return closing_keys_.Next();
    if (!keys_.empty()) break;
    input_arrived_ = false;
    Wait(NextTick_ns(), true);
  }
  const KeyWord key = keys_.front();
  keys_.pop_front();
  return key;
}

uint8_t WindowMachine::ShiftFlags() {
  if (closed_) return 0;
  return ShiftFlagsFor(static_cast<uint16_t>(SDL_GetModState()));
}

RomFont WindowMachine::GetFontInformation(uint8_t /*selector*/) {
  // A VGA answers every selector here with its 8 x 16 font, the only one it has.
  return RomFont{std::vector<uint8_t>(rom_font_.begin(), rom_font_.end()), kFontLines};
}

void WindowMachine::LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first,
                                 uint8_t block, uint8_t bytes_per_char) {
  // Only block 0 is on screen; the character height of the mode is not changed, so lines
  // beyond the loaded ones are blank.
  if (block != 0 || bytes_per_char == 0) return;
  for (size_t i = 0; i < count && first + i < kFontCharacters; ++i) {
    for (size_t line = 0; line < kFontLines; ++line) {
      const size_t from = i * bytes_per_char + line;
      const bool loaded = line < bytes_per_char && from < image.size();
      font_[(first + i) * kFontLines + line] = loaded ? image[from] : 0;
    }
  }
}

uint16_t WindowMachine::MouseResetDriver() {
  driver_.Reset();
  driver_.SetButtons(buttons_);
  return 0xFFFF;
}

MouseStatus WindowMachine::MouseQuery() {
  PumpEvents();
  RunDueTicks();
  // A press is reported at least once, even when its release came in the same batch of
  // events (a quick tap, a touchpad's click): the program polls, and would miss it.
  MouseStatus status = driver_.Status();
  status.buttons |= unseen_presses_;
  unseen_presses_ = 0;
  return status;
}

void WindowMachine::MouseSetTextPointer(uint16_t /*selector*/, uint16_t screen_mask,
                                        uint16_t cursor_mask) {
  driver_.SetTextPointer(screen_mask, cursor_mask);
}

void WindowMachine::SpeakerTone(uint16_t hz) {
  if (tone_steps_ == 0) {
    // The picture the sound belongs to (a marker just placed) is shown before it sounds.
    PumpEvents();
    RunDueTicks();
    Refresh();
  }
  ++tone_steps_;
  if (audio_) audio_->Tone(hz);
}

void WindowMachine::SpeakerOff() {
  const int64_t until_ns = audio_ ? audio_->Off() : Now_ns() + tone_steps_ * SpeakerAudio::kStep_ns;
  tone_steps_ = 0;
  Wait(until_ns, false);
}

void WindowMachine::Bell() {
  // The console's beep: a short tone of the speaker, as the BIOS sounded it.
  if (!audio_ || closed_) return;
  for (int step = 0; step < kBellSteps; ++step) audio_->Tone(kBellHz);
  audio_->Off();
}

void WindowMachine::Delay(uint32_t ms) { Wait(Now_ns() + int64_t{ms} * 1'000'000, false); }

std::filesystem::path WindowMachine::ProgramPath() const {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::filesystem::path WindowMachine::CurrentDirectory() const {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : path;
}

void WindowMachine::HoldScreen() {
  if (closed_) return;
  SDL_SetWindowTitle(window_, "molvek - press a key or click to close");
  keys_.clear();
  // A button still down from the last click does not count; a new press does.
  uint16_t held = buttons_;
  for (;;) {
    input_arrived_ = false;
    Wait(NextTick_ns(), true);
    if (closed_ || !keys_.empty() || (buttons_ & ~held) != 0) return;
    held &= buttons_;
  }
}

}  // namespace molvek
