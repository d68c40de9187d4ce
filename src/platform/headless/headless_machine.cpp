/*
 * Plays a scripted run against virtual time, so no call here really sleeps. Key, Type, Mouse,
 * Click, Fail, Do and Idle append events to one queue, each timed relative to the event before it.
 * The clock moves in AdvanceTo alone, which ReadKey, KeyAvailable, SpeakerTone and Delay call; it
 * hands due events to Apply, which feeds the key queue and the mouse driver state. A wait for
 * input with no key queued and the script empty throws ScriptEnded.
 */
#include "platform/headless/headless_machine.h"

#include <cstdio>

#include "platform/program_end.h"
#include "platform/us_keyboard.h"

namespace molvek {

HeadlessMachine::HeadlessMachine(HeadlessSetup setup) : setup_(std::move(setup)) {
  // Blank cells: character 20h in the low byte, attribute 07h in the high byte.
  Video().fill(0x0720);
}

void HeadlessMachine::Key(KeyWord key, uint32_t after_ms, uint8_t shift_flags) {
  script_.push_back(
      {Event::Kind::kKey, int64_t{after_ms} * 1'000'000, key, shift_flags, 0, 0, 0, {}});
}

void HeadlessMachine::Type(std::string_view text, uint32_t after_ms) {
  for (char c : text) {
    Key(KeyForAscii(static_cast<uint8_t>(c)), after_ms);
    // Only the first character waits: Type("ab", 100) puts both keys at the same instant, 100 ms
    // after the previous event.
    after_ms = 0;
  }
}

void HeadlessMachine::Mouse(int column, int row, uint16_t buttons, uint32_t after_ms) {
  script_.push_back(
      {Event::Kind::kMouse, int64_t{after_ms} * 1'000'000, {}, 0, column, row, buttons, {}});
}

void HeadlessMachine::Click(int column, int row, uint16_t buttons, uint32_t after_ms,
                            uint32_t hold_ms) {
  Mouse(column, row, buttons, after_ms);
  Mouse(column, row, 0, hold_ms);
}

// The error code travels in the event's column field, where Apply picks it up.
void HeadlessMachine::Fail(int error_code, uint32_t after_ms) {
  script_.push_back(
      {Event::Kind::kFail, int64_t{after_ms} * 1'000'000, {}, 0, error_code, 0, 0, {}});
}

void HeadlessMachine::Do(std::function<void()> action, uint32_t after_ms) {
  script_.push_back(
      {Event::Kind::kAction, int64_t{after_ms} * 1'000'000, {}, 0, 0, 0, 0, std::move(action)});
}

void HeadlessMachine::Idle(uint32_t ms) {
  script_.push_back({Event::Kind::kIdle, int64_t{ms} * 1'000'000, {}, 0, 0, 0, 0, {}});
}

void HeadlessMachine::Apply(const Event& event) {
  switch (event.kind) {
    case Event::Kind::kKey:
      // Ctrl-C is noticed by the system as soon as it is typed, like Ctrl-Break.
      if (event.key == KeyWord{0x03, scan::kC}) throw BreakEnd{};
      keys_.push_back(event.key);
      // The flags change when the key arrives, not when ReadKey takes it.
      shift_flags_ = event.shift_flags;
      break;
    case Event::Kind::kMouse:
      driver_.MoveToCell(event.column - 1, event.row - 1);
      driver_.SetButtons(event.buttons);
      break;
    // Its effect is on timing: AdvanceTo has already moved last_event_ns_, from which the next
    // delay counts.
    case Event::Kind::kIdle:
      break;
    case Event::Kind::kFail:
      throw RunError(event.column, "ReadKey");
    case Event::Kind::kAction:
      event.action();
      break;
  }
}

void HeadlessMachine::AdvanceTo(int64_t target_ns) {
  for (;;) {
    const int64_t tick_ns = NextTickTime();
    const int64_t event_ns = script_.empty() ? INT64_MAX : NextEventTime();
    if (tick_ns > target_ns && event_ns > target_ns) break;
    // On a tie the event goes first, so a tick sees input that arrives at its own instant.
    if (event_ns <= tick_ns) {
      // An event can be overdue if a tick or action itself advanced the clock; time then stays put
      // instead of running back.
      now_ns_ = std::max(now_ns_, event_ns);
      last_event_ns_ = now_ns_;
      // Copied and removed before it is applied, since an action may add to the script or advance
      // time itself.
      const Event event = script_.front();
      script_.pop_front();
      Apply(event);
    } else {
      now_ns_ = std::max(now_ns_, tick_ns);
      // Counted before it runs, so a nested AdvanceTo looks for the following tick and does not
      // repeat this one.
      ++ticks_run_;
      RunTick();
    }
  }
  now_ns_ = std::max(now_ns_, target_ns);
}

bool HeadlessMachine::KeyAvailable() {
  if (!keys_.empty()) return true;
  // Nothing waiting: sleep until the next scripted event or the next tick, as a real
  // machine sleeps until input arrives or the clock is due.
  if (script_.empty()) throw ScriptEnded{};
  AdvanceTo(std::min(NextEventTime(), NextTickTime()));
  return !keys_.empty();
}

KeyWord HeadlessMachine::ReadKey() {
  while (keys_.empty()) {
    if (script_.empty()) throw ScriptEnded{};
    // Ticks on the way run too. An event that brings no key just leads to another round.
    AdvanceTo(NextEventTime());
  }
  const KeyWord key = keys_.front();
  keys_.pop_front();
  return key;
}

RomFont HeadlessMachine::GetFontInformation(uint8_t selector) {
  RomFont font;
  font.bytes_per_char = selector == 0x06 ? 16 : 14;
  font.bitmap.resize(256 * font.bytes_per_char);
  for (int code = 0; code < 256; ++code) {
    for (int line = 0; line < font.bytes_per_char; ++line) {
      font.bitmap[code * font.bytes_per_char + line] = RomFontByte(code, line);
    }
  }
  return font;
}

void HeadlessMachine::LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first,
                                   uint8_t /*block*/, uint8_t bytes_per_char) {
  loaded_bytes_per_char_ = bytes_per_char;
  loaded_font_.resize(256 * bytes_per_char);
  // The shorter of image and count wins, and the loop drops what would pass the table's end. Two
  // characters of 14 bytes from code 200 fill bytes 2800 to 2827.
  const size_t bytes = std::min<size_t>(image.size(), size_t{count} * bytes_per_char);
  const size_t offset = size_t{first} * bytes_per_char;
  for (size_t i = 0; i < bytes && offset + i < loaded_font_.size(); ++i) {
    loaded_font_[offset + i] = image[i];
  }
}

uint16_t HeadlessMachine::MouseResetDriver() {
  driver_present_ = setup_.mouse_status != 0;
  if (driver_present_) driver_.Reset();
  return setup_.mouse_status;
}

void HeadlessMachine::MouseShowPointer() {
  ++show_calls_;
  driver_.Show();
}

void HeadlessMachine::MouseHidePointer() {
  ++hide_calls_;
  driver_.Hide();
}

void HeadlessMachine::MouseSetTextPointer(uint16_t /*selector*/, uint16_t screen_mask,
                                          uint16_t cursor_mask) {
  driver_.SetTextPointer(screen_mask, cursor_mask);
}

void HeadlessMachine::SpeakerTone(uint16_t hz) {
  // Logged at the step's start, before time moves: with the default step, tones begun at 0 are
  // stamped 0, 50,000 and 100,000 ns. Ticks and scripted events can fall due during a step.
  tones_.push_back({now_ns_, hz});
  AdvanceTo(now_ns_ + setup_.speaker_step_ns);
}

void HeadlessMachine::SpeakerOff() { tones_.push_back({now_ns_, 0}); }

std::string HeadlessMachine::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(CharAt(column, row)));
  }
  return text;
}

std::string HeadlessMachine::RowAttributes(int row) const {
  std::string text;
  // Two hex digits and the terminating zero.
  char digits[3];
  for (int column = 1; column <= kScreenColumns; ++column) {
    std::snprintf(digits, sizeof digits, "%02X", AttrAt(column, row));
    text += digits;
  }
  return text;
}

uint8_t HeadlessMachine::CharAt(int column, int row) const {
  // Column and row count from 1 and must lie on the screen: column 3 of row 2 is index
  // kScreenColumns + 2.
  return static_cast<uint8_t>(Video()[(row - 1) * kScreenColumns + column - 1] & 0xFF);
}

uint8_t HeadlessMachine::AttrAt(int column, int row) const {
  return static_cast<uint8_t>(Video()[(row - 1) * kScreenColumns + column - 1] >> 8);
}

KeyWord KeyForChar(char c) { return KeyForAscii(static_cast<uint8_t>(c)); }

}  // namespace molvek
