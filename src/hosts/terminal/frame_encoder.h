// Frames as terminal output: what changed since the frame the terminal shows, in the
// fewest bytes this encoder knows, with the colours and the cursor carried from one frame
// to the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "hosts/terminal/cp437.h"
#include "hosts/terminal/cursor_motion.h"
#include "hosts/terminal/frame_text.h"
#include "hosts/terminal/terminfo_codes.h"
#include "machine/types/video_types.h"

namespace molvek {

// Everything one frame shows.
struct Frame {
  VideoMemory cells{};
  int cursor_column = 1;  // 1-based, the hardware cursor
  int cursor_row = 1;
  bool cursor_visible = true;
  GlyphSet glyphs = GlyphSet::kCodePage;
  // The cell the mouse pointer stands on, -1 for none: the player acts there next, so a
  // frame's drawing ends on its row when it can.
  int pointer_cell = -1;
};

// The colours depth the terminal shows, from its codes: sixteen where it has at least 16
// colours, eight where it has 8, none otherwise.
ColorDepth DepthOf(const TerminalCodes& codes);

// The encoder answers a cursor motion which cells it may print again (CellsAgain): it knows
// what the terminal shows and the pen in force.
class FrameEncoder final : private CellsAgain {
 public:
  FrameEncoder(const TerminalCodes& codes, ColorDepth depth, TextEncoding encoding);

  // The terminal's size; cells beyond it are not drawn. Forgets what the terminal shows.
  void SetTerminalSize(int columns, int rows);

  // Appends to `out` what turns the terminal's screen into `frame`: the whole screen after
  // Forget(), otherwise the cells that look different, then the cursor. Appends nothing
  // when nothing changed. Only rows whose cells differ from the last frame's are looked at.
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
    uint32_t Key() const;
  };
  struct Glyph {
    std::string bytes;
    bool line_drawing = false;
    bool blank = false;       // a space: shows its background only
    bool repeatable = false;  // one plain byte, which every terminal's repeat repeats
  };
  Pen PenFor(uint8_t attribute, bool line_drawing) const;
  // The pen `cell` is drawn with, given the pen in force (a blank takes any foreground).
  Pen DrawingPen(const Glyph& glyph, uint8_t attribute) const;
  void SetPen(const Pen& pen, std::string& out) {
    if (!pen_ || !(*pen_ == pen)) ChangePen(pen, out);
  }
  void ChangePen(const Pen& pen, std::string& out);
  std::string PenChange(const Pen& pen) const;
  void MoveTo(int row, int column, std::string& out) {
    if (cursor_.row != row || cursor_.column != column || cursor_.pending_wrap) {
      motion_.Move(cursor_, row, column, *this, out);
    }
  }
  // CellsAgain, for the frame being encoded.
  std::optional<size_t> Cost(int row, int from, int to) const override;
  void Print(int row, int from, int to, std::string& out) const override;
  // The key two cells are compared by: blanks by their background only.
  uint32_t Look(uint16_t cell) const {
    return glyphs_[static_cast<size_t>(shown_glyphs_)][cell & 0xFF].blank ? blank_looks_[cell >> 8]
                                                                          : cell;
  }
  void Clear(const Frame& frame, std::string& out);
  void DrawCells(const Frame& frame, std::string& out);
  // Draws the cells of `row` that look different from what the terminal shows.
  void DrawRow(int row, const Frame& frame, std::string& out);
  void PlaceCursor(const Frame& frame, std::string& out);
  const Glyph& GlyphOf(uint8_t character, GlyphSet glyphs) const {
    return glyphs_[static_cast<size_t>(glyphs)][character];
  }

  const TerminalCodes& codes_;
  ColorDepth depth_;
  TextEncoding encoding_;
  std::array<std::array<Glyph, 256>, 2> glyphs_{};  // by glyph set
  std::array<Pen, 256> pens_{};                     // by attribute, without line drawing
  std::array<uint32_t, 256> blank_looks_{};         // a blank's look, by attribute
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;

  CursorMotion motion_;
  ReadyCodes repeat_;
  std::array<std::string, 16> foregrounds_;  // by terminal colour
  std::array<std::string, 8> backgrounds_;
  std::unordered_map<uint32_t, std::string> pen_changes_;  // by (pen in force, pen wanted)

  const Frame* frame_ = nullptr;  // the frame being encoded, while Encode runs

  // What the terminal shows, as far as known.
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  std::array<uint32_t, kScreenCells> shown_{};
  GlyphSet shown_glyphs_ = GlyphSet::kCodePage;
  // The cells of the last frame, and which of its rows the terminal shows as they are.
  VideoMemory encoded_{};
  std::array<bool, kScreenRows> row_shown_{};
  bool whole_ = true;
  std::optional<Pen> pen_;
  TerminalCursor cursor_;
  std::optional<bool> cursor_visible_;
  Frame eight_colour_;  // the frame as eight colours draw it
};

}  // namespace molvek
