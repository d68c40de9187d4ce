#include "platform/terminal/terminal_machine.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/program_end.h"

namespace molvek {
namespace {

// The BIOS keyboard buffer holds 15 keys; further keys are refused with a beep.
constexpr size_t kKeyBufferSize = 15;
constexpr uint16_t kColourEquipment = 0x0020;      // initial video mode 80 x 25 colour
constexpr uint16_t kMonochromeEquipment = 0x0030;  // initial video mode 80 x 25 monochrome
constexpr uint16_t kBlankCell = 0x0720;

bool IsCtrlC(const KeyInput& key) { return key.key == KeyWord{0x03, scan::kC}; }

}  // namespace

std::unique_ptr<TerminalMachine> TerminalMachine::Open(std::string& error) {
  std::unique_ptr<TerminalMachine> machine(new TerminalMachine);
  machine->screen_ = TerminalScreen::Open(error);
  if (!machine->screen_) return nullptr;
  machine->Video().fill(kBlankCell);
  machine->start_ns_ = machine->Now_ns();
  return machine;
}

TerminalMachine::~TerminalMachine() { Shutdown(); }

void TerminalMachine::Shutdown() {
  if (!screen_) return;
  speaker_.Close();
  // The last screen as the program left it; the pointer is the driver's and goes with it.
  const Frame last = CurrentFrame(false);
  screen_->Close(&last);
}

// The speaker's clock, so that the moment a sound ends is a moment of ours.
int64_t TerminalMachine::Now_ns() const { return SpeakerAudio::Now_ns(); }

// --- The picture.

Frame TerminalMachine::CurrentFrame(bool with_pointer) const {
  Frame frame;
  frame.cells = Video();
  if (with_pointer) {
    if (const std::optional<int> cell = driver_.PointerCell()) {
      auto& word = frame.cells[static_cast<size_t>(*cell)];
      word = driver_.ApplyPointer(word);
    }
  }
  frame.cursor_column = std::clamp(cursor_column_, 1, kScreenColumns);
  frame.cursor_row = std::clamp(cursor_row_, 1, kScreenRows);
  frame.cursor_visible = (cursor_shape_ & 0x2000) == 0;
  frame.glyphs = glyphs_;
  return frame;
}

void TerminalMachine::Present() { screen_->Present(CurrentFrame(true)); }

// --- Time, input and signals.

bool TerminalMachine::Pump(int64_t until_ns) {
  const int64_t now_ns = Now_ns();
  int64_t wake_ns = std::min(until_ns, start_ns_ + TickTime_ns(ticks_run_ + 1));
  if (const std::optional<int64_t> deadline_ms = decoder_.Deadline()) {
    wake_ns = std::min(wake_ns, *deadline_ms * 1'000'000);
  }
  const int64_t wait_ns = std::max<int64_t>(wake_ns - now_ns, 0);
  const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                         static_cast<long>(wait_ns % 1'000'000'000)};
  std::array<pollfd, 2> fds = {{{STDIN_FILENO, POLLIN, 0}, {signals_.ReadFd(), POLLIN, 0}}};
  const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);

  events_.clear();
  if (ready > 0 && fds[1].revents != 0) HandleSignals();
  if (ready > 0 && fds[0].revents != 0) ReadInput(Now_ns());
  decoder_.Expire(Now_ns() / 1'000'000, events_);
  const bool arrived = !events_.empty();
  for (const InputEvent& event : events_) Handle(event);
  RunDueTicks();
  if (break_pending_) {
    break_pending_ = false;
    throw BreakEnd{};
  }
  return arrived;
}

void TerminalMachine::ReadInput(int64_t now_ns) {
  std::array<uint8_t, 512> bytes;
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    // The terminal is gone: end as a hang-up would.
    Shutdown();
    SignalPipe::DieBy(SIGHUP);
  }
  decoder_.Feed(std::span(bytes.data(), static_cast<size_t>(count)), now_ns / 1'000'000, events_);
}

void TerminalMachine::Handle(const InputEvent& event) {
  if (const auto* key = std::get_if<KeyInput>(&event)) {
    // With break checking on, the system notices Ctrl-C at once and ends the program.
    if (extended_break_ && IsCtrlC(*key)) {
      break_pending_ = true;
      return;
    }
    if (keys_.size() >= kKeyBufferSize) {
      screen_->Bell();
      return;
    }
    keys_.push_back(*key);
    return;
  }
  const auto& mouse = std::get<MouseInput>(event);
  // A button pressed while the pointer is outside the range it is held in is no click, as
  // long as that button stays down.
  const auto pressed = static_cast<uint16_t>(mouse.buttons & ~buttons_held_);
  if (mouse.action == MouseAction::kPress && pressed != 0 &&
      !driver_.CellInRange(mouse.column, mouse.row)) {
    buttons_ignored_ |= pressed;
  }
  buttons_held_ = mouse.buttons;
  buttons_ignored_ &= buttons_held_;
  // A press and its release can arrive together (a quick tap, a remote link); the program
  // polls the driver and must still see the button down once.
  if (mouse.action == MouseAction::kPress) buttons_latched_ |= pressed & ~buttons_ignored_;
  driver_.MoveToCell(mouse.column, mouse.row);
  driver_.SetButtons(static_cast<uint16_t>(buttons_held_ & ~buttons_ignored_));
}

void TerminalMachine::HandleSignals() {
  for (int signal : signals_.Drain()) {
    switch (signal) {
      case SIGWINCH:
        screen_->Resize();
        break;
      case SIGINT:
        break_pending_ = true;
        break;
      case SIGTSTP:
        screen_->Suspend();
        kill(getpid(), SIGSTOP);
        screen_->Resume();
        break;
      case SIGCONT:
        screen_->Resume();
        break;
      default:  // SIGTERM, SIGHUP, SIGQUIT end the program with their own status
        Shutdown();
        SignalPipe::DieBy(signal);
    }
  }
}

void TerminalMachine::RunDueTicks() {
  // The hook never runs inside itself, whatever it calls.
  if (in_tick_) return;
  in_tick_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_tick_};
  while (Now_ns() >= start_ns_ + TickTime_ns(ticks_run_ + 1)) {
    ++ticks_run_;
    RunTick();
  }
}

void TerminalMachine::WaitUntil(int64_t target_ns) {
  for (;;) {
    Present();
    if (Now_ns() >= target_ns) break;
    Pump(target_ns);
  }
  Pump(Now_ns());
  Present();
}

// --- BIOS data and video BIOS.

uint16_t TerminalMachine::EquipmentWord() const {
  return screen_->Depth() == ColorDepth::kNone ? kMonochromeEquipment : kColourEquipment;
}

uint8_t TerminalMachine::VideoMode() const { return screen_->Depth() == ColorDepth::kNone ? 7 : 3; }

EgaInformation TerminalMachine::GetEgaInformation() {
  return {static_cast<uint8_t>(screen_->Depth() == ColorDepth::kNone ? 1 : 0), 3};
}

RomFont TerminalMachine::GetFontInformation(uint8_t selector) {
  // The terminal's own font stands in for the ROM font; its shapes are never needed.
  RomFont font;
  font.bytes_per_char = selector == 0x02 ? 14 : 16;
  font.bitmap.assign(size_t{256} * font.bytes_per_char, 0);
  return font;
}

void TerminalMachine::LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first,
                                   uint8_t block, uint8_t bytes_per_char) {
  // Codes 131-148 now show the program's pictures, drawn by their look-alikes.
  const bool covers = first <= kFirstLoadedGlyph && first + count > kLastLoadedGlyph;
  if (block == 0 && covers && image.size() >= size_t{count} * bytes_per_char) {
    glyphs_ = GlyphSet::kLoaded;
  }
}

// --- Keyboard.

void TerminalMachine::FlushKeyBuffer() {
  Pump(Now_ns());
  keys_.clear();
}

KeyWord TerminalMachine::ReadKey() {
  for (;;) {
    Present();
    if (!keys_.empty()) break;
    Pump(INT64_MAX);
  }
  const KeyInput key = keys_.front();
  keys_.pop_front();
  shift_flags_ = key.shift_flags;
  return key.key;
}

bool TerminalMachine::KeyAvailable() {
  Present();
  const bool arrived = Pump(Now_ns());
  if (!keys_.empty()) return true;
  if (arrived) return false;
  // Nothing there: sleep until input, the next tick or an Esc deadline.
  Pump(INT64_MAX);
  Present();
  return !keys_.empty();
}

// --- Mouse driver.

// The driver is there even when the terminal reports no mouse: the pointer is then walked by
// the keys alone.
uint16_t TerminalMachine::MouseResetDriver() {
  driver_.Reset();
  driver_.SetButtons(static_cast<uint16_t>(buttons_held_ & ~buttons_ignored_));
  buttons_latched_ = 0;
  return 0xFFFF;
}

MouseStatus TerminalMachine::MouseQuery() {
  Present();
  Pump(Now_ns());
  MouseStatus status = driver_.Status();
  status.buttons |= buttons_latched_;
  buttons_latched_ = 0;
  return status;
}

void TerminalMachine::MouseSetTextPointer(uint16_t selector, uint16_t screen_mask,
                                          uint16_t cursor_mask) {
  if (selector == 0) driver_.SetTextPointer(screen_mask, cursor_mask);
}

// --- Speaker and waits.

void TerminalMachine::SpeakerTone(uint16_t hz) {
  if (!sounding_) {
    // The picture is current before a sound begins: a marker shows as its sweep starts.
    Present();
    sounding_ = true;
  }
  speaker_.Tone(hz);
  RunDueTicks();
}

void TerminalMachine::SpeakerOff() {
  if (!sounding_) return;
  sounding_ = false;
  WaitUntil(speaker_.Off());
}

void TerminalMachine::Delay(uint32_t ms) { WaitUntil(Now_ns() + int64_t{ms} * 1'000'000); }

// --- The operating system.

std::filesystem::path TerminalMachine::ProgramPath() const {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::filesystem::path TerminalMachine::CurrentDirectory() const {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : path;
}

}  // namespace molvek
