#include "hosts/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "hosts/keyboard/key_words.h"
#include "hosts/keyboard/us_keyboard.h"
#include "hosts/terminal/cp437.h"
#include "hosts/vga/screen_cell.h"

namespace molvek {
namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr int kMaxParams = 4;
constexpr int kMaxParamValue = 9999;

// True for the printable characters a US keyboard types with Shift held.
bool NeedsShift(uint8_t c) {
  constexpr std::string_view kShiftedSymbols = "~!@#$%^&*()_+{}|:\"<>?";
  return (c >= 'A' && c <= 'Z') ||
         kShiftedSymbols.find(static_cast<char>(c)) != std::string_view::npos;
}

// The key word of one byte below 80h, as the BIOS gives that keystroke.
HostKey PlainKey(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) {
    return {KeyForAscii(byte), NeedsShift(byte) ? kLeftShiftFlag : uint8_t{0}};
  }
  switch (byte) {
    case 0x00:  // Ctrl+2 (Ctrl+@)
      return {{0, 0x03}, kCtrlFlag};
    case 0x08:  // Backspace where the terminal sends ^H, or Ctrl+Backspace
    case 0x7F:
      return {{0x08, scan::kBackspace}, 0};
    case 0x09:
      return {{0x09, scan::kTab}, 0};
    case 0x0A:  // Ctrl+Enter, and Enter from a terminal that sends a line feed
      return {{0x0A, scan::kEnter}, kCtrlFlag};
    case 0x0D:
      return {{0x0D, scan::kEnter}, 0};
    case kEscByte:
      return {{kEscByte, scan::kEsc}, 0};
    case 0x1C:  // Ctrl+Backslash
      return {{0x1C, 0x2B}, kCtrlFlag};
    case 0x1D:  // Ctrl+]
      return {{0x1D, 0x1B}, kCtrlFlag};
    case 0x1E:  // Ctrl+6
      return {{0x1E, 0x07}, kCtrlFlag};
    case 0x1F:  // Ctrl+-
      return {{0x1F, 0x0C}, kCtrlFlag};
    default:  // Ctrl+A .. Ctrl+Z
      return {KeyForAscii(byte), kCtrlFlag};
  }
}

// The same key with Alt held: no character, and the codes the BIOS has for the digit row
// and Tab.
HostKey AltKey(HostKey key) {
  key.shift_flags |= kAltFlag;
  const uint8_t key_scan = key.key.scan;
  if (key_scan >= 0x02 && key_scan <= 0x0D) {
    key.key = {0, static_cast<uint8_t>(key_scan + 0x76)};  // Alt+1 78h .. Alt+= 83h
  } else if (key_scan == scan::kTab) {
    key.key = {0, 0xA5};
  } else if (key_scan != scan::kSpace) {
    key.key.character = 0;
  }
  return key;
}

// Shift flags from an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8).
uint8_t ModifierFlags(int param) {
  if (param < 2) return 0;
  const int bits = param - 1;
  uint8_t flags = 0;
  if (bits & 1) flags |= kLeftShiftFlag;
  if (bits & (2 | 8)) flags |= kAltFlag;
  if (bits & 4) flags |= kCtrlFlag;
  return flags;
}

// A cursor-block key: character 0, and the scan code the BIOS gives for the combination.
HostKey NavKey(uint8_t base_scan, uint8_t flags) {
  return {CursorBlockKeyWord(base_scan, flags), flags};
}

// Function key `number` (1..12) with its shift flags.
HostKey FunctionKey(int number, uint8_t flags) { return {FunctionKeyWord(number, flags), flags}; }

// Keys named by a letter after CSI or SS3: the cursor keys, Home and End, F1-F4, and the
// rxvt forms of the shifted (CSI) and Ctrl (SS3) arrows in lower case.
std::optional<HostKey> LetterKey(uint8_t letter, uint8_t flags, uint8_t lower_case_flag) {
  switch (letter) {
    case 'A':
      return NavKey(scan::kUp, flags);
    case 'B':
      return NavKey(scan::kDown, flags);
    case 'C':
      return NavKey(scan::kRight, flags);
    case 'D':
      return NavKey(scan::kLeft, flags);
    case 'H':
      return NavKey(scan::kHome, flags);
    case 'F':
      return NavKey(scan::kEnd, flags);
    case 'P':
      return FunctionKey(1, flags);
    case 'Q':
      return FunctionKey(2, flags);
    case 'R':
      return FunctionKey(3, flags);
    case 'S':
      return FunctionKey(4, flags);
    case 'a':
      return NavKey(scan::kUp, flags | lower_case_flag);
    case 'b':
      return NavKey(scan::kDown, flags | lower_case_flag);
    case 'c':
      return NavKey(scan::kRight, flags | lower_case_flag);
    case 'd':
      return NavKey(scan::kLeft, flags | lower_case_flag);
    default:
      return std::nullopt;
  }
}

// Keys of the form CSI number ~ (and rxvt's $ ^ @ endings).
std::optional<HostKey> TildeKey(int number, uint8_t flags) {
  switch (number) {
    case 1:
    case 7:
      return NavKey(scan::kHome, flags);
    case 2:
      return NavKey(scan::kInsert, flags);
    case 3:
      return NavKey(scan::kDelete, flags);
    case 4:
    case 8:
      return NavKey(scan::kEnd, flags);
    case 5:
      return NavKey(scan::kPageUp, flags);
    case 6:
      return NavKey(scan::kPageDown, flags);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return FunctionKey(number - 10, flags);
  if (number >= 17 && number <= 21) return FunctionKey(number - 11, flags);
  if (number >= 23 && number <= 24) return FunctionKey(number - 12, flags);
  return std::nullopt;
}

// Parameters of a control sequence: an optional private marker, then up to kMaxParams
// decimal numbers separated by ';' (missing numbers count as 0).
struct Params {
  uint8_t marker = 0;
  std::array<int, kMaxParams> values{};
  int count = 0;
  bool valid = true;
};

Params ParseParams(std::span<const uint8_t> bytes) {
  Params params;
  size_t i = 0;
  if (!bytes.empty() && bytes[0] >= 0x3C && bytes[0] <= 0x3F) params.marker = bytes[i++];
  if (i == bytes.size()) return params;
  params.count = 1;
  for (; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      int& value = params.values[params.count - 1];
      value = std::min(value * 10 + (byte - '0'), kMaxParamValue);
    } else if (byte == ';' && params.count < kMaxParams) {
      ++params.count;
    } else {
      params.valid = false;
      return params;
    }
  }
  return params;
}

bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void InputDecoder::Feed(std::span<const uint8_t> bytes, int64_t now_ms,
                        std::vector<InputEvent>& events) {
  if (bytes.empty()) return;
  Expire(now_ms, events);
  last_byte_ms_ = now_ms;
  for (uint8_t byte : bytes) Step(byte, events);
}

std::optional<int64_t> InputDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_ms_ + kEscapeTimeoutMs;
}

void InputDecoder::Expire(int64_t now_ms, std::vector<InputEvent>& events) {
  const std::optional<int64_t> deadline = Deadline();
  if (!deadline || now_ms < *deadline) return;
  if (state_ == State::kEscape) {
    events.emplace_back(PlainKey(kEscByte));
  } else if (state_ == State::kCsi && length_ == 0) {
    events.emplace_back(AltKey(PlainKey('[')));
  } else if (state_ == State::kSs3 && length_ == 0) {
    events.emplace_back(AltKey(PlainKey('O')));
  } else if (state_ == State::kCommand && length_ == 0) {
    events.emplace_back(AltKey(PlainKey(']')));
  }
  Reset();
}

void InputDecoder::Reset() {
  state_ = State::kGround;
  length_ = 0;
  utf8_remaining_ = 0;
  code_point_ = 0;
}

void InputDecoder::Step(uint8_t byte, std::vector<InputEvent>& events) {
  switch (state_) {
    case State::kGround:
      Ground(byte, events);
      return;
    case State::kEscape:
      EscapeByte(byte, events);
      return;
    case State::kCsi:
      CsiByte(byte, events);
      return;
    case State::kSs3:
      Ss3Byte(byte, events);
      return;
    case State::kUtf8:
      Utf8Byte(byte, events);
      return;
    case State::kCommand:
    case State::kCommandEscape:
      CommandByte(byte, events);
      return;
    case State::kCsiLinux:
      // The Linux console's F1-F5: CSI [ A .. CSI [ E.
      Reset();
      if (byte >= 'A' && byte <= 'E') {
        events.emplace_back(FunctionKey(byte - 'A' + 1, 0));
      } else if (byte < 0x20 || byte >= 0x7F) {
        Step(byte, events);
      }
      return;
    case State::kX10:
      // X10 mouse report: CSI M, then button, column and row, each as a byte plus 32.
      sequence_[length_++] = byte;
      if (length_ == 3) {
        const int code = sequence_[0] - 32;
        const int column = sequence_[1] - 32;
        const int row = sequence_[2] - 32;
        Reset();
        if (code >= 0) DispatchMouse(code, column, row, (code & 3) == 3, events);
      }
      return;
    case State::kSkip:
      // An overlong sequence: discard it up to its final byte.
      if (byte == kEscByte) {
        Reset();
        state_ = State::kEscape;
      } else if (byte < 0x20 || byte >= 0x7F) {
        Reset();
        Step(byte, events);
      } else if (IsFinalByte(byte)) {
        Reset();
      }
      return;
  }
}

void InputDecoder::Ground(uint8_t byte, std::vector<InputEvent>& events) {
  if (byte == kEscByte) {
    state_ = State::kEscape;
  } else if (byte < 0x80) {
    events.emplace_back(PlainKey(byte));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::kUtf8;
    utf8_remaining_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    code_point_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
  }
  // Other bytes at or above 80h start no character: dropped.
}

void InputDecoder::EscapeByte(uint8_t byte, std::vector<InputEvent>& events) {
  if (byte == '[') {
    state_ = State::kCsi;
    length_ = 0;
  } else if (byte == 'O') {
    state_ = State::kSs3;
    length_ = 0;
  } else if (byte == ']') {
    state_ = State::kCommand;
    length_ = 0;
  } else if (byte == kEscByte) {
    // Esc pressed twice: the first one is complete, the second may start a sequence.
    events.emplace_back(PlainKey(kEscByte));
  } else if (byte < 0x80) {
    Reset();
    events.emplace_back(AltKey(PlainKey(byte)));
  } else {
    Reset();
    events.emplace_back(PlainKey(kEscByte));
    Ground(byte, events);
  }
}

void InputDecoder::CsiByte(uint8_t byte, std::vector<InputEvent>& events) {
  if (length_ == 0 && byte == 'M') {
    state_ = State::kX10;
    return;
  }
  if (length_ == 0 && byte == '[') {
    state_ = State::kCsiLinux;
    return;
  }
  if (byte == kEscByte) {
    Reset();
    state_ = State::kEscape;
    return;
  }
  if (byte < 0x20 || byte >= 0x7F) {
    Reset();
    Step(byte, events);
    return;
  }
  // rxvt ends shifted editing keys with '$', which is otherwise an intermediate byte.
  const bool rxvt_dollar = byte == '$' && length_ > 0 && sequence_[0] >= '0' && sequence_[0] <= '9';
  if (IsFinalByte(byte) || rxvt_dollar) {
    DispatchCsi(byte, events);
    Reset();
    return;
  }
  if (length_ == kMaxSequence) {
    state_ = State::kSkip;
    return;
  }
  sequence_[length_++] = byte;
}

void InputDecoder::Ss3Byte(uint8_t byte, std::vector<InputEvent>& events) {
  if (byte == kEscByte) {
    Reset();
    state_ = State::kEscape;
    return;
  }
  if (byte >= '0' && byte <= '9' && length_ < kMaxSequence) {
    sequence_[length_++] = byte;
    return;
  }
  if (IsFinalByte(byte)) {
    DispatchSs3(byte, events);
    Reset();
    return;
  }
  Reset();
  if (byte < 0x20 || byte >= 0x7F) Step(byte, events);
}

void InputDecoder::CommandByte(uint8_t byte, std::vector<InputEvent>& events) {
  if (state_ == State::kCommandEscape) {
    // ESC backslash ends the command; any other Esc starts a sequence of its own.
    Reset();
    if (byte != '\\') {
      state_ = State::kEscape;
      Step(byte, events);
    }
    return;
  }
  if (byte == 0x07) {
    Reset();
  } else if (byte == kEscByte) {
    state_ = State::kCommandEscape;
  } else {
    length_ = 1;  // the command's text, whatever it says, is dropped
  }
}

void InputDecoder::Utf8Byte(uint8_t byte, std::vector<InputEvent>& events) {
  if ((byte & 0xC0) != 0x80) {
    Reset();
    Step(byte, events);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--utf8_remaining_ > 0) return;
  const std::optional<uint8_t> code = Cp437FromUnicode(code_point_);
  Reset();
  if (code) events.emplace_back(HostKey{{*code, 0}, 0});
}

void InputDecoder::DispatchCsi(uint8_t final_byte, std::vector<InputEvent>& events) {
  const Params params = ParseParams(std::span(sequence_.data(), length_));
  if (!params.valid) return;
  if (params.marker == '<') {
    // SGR mouse report: CSI < button ; column ; row M (press, motion) or m (release).
    if ((final_byte == 'M' || final_byte == 'm') && params.count == 3) {
      DispatchMouse(params.values[0], params.values[1], params.values[2], final_byte == 'm',
                    events);
    }
    return;
  }
  if (params.marker != 0) return;
  if (final_byte == 'M') {
    // urxvt mouse report: CSI button+32 ; column ; row M.
    if (params.count == 3 && params.values[0] >= 32) {
      const int code = params.values[0] - 32;
      DispatchMouse(code, params.values[1], params.values[2], (code & 3) == 3, events);
    }
    return;
  }
  if (params.count > 2) return;
  const uint8_t flags = params.count == 2 ? ModifierFlags(params.values[1]) : uint8_t{0};
  std::optional<HostKey> key;
  switch (final_byte) {
    case 'Z':
      key = HostKey{{0, scan::kTab}, static_cast<uint8_t>(flags | kLeftShiftFlag)};
      break;
    case '~':
      key = TildeKey(params.values[0], flags);
      break;
    case '$':
      key = TildeKey(params.values[0], flags | kLeftShiftFlag);
      break;
    case '^':
      key = TildeKey(params.values[0], flags | kCtrlFlag);
      break;
    case '@':
      if (params.count > 0) key = TildeKey(params.values[0], flags | kCtrlFlag | kLeftShiftFlag);
      break;
    default:
      key = LetterKey(final_byte, flags, kLeftShiftFlag);
      break;
  }
  if (key) events.emplace_back(*key);
}

void InputDecoder::DispatchSs3(uint8_t final_byte, std::vector<InputEvent>& events) {
  int modifier = 0;
  for (int i = 0; i < length_; ++i) {
    modifier = std::min(modifier * 10 + (sequence_[i] - '0'), kMaxParamValue);
  }
  const uint8_t flags = ModifierFlags(modifier);
  if (final_byte == 'M') {
    events.emplace_back(PlainKey(0x0D));  // keypad Enter
    return;
  }
  // Keypad in application mode: j..y stand for * + , - . / 0..9, X for =.
  constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final_byte >= 'j' && final_byte <= 'y') {
    events.emplace_back(PlainKey(static_cast<uint8_t>(kKeypad[final_byte - 'j'])));
    return;
  }
  if (final_byte == 'X') {
    events.emplace_back(PlainKey('='));
    return;
  }
  if (std::optional<HostKey> key = LetterKey(final_byte, flags, kCtrlFlag)) {
    events.emplace_back(*key);
  }
}

void InputDecoder::DispatchMouse(int code, int column, int row, bool released,
                                 std::vector<InputEvent>& events) {
  // Wheel steps and the extra buttons have no counterpart in the old driver.
  if (code & (64 | 128)) return;
  const bool motion = (code & 32) != 0;
  uint16_t bit = 0;
  switch (code & 3) {
    case 0:
      bit = kLeftButton;
      break;
    case 1:
      bit = kMiddleButton;
      break;
    case 2:
      bit = kRightButton;
      break;
    default:
      break;
  }
  if (motion) {
    // A move never presses a button: only a press report starts a click, and its release
    // ends it. The button a move names is not trusted either (urxvt names the last button
    // pressed long after its release); a move that names none corrects a release that was
    // lost, for instance outside the terminal's window.
    if (bit == 0) buttons_held_ = 0;
  } else if (released || bit == 0) {
    // X10 releases do not say which button: all count as released.
    buttons_held_ = bit == 0 ? 0 : static_cast<uint16_t>(buttons_held_ & ~bit);
  } else {
    buttons_held_ |= bit;
  }
  // A terminal larger than the screen reports cells beyond it: they count as its edge.
  const ScreenCell cell = ClampedCell(column - 1, row - 1);
  events.emplace_back(HostMouse{buttons_held_, cell.column, cell.row});
}

}  // namespace molvek
