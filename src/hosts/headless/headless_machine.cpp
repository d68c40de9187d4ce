/*
 * Runs the PC without a screen or a real clock, from a script of timed events. The script methods
 * queue events; WaitForInput takes them out when due, moves the simulated time forward to each,
 * and has Apply turn it into host input, a state change, a call or an exception. Speaker tones are
 * logged with their times instead of played. The machine is a PcMachine that has itself as host,
 * and its readers pick characters and attributes out of video memory.
 */
#include "hosts/headless/headless_machine.h"

#include <cstdio>

#include "hosts/keyboard/us_keyboard.h"
#include "hosts/vga/screen_cell.h"
#include "machine/program_end.h"

namespace molvek {

namespace {

// Widened before the multiplication: in 32 bits the product would wrap from 4,295 ms on.
int64_t Ms(uint32_t ms) { return int64_t{ms} * 1'000'000; }

PcSetup ToPcSetup(const HeadlessSetup& setup) {
  PcSetup pc;
  pc.equipment_word = setup.equipment_word;
  pc.video_mode = setup.video_mode;
  pc.ega = setup.ega;
  pc.refresh_control = setup.refresh_control;
  pc.mouse_status = setup.mouse_status;
  pc.folders = {setup.program_path, setup.current_directory};
  // A font given in the setup fills the 8x16 table only; the 8x14 one stays as PcSetup leaves it.
  if (setup.rom_font) {
    pc.rom_font_8x16 = *setup.rom_font;
    return pc;
  }
  pc.rom_font_8x14.resize(size_t{kFontCharacters} * 14);
  for (int code = 0; code < kFontCharacters; ++code) {
    for (int line = 0; line < kFontLines; ++line) {
      pc.rom_font_8x16[static_cast<size_t>(code * kFontLines + line)] =
          HeadlessMachine::RomFontByte(code, line);
      if (line < 14) {
        pc.rom_font_8x14[static_cast<size_t>(code * 14 + line)] =
            HeadlessMachine::RomFontByte(code, line);
      }
    }
  }
  return pc;
}

}  // namespace

// --- The script.

void HeadlessHost::Key(KeyWord key, uint32_t after_ms, uint8_t shift_flags) {
  Add({Event::Kind::kKey, Ms(after_ms), key, shift_flags, 0, 0, 0, {}, {}});
}

void HeadlessHost::Type(std::string_view text, uint32_t after_ms) {
  for (char c : text) {
    Key(KeyForAscii(static_cast<uint8_t>(c)), after_ms);
    // Only the first character carries the delay; the rest follow with none.
    after_ms = 0;
  }
}

void HeadlessHost::Mouse(int column, int row, uint16_t buttons, uint32_t after_ms) {
  Add({Event::Kind::kMouse, Ms(after_ms), {}, 0, column, row, buttons, {}, {}});
}

void HeadlessHost::Click(int column, int row, uint16_t buttons, uint32_t after_ms,
                         uint32_t hold_ms) {
  Mouse(column, row, buttons, after_ms);
  Mouse(column, row, 0, hold_ms);
}

void HeadlessHost::Events(std::vector<HostEvent> decoded, uint32_t after_ms) {
  Add({Event::Kind::kEvents, Ms(after_ms), {}, 0, 0, 0, 0, {}, std::move(decoded)});
}

void HeadlessHost::Break(uint32_t after_ms) {
  Add({Event::Kind::kBreak, Ms(after_ms), {}, 0, 0, 0, 0, {}, {}});
}

void HeadlessHost::Fail(int error_code, uint32_t after_ms) {
  // The error code travels in the event's column field, where Apply reads it back.
  Add({Event::Kind::kFail, Ms(after_ms), {}, 0, error_code, 0, 0, {}, {}});
}

void HeadlessHost::Do(std::function<void()> action, uint32_t after_ms) {
  Add({Event::Kind::kAction, Ms(after_ms), {}, 0, 0, 0, 0, std::move(action), {}});
}

void HeadlessHost::CloseDisplay(uint32_t after_ms) {
  Add({Event::Kind::kClose, Ms(after_ms), {}, 0, 0, 0, 0, {}, {}});
}

void HeadlessHost::EndRequest(uint32_t after_ms) {
  Add({Event::Kind::kEnd, Ms(after_ms), {}, 0, 0, 0, 0, {}, {}});
}

void HeadlessHost::Idle(uint32_t ms) { Add({Event::Kind::kIdle, Ms(ms), {}, 0, 0, 0, 0, {}, {}}); }

// --- Host.

HostDescription HeadlessHost::Description() const {
  HostDescription description;
  description.bell = HostBell::kOwn;
  return description;
}

void HeadlessHost::Apply(const Event& event, std::vector<HostEvent>& events) {
  switch (event.kind) {
    case Event::Kind::kKey:
      events.emplace_back(HostKey{event.key, event.shift_flags});
      break;
    case Event::Kind::kMouse: {
      // Scripts count cells from 1, the host's mouse events from 0.
      const ScreenCell cell = ClampedCell(event.column - 1, event.row - 1);
      events.emplace_back(HostMouse{event.buttons, cell.column, cell.row});
      break;
    }
    case Event::Kind::kEvents:
      events.insert(events.end(), event.decoded.begin(), event.decoded.end());
      break;
    case Event::Kind::kBreak:
      events.emplace_back(HostBreak{});
      break;
    case Event::Kind::kIdle:
      break;
    case Event::Kind::kFail:
      throw RunError(event.column, "ReadKey");
    case Event::Kind::kAction:
      event.action();
      break;
    case Event::Kind::kClose:
      closed_ = true;
      break;
    case Event::Kind::kEnd:
      closed_ = true;
      // Counted as well as closed, so that a request made when the display is already closed still
      // ends a wait.
      ++end_requests_;
      break;
  }
}

void HeadlessHost::WaitForInput(int64_t until_ns, WaitPurpose purpose,
                                std::vector<HostEvent>& events) {
  // Once the display is closed, only a wait for something outside the program lets time pass.
  const bool was_closed = closed_;
  if (was_closed && purpose != WaitPurpose::kOutside) return;
  if (purpose == WaitPurpose::kInput) {
    // Scripted events happen while the program waits: a look at the input that lets no time
    // pass finds nothing new, and a wait with nothing left to give ends the run.
    if (until_ns <= now_ns_) return;
    // Checked after the return above, so a mere look at the input with an empty script does not
    // end the run. Waits for other purposes never throw this; they let the time pass.
    if (script_.empty()) throw ScriptEnded{};
  }
  const int end_requests = end_requests_;
  // Input, the display closing or a request to end ends the wait at the moment it happens,
  // with everything else that happens in that same moment.
  const auto ended = [&] {
    return !events.empty() || closed_ != was_closed || end_requests_ != end_requests;
  };
  while (!script_.empty() && NextEventTime() <= until_ns) {
    // With events due at 30, 30 and 50 ms and a wait until 100, both at 30 are delivered and the
    // wait returns at 30, leaving the third queued. An idle event delivers nothing, so the wait
    // goes on past it.
    if (ended() && NextEventTime() > now_ns_) return;
    // An event already overdue happens now; the clock never runs backwards.
    now_ns_ = std::max(now_ns_, NextEventTime());
    last_event_ns_ = now_ns_;
    // Copied and removed before it is applied: an action may then add to the script, and an event
    // that throws is not met again.
    const Event event = script_.front();
    script_.pop_front();
    Apply(event, events);
  }
  if (ended()) return;
  // Reached only when nothing ended the wait, which then lasts its full time.
  now_ns_ = std::max(now_ns_, until_ns);
}

void HeadlessHost::SpeakerStep(uint16_t hz, int64_t at_ns) {
  tones_.push_back({at_ns, hz});
  sound_end_ns_ = at_ns + kSpeakerStep_ns;
}

int64_t HeadlessHost::SpeakerFlush() {
  // The silence is logged where the last step ends, but the time returned is the present one, not
  // the end of the sound.
  tones_.push_back({sound_end_ns_, 0});
  return now_ns_;
}

// --- The PC on it.

HeadlessMachine::HeadlessMachine(const HeadlessSetup& setup)
    : PcMachine(static_cast<HeadlessHost&>(*this), ToPcSetup(setup)) {}

std::string HeadlessMachine::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(CharAt(column, row)));
  }
  return text;
}

// Two hex digits per column, so the attribute of column 3 starts at offset 4.
std::string HeadlessMachine::RowAttributes(int row) const {
  std::string text;
  char digits[3];
  for (int column = 1; column <= kScreenColumns; ++column) {
    std::snprintf(digits, sizeof digits, "%02X", AttrAt(column, row));
    text += digits;
  }
  return text;
}

// Column and row count from 1 and are not checked. The low byte of a cell word is the character
// and the high byte the attribute: 7487h is character 87h in 74h.
uint8_t HeadlessMachine::CharAt(int column, int row) const {
  return static_cast<uint8_t>(Video()[(row - 1) * kScreenColumns + column - 1] & 0xFF);
}

uint8_t HeadlessMachine::AttrAt(int column, int row) const {
  return static_cast<uint8_t>(Video()[(row - 1) * kScreenColumns + column - 1] >> 8);
}

KeyWord KeyForChar(char c) { return KeyForAscii(static_cast<uint8_t>(c)); }

}  // namespace molvek
