// Terminal input turned into the old PC's input: BIOS key words with their shift flags, and
// mouse reports as buttons held at a text cell. A pure state machine over bytes and the time
// they arrived; it does no input or output, so it can be tested and fuzzed alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "machine/types/bios_types.h"
#include "pc/host.h"

namespace molvek {

// How long a lone Esc (or an Esc prefix) waits for the rest of a sequence before it counts
// as the Esc key itself.
inline constexpr int64_t kEscapeTimeoutMs = 25;

// What the bytes decode to: keystrokes and mouse reports, as the PC takes them from its
// hosts: the key word with its shift flags (Num Lock is always reported off), and the
// buttons held after the report (driver bit order) at a text cell counted from 0, kept on
// the screen.
using InputEvent = std::variant<HostKey, HostMouse>;

// Decodes the byte stream a terminal sends: plain characters, Ctrl and Alt (Esc-prefixed)
// combinations, the common cursor and function key encodings (CSI, SS3, rxvt and Linux
// console forms, with xterm modifier parameters), UTF-8 characters that code page 437 has,
// and SGR, X10 and urxvt mouse reports. A sequence may arrive in any number of pieces.
// Unknown or malformed input is dropped, and so are the terminal's answers to queries
// (device attributes, operating system commands such as a colour report) that come too late
// for whoever asked; the decoder holds at most a few bytes, whatever it is fed.
//
// Buttons count as held from a press report to its release report: a motion report never
// presses one, whatever button it names.
class InputDecoder {
 public:
  // Decodes `bytes` that arrived at `now_ms` and appends the events they complete. A
  // sequence left pending longer than the Esc timeout is resolved first.
  void Feed(std::span<const uint8_t> bytes, int64_t now_ms, std::vector<InputEvent>& events);

  // Resolves a pending sequence whose deadline has passed at `now_ms`: a lone Esc becomes
  // the Esc key, an Esc prefix with one byte becomes that Alt combination, anything else
  // incomplete is dropped.
  void Expire(int64_t now_ms, std::vector<InputEvent>& events);

  // When Expire will act, if a sequence is pending; the caller's wait should end by then.
  std::optional<int64_t> Deadline() const;

  // Mouse buttons held as far as the reports so far tell.
  uint16_t ButtonsHeld() const { return buttons_held_; }

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,
    kCsi,
    kCsiLinux,
    kSs3,
    kX10,
    kUtf8,
    kSkip,
    kCommand,        // an operating system command: ESC ] up to BEL or ESC backslash
    kCommandEscape,  // an Esc inside one: its end, or the start of something else
  };

  void Step(uint8_t byte, std::vector<InputEvent>& events);
  void Ground(uint8_t byte, std::vector<InputEvent>& events);
  void EscapeByte(uint8_t byte, std::vector<InputEvent>& events);
  void CsiByte(uint8_t byte, std::vector<InputEvent>& events);
  void Ss3Byte(uint8_t byte, std::vector<InputEvent>& events);
  void Utf8Byte(uint8_t byte, std::vector<InputEvent>& events);
  void CommandByte(uint8_t byte, std::vector<InputEvent>& events);
  void DispatchCsi(uint8_t final_byte, std::vector<InputEvent>& events);
  void DispatchSs3(uint8_t final_byte, std::vector<InputEvent>& events);
  void DispatchMouse(int code, int column, int row, bool released, std::vector<InputEvent>& events);
  void Reset();

  static constexpr int kMaxSequence = 24;

  State state_ = State::kGround;
  std::array<uint8_t, kMaxSequence> sequence_{};  // bytes after the introducer
  int length_ = 0;
  char32_t code_point_ = 0;
  int utf8_remaining_ = 0;
  int64_t last_byte_ms_ = 0;
  uint16_t buttons_held_ = 0;
};

}  // namespace molvek
