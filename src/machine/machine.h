// The old PC's services, as the program above this seam knows them: text video memory,
// the BIOS data it reads, the video BIOS, the keyboard BIOS, the mouse driver, the timer
// tick, the speaker, waits, break checking, the program's own file and the file system.
//
// A machine calls the installed tick hook only from inside its own input, wait and speaker
// calls, never from a video memory write or a cursor move: the program is one thread and the
// clock can never break into the middle of a console write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "machine/file_system.h"
#include "machine/types/bios_types.h"
#include "machine/types/video_types.h"

namespace molvek {

// What the EGA information call (int 10h, AH 12h, BL 10h) returns.
struct EgaInformation {
  uint8_t bh = 0;     // 0 colour, 1 monochrome
  uint8_t bl = 0x10;  // memory size code; stays 10h without an EGA-class BIOS
};

// A ROM font as the font information call returns it.
struct RomFont {
  std::vector<uint8_t> bitmap;  // 256 characters x bytes_per_char
  uint16_t bytes_per_char = 16;
};

// The user timer tick hook (int 1Ch). An empty hook means the BIOS default (nothing).
//
// A hook may also say at which of the coming ticks it next acts: on the ticks before that
// one it only counts, changing nothing the program or the player can see. A machine with
// nothing else to do then sleeps until that tick and runs every tick that came due meanwhile,
// all of them and in order, when it wakes; the hook sees exactly the ticks it would have seen.
// A hook that says nothing may act on every tick.
class TickHook {
 public:
  TickHook() = default;
  TickHook(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): as an empty function
  // A hook that may act on every tick.
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TickHook> &&
                                                    std::is_invocable_v<F&>>>
  TickHook(F run) : run_(std::move(run)) {}  // NOLINT(google-explicit-constructor)
  // A hook whose `ticks_to_action` answers how many ticks from now it next acts: 1 for the
  // next tick, 2 for the one after it, and so on.
  TickHook(std::function<void()> run, std::function<int64_t()> ticks_to_action)
      : run_(std::move(run)), ticks_to_action_(std::move(ticks_to_action)) {}

  explicit operator bool() const { return static_cast<bool>(run_); }
  void operator()() const { run_(); }
  // How many ticks from now the hook next acts, at least 1.
  int64_t TicksToAction() const {
    return ticks_to_action_ ? std::max<int64_t>(1, ticks_to_action_()) : 1;
  }

 private:
  std::function<void()> run_;
  std::function<int64_t()> ticks_to_action_;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // --- Text video memory: 80 x 25 cell words, character low, attribute high. Writes go
  // through Video() each time (no reference is kept across other machine calls): the machine
  // counts the writable views it handed out to know when the screen may have changed.
  VideoMemory& Video() {
    ++video_views_;
    return video_;
  }
  const VideoMemory& Video() const { return video_; }
  // Changes each time a writable view of video memory is handed out.
  uint64_t VideoViews() const { return video_views_; }

  // --- BIOS data area.
  virtual uint16_t EquipmentWord() const = 0;  // 0040h:0010h
  virtual uint8_t VideoMode() const = 0;       // 0040h:0049h, also the mode in force at start
  virtual void FlushKeyBuffer() = 0;           // tail := head

  // --- Video BIOS.
  virtual void SetCursorShape(uint16_t cx) = 0;              // AH 01h
  virtual void SetCursorPosition(int column, int row) = 0;   // 1-based; no tick here
  virtual EgaInformation GetEgaInformation() = 0;            // AH 12h BL 10h
  virtual uint8_t VideoRefreshControl() = 0;                 // AH 12h BL 36h: AL back
  virtual RomFont GetFontInformation(uint8_t selector) = 0;  // AH 11h AL 30h
  // AH 11h AL 00h: load `count` characters from `first` into font block `block`.
  virtual void LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first,
                            uint8_t block, uint8_t bytes_per_char) = 0;

  // --- Keyboard BIOS (int 16h). ReadKey waits for a key; while it waits, ticks run.
  virtual KeyWord ReadKey() = 0;
  // True if a key is waiting. When nothing is pending the machine may sleep until input
  // arrives or the next tick is due, so a polling loop costs no processor time. The program
  // is taken to read the mouse from here to its next MouseQuery, as a loop that looks at the
  // keyboard and then the mouse does: a press made meanwhile counts even when released
  // before that query.
  virtual bool KeyAvailable() = 0;
  // True if a key is waiting, looked at without sleeping: for the look that a timed wait of
  // the program's own follows (the mouse's repeat delay), which must begin at once, as it did
  // when a polling loop looked. The program reads no mouse until its next MouseQuery.
  virtual bool KeyAvailableNow() = 0;
  virtual uint8_t ShiftFlags() = 0;

  // --- Mouse driver (int 33h), driver coordinates 8 per text cell. The query (fn 3) answers
  // the buttons held now, and a press made since the program began to read the mouse
  // (KeyAvailable), once, even when it was let go before the query. A press made and let go
  // while the program did something else (a delay, a sound, a wait for a key) is never seen.
  virtual uint16_t MouseResetDriver() = 0;                    // fn 0: status, 0 when no driver
  virtual void MouseShowPointer() = 0;                        // fn 1
  virtual void MouseHidePointer() = 0;                        // fn 2
  virtual MouseStatus MouseQuery() = 0;                       // fn 3
  virtual void MouseSetPosition(uint16_t x, uint16_t y) = 0;  // fn 4
  virtual void MouseSetHorizontalRange(uint16_t min_x, uint16_t max_x) = 0;  // fn 7
  virtual void MouseSetVerticalRange(uint16_t min_y, uint16_t max_y) = 0;    // fn 8
  virtual void MouseSetTextPointer(uint16_t selector, uint16_t screen_mask,
                                   uint16_t cursor_mask) = 0;  // fn 0Ah

  // --- Timer tick (int 1Ch at 1193182/65536 Hz): get and set the hook.
  TickHook GetTickHook() const { return tick_hook_; }
  void SetTickHook(TickHook hook) { tick_hook_ = std::move(hook); }

  // --- Speaker. Tones follow one another with a step time of the machine's choosing;
  // SpeakerOff returns once the tones set since the last SpeakerOff have sounded.
  virtual void SpeakerTone(uint16_t hz) = 0;
  virtual void SpeakerOff() = 0;
  // The console's bell (character 7).
  virtual void Bell() = 0;

  // --- Waits and the operating system.
  virtual void Delay(uint32_t ms) = 0;
  // Lets `ms` milliseconds pass while the program waits for something outside it (another
  // run of the game giving back its lock on a file): ticks, input and breaks are taken as in
  // Delay, and the time passes even once the display is closed, for a save that the closing
  // asked for. Returns false as soon as a signal asks the program to end (SIGTERM, SIGHUP)
  // during the wait: nobody waits for what it waits for any more.
  virtual bool WaitOutside(uint32_t ms) = 0;
  virtual void SetExtendedBreak(bool on) = 0;
  virtual std::filesystem::path ProgramPath() const = 0;
  // The folder that plain file names such as "molvek.log" are relative to.
  virtual std::filesystem::path CurrentDirectory() const = 0;
  // The file system: every call the program makes on files goes through it. The system's
  // own, unless another was put in its place (a test's, that fails where it wants).
  FileSystem& Files() const { return *files_; }
  void UseFiles(FileSystem& files) { files_ = &files; }

  // True once the player has closed the display (a window): nothing drawn is seen any more,
  // and the keyboard answers so that every wait ends (Esc and N in turn). The run then ends
  // as after a No at the intro, or after Esc in the games, without the closing screens.
  virtual bool DisplayClosed() const { return false; }

 protected:
  // Runs the installed hook once; machines call it for every tick that is due.
  void RunTick() {
    if (tick_hook_) tick_hook_();
  }
  const TickHook& CurrentTickHook() const { return tick_hook_; }

 private:
  VideoMemory video_{};
  uint64_t video_views_ = 0;
  TickHook tick_hook_;
  FileSystem* files_ = &SystemFiles();
};

// The timer tick period: 65536 / 1193182 seconds, in nanoseconds.
inline constexpr int64_t kTickPeriodNumerator_ns = 65536LL * 1000000000LL;
inline constexpr int64_t kTickPeriodDenominator = 1193182;
// Nanoseconds from the first tick to tick number n (absolute, so there is no drift), exact
// for any run shorter than 290 years: the product n x 65536 x 10^9 would leave 64 bits
// after two hours and nine minutes, so whole periods of 1193182 ticks (65536 s each) are
// counted apart from the ticks left over, and those in two steps that stay small.
constexpr int64_t TickTime_ns(int64_t n) {
  constexpr int64_t kNanosecondsPerSecond = 1000000000LL;
  const int64_t whole = n / kTickPeriodDenominator;          // 65536 s each
  const int64_t units = n % kTickPeriodDenominator * 65536;  // below 7.9 x 10^10
  return whole * kTickPeriodNumerator_ns + units / kTickPeriodDenominator * kNanosecondsPerSecond +
         units % kTickPeriodDenominator * kNanosecondsPerSecond / kTickPeriodDenominator;
}
// The number of ticks whose time has come `elapsed_ns` after the first tick's start.
constexpr int64_t TicksBy(int64_t elapsed_ns) {
  if (elapsed_ns < 0) return 0;
  // The quotient by the tick period, near enough, then corrected by whole ticks.
  int64_t n = elapsed_ns / 1'000'000'000 * kTickPeriodDenominator / 65536 +
              elapsed_ns % 1'000'000'000 * kTickPeriodDenominator / kTickPeriodNumerator_ns;
  while (n > 0 && TickTime_ns(n) > elapsed_ns) --n;
  while (TickTime_ns(n + 1) <= elapsed_ns) ++n;
  return n;
}

}  // namespace molvek
