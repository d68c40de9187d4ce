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
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "platform/bios_types.h"
#include "platform/machine.h"
#include "platform/video_types.h"

namespace molvek {

// A key pressed: the key word as the BIOS keyboard service returns it, and the shift flags
// (Shift, Ctrl, Alt bits) that were down with it. Ctrl-C is the key word 03h/2Eh: the PC
// decides whether it breaks the program.
struct HostKey {
  KeyWord key;
  uint8_t shift_flags = 0;
  friend bool operator==(const HostKey&, const HostKey&) = default;
};

enum class HostMouseAction : uint8_t { kMotion, kPress, kRelease };

// The mouse: what happened, the buttons held after it (kLeftButton, kRightButton,
// kMiddleButton) and the text cell under the device, counted from 0. A host clamps the cell
// to the screen; the PC keeps the pointer in the range the program set and drops presses
// made outside it.
struct HostMouse {
  HostMouseAction action = HostMouseAction::kMotion;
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

// Why the PC waits. A scripted host with nothing more to give ends the run when the
// program waits for input, but lets plain time pass.
enum class WaitPurpose : uint8_t {
  kInput,  // the program waits for a key or the mouse (with ticks running meanwhile)
  kTime,   // a delay, or a sound being played out: input is still taken in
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

  // A monotonic clock in nanoseconds; the PC's ticks and pacing follow it.
  virtual int64_t Now_ns() = 0;

  // Takes the input that is there, and when there is none, sleeps until input arrives or
  // the clock reaches `until_ns`, whichever is first; decoded events are appended to
  // `events`, oldest first. May return early with nothing (a signal, a redraw); the PC
  // calls again. Returns at once once the display is closed.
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

  // The console's bell (character 7, and a full key buffer).
  virtual void Beep() = 0;

  // True while the display cannot show the PC's screen and tells the player so instead (a
  // terminal too small for it): the game waits. Meanwhile no time passes for the program (no
  // ticks reach it, its waits last that much longer), keys and clicks are dropped, and the
  // PC sleeps until the host has something new.
  virtual bool Holding() const { return false; }

  // How long the process has been stopped (suspended by the player, then continued), in all,
  // on the Now_ns clock: time that passes for nobody, the program included.
  virtual int64_t Stopped_ns() const { return 0; }

  // True once the player has closed the display (the window, the terminal hung up):
  // nothing shown is seen any more. The PC then answers the keyboard with Esc and N in
  // turn, so the run ends as after a No at the intro or Esc in the games.
  virtual bool Closed() const = 0;
};

}  // namespace molvek
