// Frames as terminal output: what changed since the frame the terminal shows, in the
// fewest bytes this encoder knows, with the colours and the cursor carried from one frame
// to the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_text.h"
#include "platform/terminal/terminfo_codes.h"

namespace molvek {

// Everything one frame shows.
struct Frame {
  VideoMemory cells{};
  int cursor_column = 1;  // 1-based, the hardware cursor
  int cursor_row = 1;
  bool cursor_visible = true;
  GlyphSet glyphs = GlyphSet::kCodePage;
};

// The colours depth the terminal shows, from its codes: sixteen where it has at least 16
// colours, eight where it has 8, none otherwise.
ColorDepth DepthOf(const TerminalCodes& codes);

class FrameEncoder {
 public:
  FrameEncoder(const TerminalCodes& codes, ColorDepth depth, TextEncoding encoding);

  // The terminal's size; cells beyond it are not drawn. Forgets what the terminal shows.
  void SetTerminalSize(int columns, int rows);

  // Appends to `out` what turns the terminal's screen into `frame`: the whole screen after
  // Forget(), otherwise the cells that look different, then the cursor. Appends nothing
  // when nothing changed.
  void Encode(const Frame& frame, std::string& out);

  // The terminal's screen, rendition and cursor are unknown: the next frame is drawn whole,
  // and everything it needs is set again.
  void Forget();

 private:
  // How a cell's rendition is drawn: colours, bold, blink, reverse, line drawing.
  struct Pen {
    int foreground = -1;  // terminal colour, -1 none
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool line_drawing = false;
    bool operator==(const Pen&) const = default;
  };
  struct Glyph {
    std::string bytes;
    bool line_drawing = false;
  };

  Pen PenFor(uint8_t attribute, bool line_drawing) const;
  void SetPen(const Pen& pen, std::string& out);
  void MoveTo(int row, int column, const Frame& frame, std::string& out);
  std::string Horizontal(int row, int from, int to, const Frame& frame) const;
  std::string Vertical(int from, int to) const;
  // The key two cells are compared by: blanks by their background only.
  uint32_t Look(uint16_t cell) const;
  void Clear(const Frame& frame, std::string& out);
  void DrawCells(const Frame& frame, std::string& out);
  void PlaceCursor(const Frame& frame, std::string& out);
  const Glyph& GlyphOf(uint8_t character, GlyphSet glyphs) const;

  const TerminalCodes& codes_;
  ColorDepth depth_;
  TextEncoding encoding_;
  std::array<std::array<Glyph, 256>, 2> glyphs_{};  // by glyph set
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;

  // What the terminal shows, as far as known.
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  std::array<uint32_t, kScreenCells> shown_{};
  GlyphSet shown_glyphs_ = GlyphSet::kCodePage;
  bool whole_ = true;
  std::optional<Pen> pen_;
  std::optional<int> cursor_row_;
  std::optional<int> cursor_column_;
  std::optional<bool> cursor_visible_;
  bool pending_wrap_ = false;  // at the last column, the next character would wrap
  Frame eight_colour_;         // the frame as eight colours draw it
};

}  // namespace molvek
