// The terminal as a screen: ncursesw draws the 80 x 25 cells at the top left, sends only
// what changed, and gives the terminal back exactly as it found it.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_text.h"

namespace molvek {

// Everything one frame shows.
struct Frame {
  VideoMemory cells{};
  int cursor_column = 1;  // 1-based, the hardware cursor
  int cursor_row = 1;
  bool cursor_visible = true;
  GlyphSet glyphs = GlyphSet::kCodePage;
};

class TerminalScreen {
 public:
  // Starts ncursesw on standard input and output (which must be a terminal). Returns null
  // and sets `error` when the terminal cannot be driven.
  static std::unique_ptr<TerminalScreen> Open(std::string& error);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  ColorDepth Depth() const { return depth_; }
  bool Unicode() const { return encoding_ == TextEncoding::kUtf8; }
  // True when the terminal's description says it reports mouse events.
  bool HasMouse() const { return has_mouse_; }

  // Shows `frame`: the cells that changed since the last frame, the cursor, one refresh;
  // nothing is sent when nothing changed. A terminal smaller than 80 x 25 shows a notice
  // instead until it is large enough again. Mouse reporting starts after the first frame.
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

  // Gives the terminal back: mouse reporting off, ncurses ended, the terminal modes as they
  // were found, the cursor shown, then `last_frame` (if any) printed on the normal screen in
  // colour. Later calls do nothing.
  void Close(const Frame* last_frame);

 private:
  TerminalScreen() = default;
  void DrawCell(int index, uint16_t cell, GlyphSet glyphs);
  void ShowNotice();
  void MouseReporting(bool on);
  void WriteDirect(std::string_view bytes) const;

  termios original_modes_{};
  void* screen_ = nullptr;  // the ncurses SCREEN
  ColorDepth depth_ = ColorDepth::kNone;
  TextEncoding encoding_ = TextEncoding::kAscii;
  bool has_mouse_ = false;
  std::string cursor_normal_;   // terminfo cnorm
  std::string attributes_off_;  // terminfo sgr0

  Frame shown_;
  bool shown_valid_ = false;  // false: the next frame is drawn whole
  bool notice_shown_ = false;
  int cursor_state_ = -1;  // visibility last given to curs_set
  bool mouse_on_ = false;
  bool suspended_ = false;
  bool closed_ = false;
};

}  // namespace molvek
