// The machine that users run: the old PC's services on a modern terminal. Video memory is
// drawn through ncursesw (changed cells only, the mouse pointer laid over it), keys and
// mouse reports are read raw and decoded into BIOS key words and mouse-driver state, and the
// timer tick runs from inside the machine's own waits, which sleep in poll() until input, a
// signal or the next tick: no busy loop anywhere.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/speaker_audio.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/signal_pipe.h"
#include "platform/terminal/terminal_screen.h"

namespace molvek {

class TerminalMachine : public Machine {
 public:
  // Takes the terminal on standard input and output. Returns null and sets `error` when
  // there is no terminal that can be driven.
  static std::unique_ptr<TerminalMachine> Open(std::string& error);
  ~TerminalMachine() override;

  // Gives the terminal back as it was found and prints the last screen on it. Every end of
  // the program comes here (an ending signal too, from inside the machine); later calls do
  // nothing.
  void Shutdown();

  // What the user reads on standard error after the program refused this terminal.
  std::string RefusalNote() const { return screen_->RefusalNote(); }

  // --- Machine.
  uint16_t EquipmentWord() const override;
  uint8_t VideoMode() const override;
  void FlushKeyBuffer() override;
  void SetCursorShape(uint16_t cx) override { cursor_shape_ = cx; }
  void SetCursorPosition(int column, int row) override {
    cursor_column_ = column;
    cursor_row_ = row;
  }
  EgaInformation GetEgaInformation() override;
  uint8_t VideoRefreshControl() override { return 0x12; }
  RomFont GetFontInformation(uint8_t selector) override;
  void LoadUserFont(std::span<const uint8_t> image, uint16_t count, uint16_t first, uint8_t block,
                    uint8_t bytes_per_char) override;
  KeyWord ReadKey() override;
  bool KeyAvailable() override;
  uint8_t ShiftFlags() override { return shift_flags_; }
  uint16_t MouseResetDriver() override;
  void MouseShowPointer() override { driver_.Show(); }
  void MouseHidePointer() override { driver_.Hide(); }
  MouseStatus MouseQuery() override;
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
  void Bell() override { screen_->Bell(); }
  void Delay(uint32_t ms) override;
  void SetExtendedBreak(bool on) override { extended_break_ = on; }
  std::filesystem::path ProgramPath() const override;
  std::filesystem::path CurrentDirectory() const override;

 private:
  TerminalMachine() = default;

  int64_t Now_ns() const;
  Frame CurrentFrame(bool with_pointer) const;
  void Present();
  // Runs what is due and takes the input that is there; sleeps first, at most until
  // `until_ns`, when nothing is there (sooner for the next tick or an Esc deadline).
  // Returns true when input events arrived.
  bool Pump(int64_t until_ns);
  void ReadInput(int64_t now_ns);
  void Handle(const InputEvent& event);
  void HandleSignals();
  void RunDueTicks();
  void WaitUntil(int64_t target_ns);

  SignalPipe signals_;  // first: the handlers are in place before ncurses starts
  std::unique_ptr<TerminalScreen> screen_;
  int64_t start_ns_ = 0;
  int64_t ticks_run_ = 0;
  bool in_tick_ = false;

  InputDecoder decoder_;
  std::vector<InputEvent> events_;
  std::deque<KeyInput> keys_;
  uint8_t shift_flags_ = 0;
  bool extended_break_ = false;
  bool break_pending_ = false;

  MouseDriverState driver_;
  uint16_t buttons_held_ = 0;     // as the terminal reports them
  uint16_t buttons_ignored_ = 0;  // pressed outside the pointer's range: not clicks
  uint16_t buttons_latched_ = 0;  // pressed since the last query: shown down once

  uint16_t cursor_shape_ = 0x0607;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  GlyphSet glyphs_ = GlyphSet::kCodePage;

  SpeakerAudio speaker_;
  bool sounding_ = false;  // tones were set since the last SpeakerOff
};

}  // namespace molvek
