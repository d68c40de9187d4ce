// The test double of the PC's host, and the PC on it: virtual time that jumps, keys and mouse
// events scripted at virtual times, a log of speaker tones and bells, and screen dumps. When
// the script is used up and the program waits for input, the run ends with ScriptEnded so a
// test can inspect the state: a test never hangs. Part of the tests, not of the program.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/pc_machine.h"

namespace molvek {

// Thrown when the program waits for input and the script has nothing more to give.
struct ScriptEnded {};

struct ToneEntry {
  int64_t time_ns;
  uint16_t hz;  // 0: speaker off
};

// The host itself: the script, virtual time and what the PC sent out.
class HeadlessHost : public Host {
 public:
  // --- Script. Each event happens `after_ms` after the previous event of the script
  // happened (the first: after the start of the run).
  void Key(KeyWord key, uint32_t after_ms = 0, uint8_t shift_flags = 0);
  // Keys for each character of `text` as a US keyboard types them.
  void Type(std::string_view text, uint32_t after_ms = 0);
  // The device moves to the cell (1-based column and row) with these buttons held.
  void Mouse(int column, int row, uint16_t buttons, uint32_t after_ms = 0);
  // A press of `buttons` at the cell and the release `hold_ms` later. A press is seen by the
  // program even when it is released before the program looks (the driver latches it).
  void Click(int column, int row, uint16_t buttons = kLeftButton, uint32_t after_ms = 0,
             uint32_t hold_ms = 0);
  // Events as a host decoded them, all at one moment.
  void Events(std::vector<HostEvent> decoded, uint32_t after_ms = 0);
  // Ctrl-Break (or the system's interrupt signal).
  void Break(uint32_t after_ms = 0);
  // The console's input fails with a run-time error (as a broken input device would).
  void Fail(int error_code, uint32_t after_ms = 0);
  // Something outside the program happens (a file is deleted, say) at that moment.
  void Do(std::function<void()> action, uint32_t after_ms = 0);
  // The player closes the display (the window, the terminal): nothing is seen any more.
  void CloseDisplay(uint32_t after_ms = 0);
  // The system asks the program to end (SIGTERM, a hang-up): the display closes, if it is
  // still open, and a wait for another run's lock ends.
  void EndRequest(uint32_t after_ms = 0);
  // Nothing happens for a while: the program keeps running (and its clock ticking).
  void Idle(uint32_t ms);
  bool ScriptDone() const { return script_.empty(); }

  // --- What tests read back.
  const std::vector<ToneEntry>& Tones() const { return tones_; }
  int Bells() const { return bells_; }
  int Presents() const { return presents_; }

  // --- Host.
  // A colour screen, a mouse, a tone log and a bell counter.
  HostDescription Description() const override;
  int64_t Now_ns() override { return now_ns_; }
  void WaitForInput(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) override;
  void Present(const PcFrame&) override { ++presents_; }
  void SpeakerStep(uint16_t hz, int64_t at_ns) override;
  int64_t SpeakerFlush() override;
  void Beep() override { ++bells_; }
  bool Closed() const override { return closed_; }
  int EndRequests() const override { return end_requests_; }

 private:
  struct Event {
    enum class Kind { kKey, kMouse, kEvents, kBreak, kIdle, kFail, kAction, kClose, kEnd } kind;
    int64_t after_ns;
    KeyWord key;
    uint8_t shift_flags;
    int column;
    int row;
    uint16_t buttons;
    std::function<void()> action;
    std::vector<HostEvent> decoded;
  };

  void Add(Event event) { script_.push_back(std::move(event)); }
  int64_t NextEventTime() const { return last_event_ns_ + script_.front().after_ns; }
  void Apply(const Event& event, std::vector<HostEvent>& events);

  int64_t now_ns_ = 0;
  int64_t last_event_ns_ = 0;
  std::deque<Event> script_;
  std::vector<ToneEntry> tones_;
  int64_t sound_end_ns_ = 0;
  int bells_ = 0;
  int presents_ = 0;
  bool closed_ = false;
  int end_requests_ = 0;
};

struct HeadlessSetup {
  uint16_t equipment_word = 0x0020;  // initial video mode 80 x 25 colour
  uint8_t video_mode = 3;
  EgaInformation ega{0, 3};
  uint8_t refresh_control = 0x12;  // a VGA answers 12h
  uint16_t mouse_status = 0xFFFF;  // 0: no driver
  // The ROM's font, answered for every selector; none: deterministic shapes of 16 and 14
  // lines (RomFontByte).
  std::optional<FontImage> rom_font;
  std::filesystem::path program_path = "/nonexistent/molvek";
  std::filesystem::path current_directory = ".";
};

// The PC on the headless host: what the tests run the program on.
class HeadlessMachine : public HeadlessHost, public PcMachine {
 public:
  explicit HeadlessMachine(const HeadlessSetup& setup = {});

  using HeadlessHost::Now_ns;
  int DriverShowCalls() const { return Driver().ShowCalls(); }
  int DriverHideCalls() const { return Driver().HideCalls(); }
  // A ROM font shape the machine answers with: the same deterministic bytes every run.
  static uint8_t RomFontByte(int code, int line) { return static_cast<uint8_t>(code * 7 + line); }

  // Screen dumps: a row's characters (raw codes), a row's attributes (two hex digits a cell).
  std::string RowText(int row) const;
  std::string RowAttributes(int row) const;
  uint8_t CharAt(int column, int row) const;
  uint8_t AttrAt(int column, int row) const;
};

// The key word a US keyboard gives for a printable ASCII character.
KeyWord KeyForChar(char c);

}  // namespace molvek
