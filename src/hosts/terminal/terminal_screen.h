// The terminal as a screen: the 80 x 25 cells at the top left, drawn from the terminal's
// terminfo description with only what changed sent, and the terminal given back exactly as
// it was found.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "hosts/terminal/cp437.h"
#include "hosts/terminal/frame_encoder.h"
#include "hosts/terminal/frame_text.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminfo_codes.h"
#include "machine/types/video_types.h"

namespace molvek {

class TerminalScreen {
 public:
  // Takes over standard input and output (which must be a terminal). Returns null and sets
  // `error` when the terminal cannot be driven.
  static std::unique_ptr<TerminalScreen> Open(std::string& error);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  ColorDepth Depth() const { return depth_; }
  bool Unicode() const { return encoding_ == TextEncoding::kUtf8; }

  // One line for the user when the program refused this terminal: what it lacks, the TERM
  // it has, and what works instead. Empty when it lacks nothing.
  std::string RefusalNote() const;

  // Shows `frame`: the cells that changed since the last frame and the cursor, in one
  // write; nothing is sent when nothing changed. A terminal smaller than 80 x 25 shows a
  // notice instead until it is large enough again. Mouse reporting starts after the first
  // frame.
  void Present(const Frame& frame);

  // Takes the terminal's new size; the next frame is drawn whole.
  void Resize();
  // True while the terminal, smaller than the screen, shows the notice asking for more room
  // instead of the frames.
  bool ShowsNotice() const { return notice_shown_ && !closed_; }

  // Leaves the screen for a stop of the process, and comes back to it after the stop.
  void Suspend();
  void Resume();

  void Bell();

  // Gives the terminal back: mouse reporting off, rendition reset, the cursor shown, the
  // normal screen and the terminal's own colours, the terminal modes as they were found,
  // then `last_frame` (if any) printed on the normal screen in colour. Later calls do
  // nothing.
  void Close(const Frame* last_frame);

 private:
  TerminalScreen() = default;
  // Raw input, no echo, output unprocessed: the modes the game runs in.
  void SetModes();
  // The modes, the screen of its own and the palette.
  void TakeTerminal();
  // What gives the terminal back its screen, rendition, cursor and colours.
  std::string LeaveCodes() const;
  void ShowNotice();
  void Write(std::string_view bytes) const;

  termios original_modes_{};
  TerminalCodes codes_;
  std::unique_ptr<FrameEncoder> encoder_;
  ColorDepth depth_ = ColorDepth::kNone;
  TextEncoding encoding_ = TextEncoding::kAscii;
  std::optional<PaletteCodes> palette_;  // none: the terminal keeps its own colours
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;

  std::string output_;  // one frame's bytes, sent in one write
  bool notice_shown_ = false;
  bool mouse_on_ = false;
  bool suspended_ = false;
  bool closed_ = false;
};

}  // namespace molvek
