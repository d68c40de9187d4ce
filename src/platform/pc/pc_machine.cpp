#include "platform/pc/pc_machine.h"

#include <algorithm>
#include <climits>
#include <system_error>

#include "platform/program_end.h"

namespace molvek {

namespace {

constexpr uint16_t kBlankCell = 0x0720;

bool IsCtrlC(const KeyWord& key) { return key == KeyWord{0x03, scan::kC}; }

}  // namespace

void SetProcessPaths(PcSetup& setup) {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  setup.program_path = error ? std::filesystem::path() : program;
  std::filesystem::path folder = std::filesystem::current_path(error);
  setup.current_directory = error ? std::filesystem::path(".") : folder;
}

PcMachine::PcMachine(Host& host, PcSetup setup) : host_(host), setup_(std::move(setup)) {
  Video().fill(kBlankCell);
  font_ = setup_.rom_font_8x16;
  start_ns_ = host_.Now_ns();
}

// --- The picture.

PcFrame PcMachine::CurrentFrame(bool with_pointer) const {
  PcFrame frame{Video(), std::nullopt, 1, 1, true, font_, loaded_codes_};
  if (with_pointer) {
    if (const std::optional<int> cell = driver_.PointerCell()) {
      frame.pointer = PointerOverlay{*cell, driver_.ScreenMask(), driver_.CursorMask()};
    }
  }
  frame.cursor_column = std::clamp(cursor_column_, 1, kScreenColumns);
  frame.cursor_row = std::clamp(cursor_row_, 1, kScreenRows);
  frame.cursor_visible = (cursor_shape_ & 0x2000) == 0;
  return frame;
}

void PcMachine::Refresh() {
  if (!host_.Closed()) host_.Present(CurrentFrame(true));
}

// --- Time and input.

bool PcMachine::Pump(int64_t until_ns, WaitPurpose purpose) {
  if (host_.Closed()) return false;
  // Events are handled from a buffer of their own: a tick hook may wait again.
  std::vector<HostEvent> events;
  events.swap(events_);
  events.clear();
  host_.WaitForInput(std::min(until_ns, NextTick_ns()), purpose, events);
  const bool arrived = !events.empty();
  for (const HostEvent& event : events) Handle(event);
  events.clear();
  events_.swap(events);
  RunDueTicks();
  if (break_pending_) {
    break_pending_ = false;
    throw BreakEnd{};
  }
  return arrived;
}

void PcMachine::Handle(const HostEvent& event) {
  if (const auto* key = std::get_if<HostKey>(&event)) {
    // With break checking on, the system notices Ctrl-C at once and ends the program.
    if (extended_break_ && IsCtrlC(key->key)) {
      break_pending_ = true;
    } else if (keys_.size() >= kKeyBufferSize) {
      host_.Beep();
    } else {
      keys_.push_back(*key);
    }
  } else if (const auto* mouse = std::get_if<HostMouse>(&event)) {
    HandleMouse(*mouse);
  } else {
    break_pending_ = true;
  }
}

void PcMachine::HandleMouse(const HostMouse& mouse) {
  const int column = std::clamp(mouse.column, 0, kScreenColumns - 1);
  const int row = std::clamp(mouse.row, 0, kScreenRows - 1);
  // A button pressed while the device is outside the range the pointer is held in is no
  // click, as long as that button stays down.
  const auto pressed = static_cast<uint16_t>(mouse.buttons & ~buttons_held_);
  if (pressed != 0 && !driver_.CellInRange(column, row)) buttons_ignored_ |= pressed;
  buttons_held_ = mouse.buttons;
  buttons_ignored_ &= buttons_held_;
  // A press and its release can arrive together (a quick tap, a remote link); the program
  // polls the driver and must still see the button down once.
  buttons_latched_ |= static_cast<uint16_t>(pressed & ~buttons_ignored_);
  driver_.MoveToCell(column, row);
  driver_.SetButtons(static_cast<uint16_t>(buttons_held_ & ~buttons_ignored_));
}

void PcMachine::RunDueTicks() {
  // The hook never runs inside itself, whatever it calls.
  if (in_tick_) return;
  in_tick_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_tick_};
  // Every tick that is due runs, in order, however long the wait was.
  const int64_t now_ns = host_.Now_ns();
  while (now_ns >= NextTick_ns()) {
    ++ticks_run_;
    RunTick();
  }
}

void PcMachine::WaitUntil(int64_t target_ns) {
  for (;;) {
    Refresh();
    // Nobody sees the pacing of a closed display: what is left of the run goes at once.
    if (host_.Closed()) return;
    if (host_.Now_ns() >= target_ns) break;
    Pump(target_ns, WaitPurpose::kTime);
  }
  Pump(host_.Now_ns(), WaitPurpose::kTime);
  Refresh();
}

// --- Video BIOS.

RomFont PcMachine::GetFontInformation(uint8_t selector) {
  if (selector == 0x02 && !setup_.rom_font_8x14.empty()) return RomFont{setup_.rom_font_8x14, 14};
  return RomFont{std::vector<uint8_t>(setup_.rom_font_8x16.begin(), setup_.rom_font_8x16.end()),
                 kFontLines};
}

void PcMachine::LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first,
                             uint8_t block, uint8_t bytes_per_char) {
  loaded_bytes_per_char_ = bytes_per_char;
  loaded_font_.assign(size_t{kFontCharacters} * bytes_per_char, 0);
  const size_t bytes = std::min<size_t>(image.size(), size_t{count} * bytes_per_char);
  const size_t offset = size_t{first} * bytes_per_char;
  for (size_t i = 0; i < bytes && offset + i < loaded_font_.size(); ++i) {
    loaded_font_[offset + i] = image[i];
  }
  // Only block 0 is on screen. The character height of the mode is not changed, so lines
  // beyond the loaded ones are blank.
  if (block != 0 || bytes_per_char == 0) return;
  for (size_t i = 0; i < count && first + i < kFontCharacters; ++i) {
    if ((i + 1) * bytes_per_char > image.size()) break;
    for (size_t line = 0; line < kFontLines; ++line) {
      font_[(first + i) * kFontLines + line] =
          line < bytes_per_char ? image[i * bytes_per_char + line] : 0;
    }
    loaded_codes_.set(first + i);
  }
}

// --- Keyboard.

void PcMachine::FlushKeyBuffer() {
  // Keys typed before the flush are flushed with the rest.
  Pump(host_.Now_ns(), WaitPurpose::kInput);
  keys_.clear();
}

KeyWord PcMachine::ReadKey() {
  for (;;) {
    if (host_.Closed()) return closing_keys_.Next();
    Refresh();
    if (!keys_.empty()) break;
    Pump(INT64_MAX, WaitPurpose::kInput);
  }
  const HostKey key = keys_.front();
  keys_.pop_front();
  shift_flags_ = key.shift_flags;
  return key.key;
}

bool PcMachine::KeyAvailable() {
  if (host_.Closed()) return true;
  Refresh();
  const bool arrived = Pump(host_.Now_ns(), WaitPurpose::kInput);
  if (host_.Closed() || !keys_.empty()) return true;
  if (arrived) return false;
  // Nothing there: sleep until input or the next tick, so a polling loop costs nothing.
  Pump(INT64_MAX, WaitPurpose::kInput);
  Refresh();
  return host_.Closed() || !keys_.empty();
}

// --- Mouse driver.

uint16_t PcMachine::MouseResetDriver() {
  if (setup_.mouse_status == 0) return 0;
  driver_.Reset();
  driver_.SetButtons(static_cast<uint16_t>(buttons_held_ & ~buttons_ignored_));
  buttons_latched_ = 0;
  return setup_.mouse_status;
}

MouseStatus PcMachine::MouseQuery() {
  Refresh();
  Pump(host_.Now_ns(), WaitPurpose::kInput);
  MouseStatus status = driver_.Status();
  if (host_.Closed()) {
    status.buttons = 0;
    return status;
  }
  status.buttons |= buttons_latched_;
  buttons_latched_ = 0;
  return status;
}

void PcMachine::MouseSetTextPointer(uint16_t selector, uint16_t screen_mask, uint16_t cursor_mask) {
  // Only the software text pointer is drawn; the hardware one would be the text cursor.
  if (selector == 0) driver_.SetTextPointer(screen_mask, cursor_mask);
}

// --- Speaker, bell and waits.

void PcMachine::SpeakerTone(uint16_t hz) {
  if (!sounding_) {
    // The picture is current before a sound begins: a marker shows as its sweep starts.
    Refresh();
    sounding_ = true;
    sound_start_ns_ = host_.Now_ns();
    sound_steps_ = 0;
  }
  host_.SpeakerStep(hz, sound_start_ns_ + sound_steps_ * kSpeakerStep_ns);
  ++sound_steps_;
  RunDueTicks();
}

void PcMachine::SpeakerOff() {
  if (!sounding_) return;
  sounding_ = false;
  const int64_t heard_ns = host_.SpeakerFlush();
  WaitUntil(std::max(heard_ns, sound_start_ns_ + sound_steps_ * kSpeakerStep_ns));
}

void PcMachine::Bell() {
  if (!host_.Closed()) host_.Beep();
}

void PcMachine::Delay(uint32_t ms) { WaitUntil(host_.Now_ns() + int64_t{ms} * 1'000'000); }

}  // namespace molvek
