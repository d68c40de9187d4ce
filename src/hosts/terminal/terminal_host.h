// The PC's host on a modern terminal: frames written in the terminal's own control strings,
// read from its terminfo description (changed cells only, the mouse pointer laid over
// them), keys and mouse reports read raw and decoded, the speaker on the sound card, and
// waits that sleep in ppoll() until input, a signal or the deadline.
// A hang-up or SIGTERM closes the display: the PC then leaves the games as Esc does, the
// scores are saved, and the front end ends with the signal's own status; one during a wait
// for another run's lock (or a second one) ends that wait at once. Ctrl-Z (or SIGTSTP)
// gives the terminal back and stops the process, as in every terminal program; once it is
// continued the screen is drawn again, and the time it was stopped is left out of the PC's
// clock. A terminal too small for the screen holds the game while it says so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/audio/speaker_audio.h"
#include "hosts/signal/signal_pipe.h"
#include "hosts/terminal/input_decoder.h"
#include "hosts/terminal/terminal_screen.h"
#include "pc/host.h"

namespace molvek {

class TerminalHost final : public Host {
 public:
  // Takes the terminal on standard input and output. Returns null and sets `error` when
  // there is no terminal that can be driven. Time comes from `clock`.
  static std::unique_ptr<TerminalHost> Open(std::string& error, HostClock clock = {});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Gives the terminal back as it was found, with `last_frame` (if any) printed on it. Every
  // end of the program comes here; later calls do nothing. After a hang-up nothing written
  // can block.
  void Shutdown(const PcFrame* last_frame);

  // The signal that closed the display (SIGHUP, SIGTERM), 0 while it is open.
  int ClosingSignal() const { return closing_signal_; }
  // What this terminal lacks for the game, for a line on standard error after a refusal;
  // empty when nothing is missing.
  std::string RefusalNote() const { return screen_ ? screen_->RefusalNote() : refusal_note_; }

  // --- Host.
  // Colour or monochrome by what the terminal shows; a mouse (a terminal that sends no mouse
  // reports is played by keys), the sound card, the terminal's own bell and font.
  HostDescription Description() const override;
  int64_t Now_ns() override { return clock_(); }
  // Sleeps in ppoll() on the terminal and the signal pipe, at most until an Esc sequence's
  // deadline; SIGINT comes as a break, a hang-up or SIGTERM closes the display.
  void WaitForInput(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) override;
  // Sends the cells that changed (the pointer laid over them) through the terminal screen.
  void Present(const PcFrame& frame) override;
  void SpeakerStep(uint16_t hz, int64_t at_ns) override;
  int64_t SpeakerFlush() override;
  void Beep() override;  // the terminal's bell
  bool Holding() const override;
  int64_t Stopped_ns() const override { return stopped_ns_; }
  bool Closed() const override { return closing_signal_ != 0; }
  int EndRequests() const override { return end_requests_; }

 private:
  TerminalHost() = default;

  void ReadInput();
  // Once the display is closed: sleeps until `until_ns` or a signal, and takes the signals.
  void SleepClosed(int64_t until_ns, std::vector<HostEvent>& events);
  // Acts on `signals` in order, and on those that arrive meanwhile.
  void HandleSignals(std::vector<int> signals, std::vector<HostEvent>& events);
  // Gives the terminal back, stops the process and takes the terminal again once it is
  // continued; the signals that came meanwhile are added to `pending`.
  void Stop(std::deque<int>& pending);
  void CloseDisplay(int signal);

  SignalPipe signals_;  // first: the handlers are in place before the screen takes the terminal
  std::unique_ptr<TerminalScreen> screen_;
  HostClock clock_;
  InputDecoder decoder_;
  std::vector<InputEvent> decoded_;
  Frame shown_{};  // the last frame shown, as shown: drawn again after a stop or a resize
  // Where the pointer stood in it (-1 nowhere), and the cell word it covered.
  int pointer_cell_ = -1;
  uint16_t under_pointer_ = 0x0720;
  bool shown_valid_ = false;
  SpeakerAudio speaker_;
  int closing_signal_ = 0;
  int end_requests_ = 0;
  std::string refusal_note_;  // kept when the terminal is given back
  int64_t stopped_ns_ = 0;
};

// The PC's event for an event the terminal's input decoder found.
HostEvent ToHostEvent(const InputEvent& event);

// Terminal frame of a PC frame, with the pointer laid over the cells when it is shown.
Frame TerminalFrame(const PcFrame& frame, bool with_pointer);
// The same, made in `out`.
void MakeTerminalFrame(const PcFrame& frame, bool with_pointer, Frame& out);

}  // namespace molvek
