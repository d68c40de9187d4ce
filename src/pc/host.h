// What the PC needs from the computer it runs on, and nothing more: the time, input as
// decoded events, a place to show its screen, a speaker and a bell, and whether the player
// has closed the display. Everything the old PC did on top of that (the key buffer, break
// checking, the mouse driver, the timer tick, speaker pacing, cursor and font) is done once,
// by PcMachine; a host only moves bytes.
//
// One thread: the PC calls its host, never the other way round. Every wait goes through
// WaitForInput, so a host that must give control back to its surroundings while the
// program waits (a browser) does it there.
#pragma once

#include <bitset>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "machine/types/bios_types.h"
#include "machine/types/video_types.h"

namespace molvek {

// A key pressed: the key word as the BIOS keyboard service returns it, and the shift flags
// (Shift, Ctrl, Alt bits) that were down with it. Ctrl-C is the key word 03h/2Eh: the PC
// decides whether it breaks the program.
struct HostKey {
  KeyWord key;
  uint8_t shift_flags = 0;
  friend bool operator==(const HostKey&, const HostKey&) = default;
};

// The mouse: the buttons held (kLeftButton, kRightButton, kMiddleButton) and the text cell
// under the device, counted from 0. A host keeps the cell on the screen (CellAtPixel and
// ClampedCell in vga/screen_cell.h); the PC tells presses from the buttons held before, keeps
// the pointer in the range the program set and drops presses made outside it.
struct HostMouse {
  uint16_t buttons = 0;
  int column = 0;
  int row = 0;
  friend bool operator==(const HostMouse&, const HostMouse&) = default;
};

// Ctrl-Break, or the system's interrupt (SIGINT): the program ends as after Ctrl-C with
// break checking on, whatever the program set.
struct HostBreak {
  friend bool operator==(const HostBreak&, const HostBreak&) = default;
};

using HostEvent = std::variant<HostKey, HostMouse, HostBreak>;

// What the PC waits for. Every wait takes the input that comes; what differs is what ends
// it, and a host may act on that: a key it gives on the player's behalf (a web page's Back,
// which leaves the games by the key the screen asks for) is given only while the program
// waits for one, where it is read at once and never piles up in the key buffer behind a
// delay; and once the display is closed only a wait for something outside the program still
// lets time pass.
enum class WaitPurpose : uint8_t {
  kInput,  // the program waits for a key or the mouse (with ticks running meanwhile)
  kTime,   // a delay, or a sound being played out: input is still taken in
  // Something outside the program (another run's lock on a file): also once the display is
  // closed, time passes and the signals are taken.
  kOutside,
};

// One picture of the screen. The references are valid during the Present call only.
struct PcFrame {
  const VideoMemory& video;               // cell words, character low, attribute high
  std::optional<PointerOverlay> pointer;  // the mouse pointer, while the driver shows it
  int cursor_column = 1;                  // the hardware cursor, 1-based
  int cursor_row = 1;
  bool cursor_visible = true;
  // The character generator's font: the ROM font with what the program loaded over it
  // (lines beyond a loaded character's height are blank). `loaded` marks the codes the
  // program loaded, for hosts that draw with look-alikes instead of the font.
  const FontImage& font;
  std::bitset<kFontCharacters> loaded;
};

// What kind of screen the host shows the PC's text on.
enum class HostDisplay : uint8_t {
  kColour,      // colours: the PC is a VGA in 80 x 25 colour text
  kMonochrome,  // no colours: the PC is a VGA on a monochrome monitor, 80 x 25 mono text
};

// How the console's bell sounds.
enum class HostBell : uint8_t {
  kOwn,      // the host has a bell of its own (a terminal's): the PC rings it with Beep
  kSpeaker,  // the PC sounds the BIOS's beep on the host's speaker
};

// What a host is, as far as the PC cares: the PC makes the old PC's answers from it (the
// equipment word, the video mode, the adapter's answers, the mouse driver's status, the ROM
// fonts), once, when it is made.
struct HostDescription {
  HostDisplay display = HostDisplay::kColour;
  bool mouse = true;  // a pointing device: the PC has a mouse driver
  bool sound = true;  // the speaker's steps are heard
  HostBell bell = HostBell::kOwn;
  // The VGA font the host draws the text with, which the ROM answers with; none for a host
  // that draws with a font of its own (a terminal's), whose ROM answers blank shapes.
  std::optional<FontImage> font;
};

// Each tone the program sets lasts this long: a sweep of 2,101 tones takes 105 ms.
inline constexpr int64_t kSpeakerStep_ns = 50'000;

// a + b, held at the ends of int64_t instead of overflowing: deadlines built from answers
// with no bound of their own (a tick hook's, a clock's) stay in range.
constexpr int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// A monotonic clock in nanoseconds. Hosts take theirs as a dependency, so a test can move it.
using HostClock = std::function<int64_t()>;

// The system's steady clock, in nanoseconds.
inline int64_t SteadyNow_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Host {
 public:
  virtual ~Host() = default;

  // What this host is; asked once, when the PC on it is made.
  virtual HostDescription Description() const = 0;

  // A monotonic clock in nanoseconds; the PC's ticks and pacing follow it.
  virtual int64_t Now_ns() = 0;

  // Takes the input that is there, and when there is none, sleeps until input arrives or
  // the clock reaches `until_ns`, whichever is first; decoded events are appended to
  // `events`, oldest first. May return early with nothing (a signal, a redraw); the PC
  // calls again. Once the display is closed it returns at once, but for a wait for something
  // outside the program (kOutside): that sleeps until `until_ns` or a signal, which it takes
  // (a break as HostBreak, a request to end in EndRequests).
  virtual void WaitForInput(int64_t until_ns, WaitPurpose purpose,
                            std::vector<HostEvent>& events) = 0;

  // Shows the frame. Called when something in it changed since the last call: a host sends
  // or draws only what differs from what it showed last, and shows its last picture again
  // on its own when it must (uncovered, resized, continued after a stop).
  virtual void Present(const PcFrame& frame) = 0;

  // The speaker: adds one step of `hz` (the PC's kSpeakerStep_ns long) to the sound being
  // built; `at_ns` is when the step sounds if the sound plays from its first step on.
  virtual void SpeakerStep(uint16_t hz, int64_t at_ns) = 0;
  // The sound built since the last call is complete: it is handed over to be played.
  // Returns when it will have been heard, on the Now_ns clock (now, when nothing plays).
  // The PC waits at least as long as the steps last, whatever a host returns.
  virtual int64_t SpeakerFlush() = 0;

  // The console's bell (character 7, and a full key buffer), for a host with a bell of its own
  // (HostBell::kOwn); the PC sounds the others' on their speaker.
  virtual void Beep() {}

  // True while the display cannot show the PC's screen (a terminal too small for it, which
  // tells the player so instead; a web page the browser hides): the game waits. Meanwhile no
  // time passes for the program (no ticks reach it, its waits last that much longer), keys
  // and clicks are dropped, and the PC sleeps until the host has something new.
  virtual bool Holding() const { return false; }

  // How long the process has been stopped (suspended by the player, then continued), in all,
  // on the Now_ns clock: time that passes for nobody, the program included.
  virtual int64_t Stopped_ns() const { return 0; }

  // True once the player has closed the display (the window, the terminal hung up):
  // nothing shown is seen any more. The PC then answers the keyboard with Esc and N in
  // turn, so the run ends as after a No at the intro or Esc in the games.
  virtual bool Closed() const = 0;

  // How many times the system has asked the program to end (SIGTERM, SIGHUP, the terminal
  // gone); the first time also closed the display. A wait for something outside the program
  // ends when this changes.
  virtual int EndRequests() const { return 0; }
};

}  // namespace molvek
