// The old PC, written once: the BIOS keyboard buffer and its 15 keys, break checking, the
// resident mouse driver (range, show counter, text pointer masks, presses latched while the
// program polls it), the timer tick on absolute deadlines, the speaker's pacing, the cursor and
// the character generator's font. It runs on a Host, which only tells the time, waits for
// input, shows frames and plays sound; so the terminal, the window, the web page and the
// tests all get the same PC.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "pc/closing_keys.h"
#include "pc/host.h"
#include "pc/mouse_driver.h"
#include "pc/pc_input.h"

namespace molvek {

// The BIOS keyboard buffer holds 15 keys; a key typed into a full buffer is refused with a
// beep.
inline constexpr size_t kKeyBufferSize = 15;

// A bell this soon after the last one rung is dropped: a paste into a screen that ignores
// keys, or a full key buffer, gives one short chime instead of a long string of them.
inline constexpr int64_t kBellGap_ns = 100'000'000;

// A wait with nothing to wait for (no tick hook that will act, the game held) still ends
// after this long; the PC then simply waits again.
inline constexpr int64_t kLongestWait_ns = 3'600'000'000'000;

// The BIOS's beep, sounded on the speaker of a host without a bell of its own.
inline constexpr uint16_t kBiosBeep_hz = 896;
inline constexpr int64_t kBiosBeep_ns = 250'000'000;

// Where the PC finds the program's own file, and the folder plain file names are relative to.
struct PcFolders {
  std::filesystem::path program_path;
  std::filesystem::path current_directory = ".";
};

// The hardware the PC has, as its BIOS and driver report it, and its folders.
struct PcSetup {
  uint16_t equipment_word = 0x0020;  // initial video mode 80 x 25 colour
  uint8_t video_mode = 3;
  EgaInformation ega{0, 3};
  uint8_t refresh_control = 0x12;  // a VGA answers 12h
  uint16_t mouse_status = 0xFFFF;  // what driver function 0 returns; 0: no driver
  HostBell bell = HostBell::kOwn;
  bool sound = true;  // the speaker is heard
  // The ROM fonts: 8 x 16 (what a VGA answers for every selector) and, when given, the 8 x 14
  // font answered for selector 02h (256 x 14 bytes).
  FontImage rom_font_8x16{};
  std::vector<uint8_t> rom_font_8x14;
  PcFolders folders;
};

// The program file and the working folder of this process.
PcFolders ProcessFolders();

// The old PC's answers for a host such as `description` tells.
PcSetup SetupFor(const HostDescription& description, PcFolders folders);

// Every service of the old PC is final: it is written here once. The headless test machine
// is this PC with a scripted host beside it, and changes none of them.
class PcMachine : public Machine {
 public:
  // The PC a host makes, by what it says it is.
  PcMachine(Host& host, PcFolders folders);
  // A PC with the answers given as they are (test machines of every kind of PC).
  PcMachine(Host& host, PcSetup setup);

  // Shows the screen as it is now (the waits do this on their own), when anything in it
  // changed since it was last shown.
  void Refresh();
  // The screen as it is now, with or without the mouse pointer; it refers to the machine's
  // own state and is valid while that stays unchanged.
  PcFrame CurrentFrame(bool with_pointer) const;
  // Once the program has ended: keeps its last screen up, as it is, until the player presses
  // a key or a button or closes the display, so a display that goes with the program is not
  // gone before its last screen was read. A button held down since before does not count;
  // the pointer stays where it is.
  void KeepLastScreen();

  // --- What front ends and tests read back.
  int64_t TicksRun() const { return ticks_run_; }
  // The PC's own clock: the host's, less the time the game was held or the process stopped.
  int64_t PcNow_ns() const;
  uint16_t CursorShape() const { return cursor_shape_; }
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  bool ExtendedBreak() const { return input_.break_checking; }
  const MouseDriverState& Driver() const { return driver_; }
  // The font image last loaded, as the program handed it over (256 x bytes per character).
  const std::vector<uint8_t>& LoadedFont() const { return loaded_font_; }
  uint8_t LoadedBytesPerChar() const { return loaded_bytes_per_char_; }

  // --- Machine.
  uint16_t EquipmentWord() const final { return setup_.equipment_word; }
  uint8_t VideoMode() const final { return setup_.video_mode; }
  void FlushKeyBuffer() final;
  void SetCursorShape(uint16_t cx) final { cursor_shape_ = cx; }
  void SetCursorPosition(int column, int row) final {
    cursor_column_ = column;
    cursor_row_ = row;
  }
  EgaInformation GetEgaInformation() final { return setup_.ega; }
  uint8_t VideoRefreshControl() final { return setup_.refresh_control; }
  RomFont GetFontInformation(uint8_t selector) final;
  void LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first, uint8_t block,
                    uint8_t bytes_per_char) final;
  KeyWord ReadKey() final;
  bool KeyAvailable() final;
  bool KeyAvailableNow() final;
  uint8_t ShiftFlags() final { return shift_flags_; }
  uint16_t MouseResetDriver() final;
  void MouseShowPointer() final { driver_.Show(); }
  void MouseHidePointer() final { driver_.Hide(); }
  MouseStatus MouseQuery() final;
  void MouseSetPosition(uint16_t x, uint16_t y) final { driver_.SetPosition(x, y); }
  void MouseSetHorizontalRange(uint16_t min_x, uint16_t max_x) final {
    driver_.SetHorizontalRange(min_x, max_x);
  }
  void MouseSetVerticalRange(uint16_t min_y, uint16_t max_y) final {
    driver_.SetVerticalRange(min_y, max_y);
  }
  void MouseSetTextPointer(uint16_t selector, uint16_t screen_mask, uint16_t cursor_mask) final;
  void SpeakerTone(uint16_t hz) final;
  void SpeakerOff() final;
  void Bell() final { RingBell(); }
  void Delay(uint32_t ms) final;
  bool WaitOutside(uint32_t ms) final;
  void SetExtendedBreak(bool on) final;
  std::filesystem::path ProgramPath() const final { return setup_.folders.program_path; }
  std::filesystem::path CurrentDirectory() const final { return setup_.folders.current_directory; }
  bool DisplayClosed() const final { return host_.Closed(); }

 private:
  // What a frame showed, to tell whether anything changed since.
  struct Shown {
    uint64_t video_views = 0;
    uint64_t font_loads = 0;
    std::optional<PointerOverlay> pointer;
    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_visible = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  // When the tick hook next acts, on the PC's clock; INT64_MAX when no tick will act.
  int64_t NextActingTick_ns() const;
  // Takes the input that is there and runs the ticks that are due; when there is no input,
  // sleeps first, at most until `until_ns` (PC clock) or the next tick at which the hook
  // acts. Returns true when input arrived. A break noticed on the way ends the program here.
  bool Pump(int64_t until_ns, WaitPurpose purpose);
  // Follows the host into and out of holding the game.
  void FollowHolding();
  void Handle(const HostEvent& event);
  void HandleMouse(const HostMouse& mouse);
  // Passes an event through the input rules.
  PcInputStep Apply(PcInputEvent event);
  void RunDueTicks();
  // The program begins to read the mouse (it polls), or does something else (see
  // PcInputKind::kBeginReading and kEndReading).
  void BeginMouseReading() { Apply({PcInputKind::kBeginReading}); }
  void EndMouseReading() { Apply({PcInputKind::kEndReading}); }
  // Runs ticks, takes input and shows the screen until the PC's clock reaches `target_ns`.
  void WaitUntil(int64_t target_ns);
  // The bell, but never twice within kBellGap_ns.
  void RingBell();
  // The BIOS's beep on the host's speaker.
  void SoundBeep();

  Host& host_;
  PcSetup setup_;
  std::vector<HostEvent> events_;

  int64_t start_ns_ = 0;  // PC clock at the start of the first tick
  int64_t ticks_run_ = 0;
  bool in_tick_ = false;

  // Holding the game (input_.holding): the host's time (stops left out) that the PC's clock
  // lags behind it by, and while a hold lasts, the PC's time at which it began.
  int64_t held_ns_ = 0;
  int64_t hold_began_ns_ = 0;

  Shown shown_;
  bool shown_valid_ = false;
  uint64_t font_loads_ = 0;

  bool bell_rung_ = false;
  int64_t last_bell_ns_ = 0;  // host clock

  // The buttons, the game held, break checking and breaks.
  PcInputState input_;
  std::deque<HostKey> keys_;
  uint8_t shift_flags_ = 0;
  ClosingKeys closing_keys_;

  MouseDriverState driver_;

  uint16_t cursor_shape_ = 0x0607;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  FontImage font_{};
  std::bitset<kFontCharacters> loaded_codes_;
  std::vector<uint8_t> loaded_font_;
  uint8_t loaded_bytes_per_char_ = 0;

  bool sounding_ = false;  // tones were set since the last SpeakerOff
  int64_t sound_start_ns_ = 0;
  int64_t sound_steps_ = 0;
};

}  // namespace molvek
