// The test double of every machine service: virtual time that jumps, keys and mouse events
// scripted at virtual times, ticks driven from virtual time, a log of speaker tones, and
// settable equipment. When the script is used up and the program waits for input, the run
// ends with ScriptEnded so a test can inspect the state: a test never hangs.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace molvek {

// Thrown when the program waits for input and the script has nothing more to give.
struct ScriptEnded {};

struct HeadlessSetup {
  uint16_t equipment_word = 0x0020;  // initial video mode 80 x 25 colour
  uint8_t video_mode = 3;
  EgaInformation ega{0, 3};
  uint8_t refresh_control = 0x12;  // a VGA answers 12h
  uint16_t mouse_status = 0xFFFF;  // 0: no driver
  std::filesystem::path program_path = "/nonexistent/molvek";
  std::filesystem::path current_directory = ".";
  int64_t speaker_step_ns = 50'000;
};

struct ToneEntry {
  int64_t time_ns;
  uint16_t hz;  // 0: speaker off
};

class HeadlessMachine : public Machine {
 public:
  explicit HeadlessMachine(HeadlessSetup setup = {});

  // --- Script. Each event happens `after_ms` after the previous event of the script
  // happened (the first: after the start of the run).
  void Key(KeyWord key, uint32_t after_ms = 0, uint8_t shift_flags = 0);
  // Keys for each character of `text` as a US keyboard types them.
  void Type(std::string_view text, uint32_t after_ms = 0);
  // The device moves to the cell (1-based column and row) with these buttons held.
  void Mouse(int column, int row, uint16_t buttons, uint32_t after_ms = 0);
  // A press of `buttons` at the cell and the release `hold_ms` later. The program sees the
  // press only if it reads the mouse while the button is down: with a hold of 0 the release
  // comes in the same instant and the click is lost, so give real clicks a hold (50 ms).
  void Click(int column, int row, uint16_t buttons = kLeftButton, uint32_t after_ms = 0,
             uint32_t hold_ms = 0);
  // The console's input fails with a run-time error (as a broken input device would).
  void Fail(int error_code, uint32_t after_ms = 0);
  // Something outside the program happens (a file is deleted, say) at that moment.
  void Do(std::function<void()> action, uint32_t after_ms = 0);
  // Nothing happens for a while: the program keeps running (and its clock ticking).
  void Idle(uint32_t ms);
  bool ScriptDone() const { return script_.empty(); }

  // --- What tests read back.
  int64_t Now_ns() const { return now_ns_; }
  int64_t TicksRun() const { return ticks_run_; }
  const std::vector<ToneEntry>& Tones() const { return tones_; }
  int Bells() const { return bells_; }
  uint16_t CursorShape() const { return cursor_shape_; }
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  bool ExtendedBreak() const { return extended_break_; }
  const MouseDriverState& Driver() const { return driver_; }
  int DriverShowCalls() const { return show_calls_; }
  int DriverHideCalls() const { return hide_calls_; }
  const std::vector<uint8_t>& LoadedFont() const { return loaded_font_; }
  uint8_t LoadedBytesPerChar() const { return loaded_bytes_per_char_; }
  // A ROM font shape the machine answers with: the same deterministic bytes every run.
  static uint8_t RomFontByte(int code, int line) { return static_cast<uint8_t>(code * 7 + line); }

  // Screen dumps: a row's characters (raw codes), a row's attributes (two hex digits a cell).
  std::string RowText(int row) const;
  std::string RowAttributes(int row) const;
  uint8_t CharAt(int column, int row) const;
  uint8_t AttrAt(int column, int row) const;

  // --- Machine.
  uint16_t EquipmentWord() const override { return setup_.equipment_word; }
  uint8_t VideoMode() const override { return setup_.video_mode; }
  void FlushKeyBuffer() override { keys_.clear(); }
  void SetCursorShape(uint16_t cx) override { cursor_shape_ = cx; }
  void SetCursorPosition(int column, int row) override {
    cursor_column_ = column;
    cursor_row_ = row;
  }
  EgaInformation GetEgaInformation() override { return setup_.ega; }
  uint8_t VideoRefreshControl() override { return setup_.refresh_control; }
  RomFont GetFontInformation(uint8_t selector) override;
  void LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first, uint8_t block,
                    uint8_t bytes_per_char) override;
  KeyWord ReadKey() override;
  bool KeyAvailable() override;
  uint8_t ShiftFlags() override { return shift_flags_; }
  uint16_t MouseResetDriver() override;
  void MouseShowPointer() override;
  void MouseHidePointer() override;
  MouseStatus MouseQuery() override { return driver_.Status(); }
  void MouseSetPosition(uint16_t x, uint16_t y) override { driver_.SetPosition(x, y); }
  void MouseSetHorizontalRange(uint16_t min_x, uint16_t max_x) override {
    driver_.SetHorizontalRange(min_x, max_x);
  }
  void MouseSetVerticalRange(uint16_t min_y, uint16_t max_y) override {
    driver_.SetVerticalRange(min_y, max_y);
  }
  void MouseSetTextPointer(uint16_t selector, uint16_t screen_mask, uint16_t cursor_mask) override;
  void SpeakerTone(uint16_t hz) override;
  void SpeakerOff() override;
  void Bell() override { ++bells_; }
  void Delay(uint32_t ms) override { AdvanceTo(now_ns_ + int64_t{ms} * 1'000'000); }
  void SetExtendedBreak(bool on) override { extended_break_ = on; }
  std::filesystem::path ProgramPath() const override { return setup_.program_path; }
  std::filesystem::path CurrentDirectory() const override { return setup_.current_directory; }

 private:
  struct Event {
    enum class Kind { kKey, kMouse, kIdle, kFail, kAction } kind;
    int64_t after_ns;
    KeyWord key;
    uint8_t shift_flags;
    int column;
    int row;
    uint16_t buttons;
    std::function<void()> action;
  };

  // Moves virtual time forward to `target_ns`, running every tick and scripted event that
  // falls due on the way, in time order.
  void AdvanceTo(int64_t target_ns);
  int64_t NextEventTime() const { return last_event_ns_ + script_.front().after_ns; }
  int64_t NextTickTime() const { return TickTime_ns(ticks_run_ + 1); }
  void Apply(const Event& event);

  HeadlessSetup setup_;
  int64_t now_ns_ = 0;
  int64_t last_event_ns_ = 0;
  int64_t ticks_run_ = 0;
  std::deque<Event> script_;
  std::deque<KeyWord> keys_;
  uint8_t shift_flags_ = 0;
  MouseDriverState driver_;
  bool driver_present_ = false;
  int show_calls_ = 0;
  int hide_calls_ = 0;
  std::vector<ToneEntry> tones_;
  int bells_ = 0;
  uint16_t cursor_shape_ = 0x0607;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  bool extended_break_ = false;
  std::vector<uint8_t> loaded_font_;
  uint8_t loaded_bytes_per_char_ = 0;
};

// The key word a US keyboard gives for a printable ASCII character.
KeyWord KeyForChar(char c);

}  // namespace molvek
