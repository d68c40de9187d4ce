#include "pc/pc_machine.h"

#include <algorithm>
#include <climits>
#include <system_error>

#include "machine/program_end.h"

namespace molvek {

namespace {

constexpr uint16_t kBlankCell = 0x0720;
constexpr uint16_t kColourEquipment = 0x0020;      // initial video mode 80 x 25 colour
constexpr uint16_t kMonochromeEquipment = 0x0030;  // initial video mode 80 x 25 monochrome
constexpr size_t kFont8x14Bytes = size_t{kFontCharacters} * 14;
// The last tick whose time TickTime_ns tells within int64_t with room to spare (over two
// centuries of ticks): a tick beyond it is as good as never.
constexpr int64_t kLastTick = kTickPeriodDenominator * 100'000;

bool IsCtrlC(const KeyWord& key) { return key == KeyWord{0x03, scan::kC}; }

}  // namespace

PcFolders ProcessFolders() {
  PcFolders folders;
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  folders.program_path = error ? std::filesystem::path() : program;
  std::filesystem::path folder = std::filesystem::current_path(error);
  folders.current_directory = error ? std::filesystem::path(".") : folder;
  return folders;
}

PcSetup SetupFor(const HostDescription& description, PcFolders folders) {
  PcSetup setup;
  const bool colour = description.display == HostDisplay::kColour;
  setup.equipment_word = colour ? kColourEquipment : kMonochromeEquipment;
  setup.video_mode = colour ? 3 : 7;
  setup.ega = {static_cast<uint8_t>(colour ? 0 : 1), 3};
  setup.refresh_control = 0x12;  // a VGA
  // A host with a mouse always has the driver, even when the device never moves (a terminal
  // that sends no mouse reports is played by keys).
  setup.mouse_status = description.mouse ? 0xFFFF : 0;
  setup.bell = description.bell;
  setup.sound = description.sound;
  if (description.font) {
    setup.rom_font_8x16 = *description.font;
  } else {
    // The host's own font stands in for the ROM fonts; their shapes are never needed.
    setup.rom_font_8x14.assign(kFont8x14Bytes, 0);
  }
  setup.folders = std::move(folders);
  return setup;
}

PcMachine::PcMachine(Host& host, PcFolders folders)
    : PcMachine(host, SetupFor(host.Description(), std::move(folders))) {}

PcMachine::PcMachine(Host& host, PcSetup setup) : host_(host), setup_(std::move(setup)) {
  Video().fill(kBlankCell);
  font_ = setup_.rom_font_8x16;
  start_ns_ = PcNow_ns();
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
  if (host_.Closed()) return;
  const PcFrame frame = CurrentFrame(true);
  Shown now{VideoViews(),        font_loads_,      frame.pointer,
            frame.cursor_column, frame.cursor_row, frame.cursor_visible};
  // Nothing changed: no frame to compare or send.
  if (shown_valid_ && now == shown_) return;
  host_.Present(frame);
  shown_ = now;
  shown_valid_ = true;
  FollowHolding();  // a frame may find the display unable to show it
}

void PcMachine::KeepLastScreen() {
  Refresh();
  uint16_t held = input_.held;
  std::vector<HostEvent> events;
  while (!host_.Closed()) {
    events.clear();
    host_.WaitForInput(SaturatingAdd(host_.Now_ns(), kLongestWait_ns), WaitPurpose::kInput, events);
    for (const HostEvent& event : events) {
      const auto* mouse = std::get_if<HostMouse>(&event);
      // A key or a break, or a button pressed now.
      if (mouse == nullptr || (mouse->buttons & ~held) != 0) return;
      held = mouse->buttons;
    }
  }
}

// --- Time and input.

int64_t PcMachine::PcNow_ns() const {
  if (input_.holding) return hold_began_ns_;
  return host_.Now_ns() - host_.Stopped_ns() - held_ns_;
}

void PcMachine::FollowHolding() {
  const bool holding = host_.Holding() && !host_.Closed();
  if (holding == input_.holding) return;
  if (holding) {
    hold_began_ns_ = PcNow_ns();
  } else {
    // The PC's clock goes on from where it stood.
    held_ns_ = host_.Now_ns() - host_.Stopped_ns() - hold_began_ns_;
  }
  Apply({holding ? PcInputKind::kHoldBegins : PcInputKind::kHoldEnds});
}

int64_t PcMachine::NextActingTick_ns() const {
  const TickHook& hook = CurrentTickHook();
  if (!hook) return INT64_MAX;
  // The hook's answer has no bound of its own: the sums saturate.
  const int64_t tick = SaturatingAdd(ticks_run_, hook.TicksToAction());
  if (tick > kLastTick) return INT64_MAX;
  return SaturatingAdd(start_ns_, TickTime_ns(tick));
}

bool PcMachine::Pump(int64_t until_ns, WaitPurpose purpose) {
  if (host_.Closed()) return false;
  FollowHolding();
  // The host's deadline, on its own clock: the PC's deadline or the next tick that acts,
  // and no deadline at all while the game is held (the PC's clock stands still).
  const int64_t host_now_ns = host_.Now_ns();
  int64_t wake_ns = SaturatingAdd(host_now_ns, kLongestWait_ns);
  if (!input_.holding) {
    const int64_t pc_now_ns = PcNow_ns();
    const int64_t pc_wake_ns = std::min(until_ns, NextActingTick_ns());
    if (pc_wake_ns < SaturatingAdd(pc_now_ns, kLongestWait_ns)) {
      wake_ns = SaturatingAdd(host_now_ns, std::max<int64_t>(0, pc_wake_ns - pc_now_ns));
    }
  }
  // Events are handled from a buffer of their own: a tick hook may wait again.
  std::vector<HostEvent> events;
  events.swap(events_);
  events.clear();
  host_.WaitForInput(wake_ns, purpose, events);
  FollowHolding();
  bool arrived = false;
  for (const HostEvent& event : events) {
    // While the game waits, only a break gets through; a button pressed meanwhile is no click.
    if (!input_.holding) arrived = true;
    Handle(event);
  }
  events.clear();
  events_.swap(events);
  RunDueTicks();
  if (Apply({PcInputKind::kSettle}).end_program) throw BreakEnd{};
  return arrived;
}

void PcMachine::Handle(const HostEvent& event) {
  if (const auto* key = std::get_if<HostKey>(&event)) {
    const PcInputKind kind = IsCtrlC(key->key) ? PcInputKind::kCtrlC : PcInputKind::kKey;
    if (!Apply({kind}).take_key) return;
    if (keys_.size() >= kKeyBufferSize) {
      RingBell();
    } else {
      keys_.push_back(*key);
    }
  } else if (const auto* mouse = std::get_if<HostMouse>(&event)) {
    HandleMouse(*mouse);
  } else {
    Apply({PcInputKind::kBreak});
  }
}

void PcMachine::HandleMouse(const HostMouse& mouse) {
  const bool in_range = driver_.CellInRange(mouse.column, mouse.row);
  if (Apply({PcInputKind::kMouse, mouse.buttons, in_range}).move_pointer) {
    driver_.MoveToCell(mouse.column, mouse.row);
  }
  driver_.SetButtons(input_.DriverButtons());
}

PcInputStep PcMachine::Apply(PcInputEvent event) {
  const PcInputStep step = NextPcInput(input_, event);
  input_ = step.next;
  return step;
}

void PcMachine::RunDueTicks() {
  // The hook never runs inside itself, whatever it calls.
  if (in_tick_) return;
  // Every tick that is due runs, in order, however long the wait was: a hook that slept
  // through the ticks on which it only counts sees each of them now.
  const int64_t due = TicksBy(PcNow_ns() - start_ns_);
  if (!CurrentTickHook()) {
    ticks_run_ = std::max(ticks_run_, due);  // nobody to call
    return;
  }
  in_tick_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_tick_};
  while (ticks_run_ < due) {
    ++ticks_run_;
    RunTick();
  }
}

void PcMachine::WaitUntil(int64_t target_ns) {
  EndMouseReading();
  for (;;) {
    Refresh();
    // Nobody sees the pacing of a closed display: what is left of the run goes at once.
    if (host_.Closed()) return;
    if (PcNow_ns() >= target_ns) break;
    Pump(target_ns, WaitPurpose::kTime);
  }
  Pump(PcNow_ns(), WaitPurpose::kTime);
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
  ++font_loads_;
}

// --- Keyboard.

void PcMachine::FlushKeyBuffer() {
  // Keys typed before the flush are flushed with the rest.
  Pump(PcNow_ns(), WaitPurpose::kInput);
  keys_.clear();
}

KeyWord PcMachine::ReadKey() {
  EndMouseReading();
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
  if (!input_.reading) {
    // What came while the program was busy elsewhere is taken in as such first.
    Pump(PcNow_ns(), WaitPurpose::kInput);
    BeginMouseReading();
  }
  // With no key there, sleep until input arrives or the tick hook acts, so a polling loop
  // costs nothing; the input that is there ends the wait at once.
  Pump(keys_.empty() ? INT64_MAX : PcNow_ns(), WaitPurpose::kInput);
  Refresh();
  return host_.Closed() || !keys_.empty();
}

bool PcMachine::KeyAvailableNow() {
  if (host_.Closed()) return true;
  EndMouseReading();
  Refresh();
  Pump(PcNow_ns(), WaitPurpose::kInput);
  return host_.Closed() || !keys_.empty();
}

// --- Mouse driver.

uint16_t PcMachine::MouseResetDriver() {
  if (setup_.mouse_status == 0) return 0;
  driver_.Reset();
  driver_.SetButtons(input_.DriverButtons());
  EndMouseReading();
  return setup_.mouse_status;
}

MouseStatus PcMachine::MouseQuery() {
  Refresh();
  Pump(PcNow_ns(), WaitPurpose::kInput);
  const uint16_t buttons = Apply({PcInputKind::kQuery}).answer;
  MouseStatus status = driver_.Status();
  status.buttons = host_.Closed() ? 0 : buttons;
  return status;
}

void PcMachine::MouseSetTextPointer(uint16_t selector, uint16_t screen_mask, uint16_t cursor_mask) {
  // Only the software text pointer is drawn; the hardware one would be the text cursor.
  if (selector == 0) driver_.SetTextPointer(screen_mask, cursor_mask);
}

// --- Speaker, bell and waits.

void PcMachine::SpeakerTone(uint16_t hz) {
  EndMouseReading();
  if (!sounding_) {
    // The picture is current before a sound begins: a marker shows as its sweep starts.
    Refresh();
    sounding_ = true;
    sound_start_ns_ = PcNow_ns();
    sound_steps_ = 0;
  }
  // The host counts on its own clock.
  const int64_t host_offset_ns = host_.Now_ns() - PcNow_ns();
  host_.SpeakerStep(hz, sound_start_ns_ + sound_steps_ * kSpeakerStep_ns + host_offset_ns);
  ++sound_steps_;
  RunDueTicks();
}

void PcMachine::SpeakerOff() {
  if (!sounding_) return;
  sounding_ = false;
  const int64_t heard_ns = host_.SpeakerFlush() - (host_.Now_ns() - PcNow_ns());
  WaitUntil(std::max(heard_ns, sound_start_ns_ + sound_steps_ * kSpeakerStep_ns));
}

void PcMachine::RingBell() {
  if (host_.Closed()) return;
  const int64_t now_ns = host_.Now_ns();
  if (bell_rung_ && now_ns - last_bell_ns_ < kBellGap_ns) return;
  bell_rung_ = true;
  last_bell_ns_ = now_ns;
  if (setup_.bell == HostBell::kOwn) {
    host_.Beep();
  } else if (setup_.sound) {
    SoundBeep();
  }
}

void PcMachine::SoundBeep() {
  // Handed to the speaker whole, without waiting for it: the program goes on meanwhile.
  const int64_t now_ns = host_.Now_ns();
  for (int64_t step = 0; step < kBiosBeep_ns / kSpeakerStep_ns; ++step) {
    host_.SpeakerStep(kBiosBeep_hz, now_ns + step * kSpeakerStep_ns);
  }
  host_.SpeakerFlush();
}

void PcMachine::SetExtendedBreak(bool on) {
  Apply({on ? PcInputKind::kBreakCheckingOn : PcInputKind::kBreakCheckingOff});
}

void PcMachine::Delay(uint32_t ms) { WaitUntil(PcNow_ns() + int64_t{ms} * 1'000'000); }

bool PcMachine::WaitOutside(uint32_t ms) {
  const int end_requests = host_.EndRequests();
  const int64_t target_ns = PcNow_ns() + int64_t{ms} * 1'000'000;
  // While the display is there, as a delay: the clock ticks, the screen and input go on.
  if (!host_.Closed()) WaitUntil(target_ns);
  if (host_.EndRequests() != end_requests) return false;
  if (!host_.Closed()) return true;
  // Closed meanwhile or before: what is left of the time passes on the host's clock, with
  // only the signals taken.
  FollowHolding();
  const int64_t until_ns = host_.Now_ns() + std::max<int64_t>(0, target_ns - PcNow_ns());
  std::vector<HostEvent> events;
  while (host_.EndRequests() == end_requests && host_.Now_ns() < until_ns) {
    events.clear();
    host_.WaitForInput(until_ns, WaitPurpose::kOutside, events);
    for (const HostEvent& event : events) {
      if (std::holds_alternative<HostBreak>(event)) Apply({PcInputKind::kBreak});
    }
    if (Apply({PcInputKind::kSettle}).end_program) throw BreakEnd{};
  }
  return host_.EndRequests() == end_requests;
}

}  // namespace molvek
