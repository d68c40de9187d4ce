/*
 * Turns successive screens of character cells into terminal bytes by keeping a model of what the
 * terminal shows (a look per cell, the pen, the cursor) and sending what differs from it. The
 * constructor works out glyphs, pens and the looks of blanks beforehand, so drawing is mostly
 * table lookup. Encode clears first when the model is void or the glyph set has changed; then
 * DrawCells picks and orders the rows, DrawRow moves, sets the pen and prints, and PlaceCursor
 * comes last. Code that sends bytes must update the model in the same step, because later skips
 * and motions rely on it.
 */
#include "hosts/terminal/frame_encoder.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace molvek {
namespace {

// The name a line-drawing shape has in a terminfo acsc map.
char AcsName(LineArt art) {
  switch (art) {
    case LineArt::kHorizontal:
      return 'q';
    case LineArt::kVertical:
      return 'x';
    case LineArt::kTopLeft:
      return 'l';
    case LineArt::kTopRight:
      return 'k';
    case LineArt::kBottomLeft:
      return 'm';
    case LineArt::kBottomRight:
      return 'j';
    case LineArt::kTeeLeft:
      return 't';
    case LineArt::kTeeRight:
      return 'u';
    case LineArt::kTeeTop:
      return 'w';
    case LineArt::kTeeBottom:
      return 'v';
    case LineArt::kCross:
      return 'n';
    // The map has one name for a shaded cell, so the three densities come out alike.
    case LineArt::kLightShade:
    case LineArt::kMediumShade:
    case LineArt::kDarkShade:
      return 'a';
    case LineArt::kFullBlock:
      return '0';
    case LineArt::kNone:
      break;
  }
  // Zero means the shape has no name; the constructor then falls back to ASCII.
  return 0;
}

// Several rendition strings as few bytes: every select-graphic-rendition sequence
// (ESC [ ... m) among them joins one, after the other bytes in their order.
std::string JoinRendition(std::span<const std::string_view> parts) {
  // Parameters keep the order of their parts, which PenChange needs: a reset must come before what
  // it would otherwise wipe. ESC[0m, ESC[1m and ESC[31m become ESC[0;1;31m, 9 bytes instead of 13.
  std::string other;
  std::string parameters;
  bool any = false;
  for (const std::string_view part : parts) {
    size_t at = 0;
    while (at < part.size()) {
      if (part[at] == '\x1B' && at + 1 < part.size() && part[at + 1] == '[') {
        size_t end = at + 2;
        // A sequence that is cut short, ends in another letter or holds another byte, as ESC[?5m
        // does, fails the test for 'm' below and is copied byte by byte.
        while (end < part.size() && ((part[end] >= '0' && part[end] <= '9') || part[end] == ';')) {
          ++end;
        }
        if (end < part.size() && part[end] == 'm') {
          if (any) parameters += ';';
          if (end == at + 2) {
            parameters += '0';  // no parameter: a reset
          } else {
            parameters.append(part, at + 2, end - at - 2);
          }
          any = true;
          at = end + 1;
          continue;
        }
      }
      other += part[at++];
    }
  }
  if (any) {
    other += "\x1B[";
    other += parameters;
    other += 'm';
  }
  return other;
}

}  // namespace

ColorDepth DepthOf(const TerminalCodes& codes) {
  // Both setters are needed, however many colours are claimed: 256 colours without a background
  // code still give kNone.
  if (!codes.foreground || !codes.background) return ColorDepth::kNone;
  if (codes.colors >= 16) return ColorDepth::kSixteen;
  if (codes.colors >= 8) return ColorDepth::kEight;
  return ColorDepth::kNone;
}

uint32_t FrameEncoder::Pen::Key() const {
  // Each field gets its own bits. The colours are shifted up by one so that -1 packs as 0: the
  // foreground takes 0 to 16 in bits 0-4, the background 0 to 8 in bits 5-8, the flags bits 9-12.
  // A key therefore stays below 0x2000, which ChangePen counts on.
  return static_cast<uint32_t>(foreground + 1) | static_cast<uint32_t>(background + 1) << 5 |
         (bold ? 1u << 9 : 0u) | (blink ? 1u << 10 : 0u) | (reverse ? 1u << 11 : 0u) |
         (line_drawing ? 1u << 12 : 0u);
}

FrameEncoder::FrameEncoder(const TerminalCodes& codes, ColorDepth depth, TextEncoding encoding)
    : codes_(codes), depth_(depth), encoding_(encoding), motion_(codes) {
  // Both switches are required: without the one back, text after a line shape would stay in the
  // alternate set.
  const bool line_drawing = !codes_.alt_charset_on.empty() && !codes_.alt_charset_off.empty();
  for (const GlyphSet set : {GlyphSet::kCodePage, GlyphSet::kLoaded}) {
    auto& table = glyphs_[static_cast<size_t>(set)];
    for (int code = 0; code < 256; ++code) {
      Glyph& glyph = table[static_cast<size_t>(code)];
      const auto character = static_cast<uint8_t>(code);
      if (encoding_ == TextEncoding::kUtf8) {
        AppendUtf8(glyph.bytes, Cp437ToUnicode(character, set));
      } else {
        // In the loaded set these codes show other pictures, so the line shape of the same code in
        // the code page must not stand in for them.
        const bool loaded =
            set == GlyphSet::kLoaded && code >= kFirstLoadedGlyph && code <= kLastLoadedGlyph;
        if (const char name = AcsName(Cp437LineArt(character)); line_drawing && !loaded && name) {
          const std::string& map = codes_.alt_charset_map;
          // The map is a run of pairs, the name and then the byte to send for it; an odd byte at
          // the end is ignored.
          for (size_t at = 0; at + 1 < map.size(); at += 2) {
            if (map[at] == name) {
              glyph.bytes = std::string(1, map[at + 1]);
              glyph.line_drawing = true;
              break;
            }
          }
        }
        if (glyph.bytes.empty()) glyph.bytes = std::string(1, Cp437ToAscii(character, set));
      }
      glyph.blank = glyph.bytes == " ";
      // Terminals that repeat only plain characters (tmux) would drop the rest of a run of
      // pictures: only a one-byte character is repeated.
      glyph.repeatable = glyph.bytes.size() == 1 && static_cast<uint8_t>(glyph.bytes[0]) < 0x80;
    }
  }
  for (int attribute = 0; attribute < 256; ++attribute) {
    // The looks of blanks start at 0x10000, above any 16-bit cell, so a blank never compares equal
    // to a printed character. With sixteen colours, attributes 0x17 and 0x1E both have terminal
    // background 4 and give 0x10050, so changing one blank into the other sends nothing.
    const Pen pen = PenFor(static_cast<uint8_t>(attribute), false);
    pens_[static_cast<size_t>(attribute)] = pen;
    // A blank shows its background and nothing else.
    blank_looks_[static_cast<size_t>(attribute)] = 0x10000u |
                                                   static_cast<uint32_t>(pen.background + 1) << 4 |
                                                   (pen.reverse ? 2u : 0u) | (pen.blink ? 1u : 0u);
  }
  for (int color = 0; color < 16; ++color) {
    // Indexed by terminal colour, the numbering PenFor produces, not by the attribute's own colour
    // bits.
    if (codes_.foreground) foregrounds_[static_cast<size_t>(color)] = codes_.foreground(color);
    if (codes_.background && color < 8) {
      backgrounds_[static_cast<size_t>(color)] = codes_.background(color);
    }
  }
  repeat_ = ReadyCodes(codes_.repeat, kScreenColumns + 1);
  Forget();
}

void FrameEncoder::SetTerminalSize(int columns, int rows) {
  // At least 1 each, so that columns_ - 1 and rows_ - 1 in DrawRow are real positions.
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  Forget();
}

void FrameEncoder::Forget() {
  // The encoded_ cells may stay, since DrawCells does not compare a row whose row_shown_ is false.
  // kUnknown equals no look, so every cell counts as different. The tables and pen_changes_ depend
  // on the codes alone and stay valid.
  whole_ = true;
  shown_.fill(kUnknown);
  row_shown_.fill(false);
  pen_.reset();
  cursor_ = TerminalCursor{};
  cursor_visible_.reset();
}

FrameEncoder::Pen FrameEncoder::PenFor(uint8_t attribute, bool line_drawing) const {
  // An attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
  // A flag is set only when the terminal has a code for it; otherwise two pens would differ with
  // no bytes to tell them apart.
  Pen pen;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  pen.blink = (attribute & 0x80) != 0 && !codes_.blink.empty();
  pen.line_drawing = line_drawing;
  switch (depth_) {
    case ColorDepth::kSixteen:
      // TerminalColor drops the bright bit, so it is added back: adapter colour 12 becomes 1 + 8 =
      // 9.
      pen.foreground = TerminalColor(foreground) + (foreground & 8);
      pen.background = TerminalColor(background);
      break;
    case ColorDepth::kEight:
      pen.foreground = TerminalColor(foreground);
      pen.background = TerminalColor(background);
      pen.bold = (foreground & 8) != 0 && !codes_.bold.empty();
      break;
    case ColorDepth::kNone:
      pen.bold = (foreground & 8) != 0 && !codes_.bold.empty();
      // Without colours, any background but black becomes reverse video, so 0x1F is drawn bold and
      // reversed.
      pen.reverse = background != 0 && !codes_.reverse.empty();
      break;
  }
  return pen;
}

FrameEncoder::Pen FrameEncoder::DrawingPen(const Glyph& glyph, uint8_t attribute) const {
  Pen pen = pens_[attribute];
  pen.line_drawing = glyph.line_drawing;
  if (glyph.blank && pen_) {
    // Any pen with the blank's background draws it.
    const Pen blank = pen;
    // Foreground, bold and line drawing are kept from the pen in force, as a space does not show
    // them. After red text on black, a space with attribute 0x07 then needs no pen change at all.
    pen = *pen_;
    pen.background = blank.background;
    pen.reverse = blank.reverse;
    pen.blink = blank.blink;
  }
  return pen;
}

void FrameEncoder::ChangePen(const Pen& pen, std::string& out) {
  // The old pen's key fills the upper half and the new pen's the lower. 0xFFFF stands for an
  // unknown pen and cannot clash with a real key. The change depends on nothing but these two
  // pens, so its string can be kept for good.
  const uint32_t key = (pen_ ? pen_->Key() : 0xFFFFu) << 16 | pen.Key();
  auto found = pen_changes_.find(key);
  if (found == pen_changes_.end()) found = pen_changes_.emplace(key, PenChange(pen)).first;
  out += found->second;
  // Set after PenChange has run, because that reads pen_ as the pen to start from.
  pen_ = pen;
}

std::string FrameEncoder::PenChange(const Pen& pen) const {
  std::array<std::string_view, 8> list{};
  size_t count = 0;
  auto add = [&](std::string_view part) { list[count++] = part; };
  // Attributes and colours are taken away only by switching everything off. So a flag that goes,
  // or a colour that returns to none, forces a reset, and what the new pen still needs is set
  // again below.
  const bool reset = !pen_ || (pen_->bold && !pen.bold) || (pen_->blink && !pen.blink) ||
                     (pen_->reverse && !pen.reverse) ||
                     (pen_->foreground >= 0 && pen.foreground < 0) ||
                     (pen_->background >= 0 && pen.background < 0);
  Pen from = pen_.value_or(Pen{});
  if (reset) {
    add(codes_.attributes_off);
    // An unknown pen is taken to be drawing lines, so the charset is switched back explicitly
    // unless the reset code already contains that switch.
    const bool was_drawing_lines = !pen_ || pen_->line_drawing;
    const bool resets_charset =
        !codes_.alt_charset_off.empty() &&
        codes_.attributes_off.find(codes_.alt_charset_off) != std::string::npos;
    from = Pen{};
    from.line_drawing = was_drawing_lines && !resets_charset;
  }
  if (pen.bold && !from.bold) add(codes_.bold);
  if (pen.blink && !from.blink) add(codes_.blink);
  if (pen.reverse && !from.reverse) add(codes_.reverse);
  if (pen.foreground >= 0 && pen.foreground != from.foreground) {
    add(foregrounds_[static_cast<size_t>(pen.foreground)]);
  }
  if (pen.background >= 0 && pen.background != from.background) {
    add(backgrounds_[static_cast<size_t>(pen.background)]);
  }
  if (pen.line_drawing != from.line_drawing) {
    add(pen.line_drawing ? codes_.alt_charset_on : codes_.alt_charset_off);
  }
  return JoinRendition(std::span<const std::string_view>(list.data(), count));
}

std::optional<size_t> FrameEncoder::Cost(int row, int from, int to) const {
  // Any cell that fails ends the whole stretch: it must already be shown as this frame wants it,
  // and the pen in force must be able to draw it. Three ASCII cells cost 3 bytes, three box lines
  // in UTF-8 cost 9.
  if (!pen_) return std::nullopt;
  size_t size = 0;
  for (int column = from; column < to; ++column) {
    const auto at = static_cast<size_t>(row * kScreenColumns + column);
    const uint16_t cell = frame_->cells[at];
    const Glyph& glyph = GlyphOf(static_cast<uint8_t>(cell & 0xFF), frame_->glyphs);
    Pen pen = pens_[cell >> 8];
    pen.line_drawing = glyph.line_drawing;
    const bool blank_fits = glyph.blank && pen.background == pen_->background &&
                            pen.reverse == pen_->reverse && pen.blink == pen_->blink;
    if (shown_[at] != Look(cell) || !(pen == *pen_ || blank_fits)) return std::nullopt;
    size += glyph.bytes.size();
  }
  return size;
}

void FrameEncoder::Print(int row, int from, int to, std::string& out) const {
  // Makes no checks of its own: it is valid only for a stretch that Cost has just accepted, with
  // pen and screen unchanged since.
  for (int column = from; column < to; ++column) {
    const uint16_t cell = frame_->cells[static_cast<size_t>(row * kScreenColumns + column)];
    out += GlyphOf(static_cast<uint8_t>(cell & 0xFF), frame_->glyphs).bytes;
  }
}

void FrameEncoder::Clear(const Frame& frame, std::string& out) {
  // With the pen unknown, the SetPen below must send a full reset, whatever was in force before.
  pen_.reset();
  if (codes_.clear.empty()) {
    SetPen(Pen{}, out);
    return;
  }
  // What the cells hold after the clear. It stays unknown where the background left by the clear
  // cannot be relied on, and then every cell is drawn.
  uint32_t fill = kUnknown;
  if (depth_ == ColorDepth::kNone) {
    SetPen(Pen{}, out);
    fill = Look(0x0720);
  } else if (codes_.back_color_erase) {
    // The clear paints the background most blanks have.
    std::array<int, 16> blanks{};
    for (const uint16_t cell : frame.cells) {
      // Counted by the attribute's upper four bits, background and blink. If most blanks have
      // attribute 0x17, entry 1 wins and the screen is cleared with 0x17; those blanks then need
      // no drawing. Without blanks entry 0 wins, which gives 0x07.
      if (Look(cell) & 0x10000u) ++blanks[(cell >> 12) & 0x0F];
    }
    const auto most = std::max_element(blanks.begin(), blanks.end()) - blanks.begin();
    const auto attribute = static_cast<uint8_t>(most << 4 | 0x07);
    SetPen(PenFor(attribute, false), out);
    fill = Look(static_cast<uint16_t>(attribute << 8 | ' '));
  } else {
    SetPen(Pen{}, out);
  }
  // Goes out after the pen, since a terminal that erases with the background colour uses the one
  // in force. It also homes the cursor, hence the known place below.
  out += codes_.clear;
  shown_.fill(fill);
  row_shown_.fill(false);
  cursor_ = TerminalCursor{0, 0, false};
}

void FrameEncoder::DrawCells(const Frame& frame, std::string& out) {
  const int rows = std::min(rows_, kScreenRows);
  // The rows that may look different: those not drawn since the terminal forgot them, and
  // those whose cells changed since the last frame.
  std::array<int, kScreenRows> dirty{};
  int count = 0;
  for (int row = 0; row < rows; ++row) {
    const auto first = static_cast<size_t>(row * kScreenColumns);
    // Compares raw cells, which is cheap but stricter than Look: a row where only the foreground
    // of blanks changed passes here, and DrawRow then sends nothing for it.
    if (row_shown_[static_cast<size_t>(row)] &&
        std::memcmp(&frame.cells[first], &encoded_[first], kScreenColumns * sizeof(uint16_t)) ==
            0) {
      continue;
    }
    dirty[static_cast<size_t>(count++)] = row;
  }
  // The pointer's row goes last: the next change (a click's marker) is likeliest there, and
  // the cursor is then near it.
  if (frame.pointer_cell >= 0 && count > 1) {
    const int pointer_row = frame.pointer_cell / kScreenColumns;
    const auto found = std::find(dirty.begin(), dirty.begin() + count, pointer_row);
    // Rotating keeps the other rows in order: rows 2, 5, 9 with the pointer on 5 become 2, 9, 5.
    if (found != dirty.begin() + count) std::rotate(found, found + 1, dirty.begin() + count);
  }
  // A row whose first change the pen in force draws goes first: a frame of a few changes
  // in different colours (a move and the clock) then changes the pen once less.
  if (pen_ && count > 1) {
    // This runs after the pointer's row was placed and may move that row to the front as well.
    for (int i = 0; i < count; ++i) {
      const int row = dirty[static_cast<size_t>(i)];
      const auto first = static_cast<size_t>(row * kScreenColumns);
      const int columns = std::min(columns_, kScreenColumns);
      int column = 0;
      while (column < columns && shown_[first + static_cast<size_t>(column)] ==
                                     Look(frame.cells[first + static_cast<size_t>(column)])) {
        ++column;
      }
      // No cell of this row looks different, so it says nothing about the pen.
      if (column == columns) continue;
      const uint16_t cell = frame.cells[first + static_cast<size_t>(column)];
      if (DrawingPen(GlyphOf(static_cast<uint8_t>(cell & 0xFF), frame.glyphs),
                     static_cast<uint8_t>(cell >> 8)) == *pen_) {
        std::rotate(dirty.begin(), dirty.begin() + i, dirty.begin() + i + 1);
        break;
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    const int row = dirty[static_cast<size_t>(i)];
    DrawRow(row, frame, out);
    const auto first = static_cast<size_t>(row * kScreenColumns);
    std::copy_n(&frame.cells[first], kScreenColumns, &encoded_[first]);
    row_shown_[static_cast<size_t>(row)] = true;
  }
}

void FrameEncoder::DrawRow(int row, const Frame& frame, std::string& out) {
  const int columns = std::min(columns_, kScreenColumns);
  for (int column = 0; column < columns; ++column) {
    const auto at = static_cast<size_t>(row * kScreenColumns + column);
    const uint16_t cell = frame.cells[at];
    const uint32_t look = Look(cell);
    // Skipped cells cost nothing here; the next MoveTo crosses them, perhaps by printing them
    // again through Cost and Print.
    if (shown_[at] == look) continue;
    const bool last_column = column == columns_ - 1;
    // The terminal's bottom right cell would scroll a terminal that wraps at once.
    if (last_column && row == rows_ - 1 && codes_.auto_margins && !codes_.late_wrap) continue;

    const Glyph& glyph = GlyphOf(static_cast<uint8_t>(cell & 0xFF), frame.glyphs);
    const Pen pen = DrawingPen(glyph, static_cast<uint8_t>(cell >> 8));
    MoveTo(row, column, out);
    SetPen(pen, out);
    out += glyph.bytes;
    int drawn = 1;
    if (glyph.repeatable && repeat_.Exists()) {
      // The cells after it that look the same and are not shown so already.
      int run = 1;
      // Cells inside the run may already be right and are painted over; such cells at its end are
      // cut off again below.
      while (column + run < columns && Look(frame.cells[at + static_cast<size_t>(run)]) == look) {
        ++run;
      }
      while (run > 1 && shown_[at + static_cast<size_t>(run) - 1] == look) --run;
      // Some terminals (libvterm) wrap the next character after a repeat that ends next to
      // the last column: no repeat ends there.
      if (column + run - 1 == columns_ - 2) --run;
      // One copy of the glyph is already out, so the repeat has to beat the run - 1 copies still
      // due: for a run of 6 it must be shorter than 5 bytes.
      if (run > 2) {
        if (const std::string_view repeat = repeat_[run];
            !repeat.empty() && repeat.size() < glyph.bytes.size() * static_cast<size_t>(run - 1)) {
          out += repeat;
          drawn = run;
        }
      }
    }
    // Recorded at once, so that a later motion in this row may print these cells again.
    for (int i = 0; i < drawn; ++i) shown_[at + static_cast<size_t>(i)] = look;
    column += drawn - 1;
    if (column >= columns_ - 1) {
      // At the terminal's last column the cursor stays there (without automatic margins)
      // or waits there for the next character to wrap; elsewhere its place is unsure.
      if (!codes_.auto_margins || codes_.late_wrap) {
        *cursor_.column = columns_ - 1;
        cursor_.pending_wrap = codes_.auto_margins;
      } else {
        cursor_.row.reset();
        cursor_.column.reset();
      }
    } else {
      *cursor_.column = column + 1;
    }
  }
}

void FrameEncoder::PlaceCursor(const Frame& frame, std::string& out) {
  // A hidden cursor stays where drawing ended, which saves a motion.
  if (!frame.cursor_visible) return;
  MoveTo(std::clamp(frame.cursor_row, 1, kScreenRows) - 1,
         std::clamp(frame.cursor_column, 1, kScreenColumns) - 1, out);
  // An unknown state also differs from true, so the code is sent after Forget. It follows the
  // motion, so the cursor appears at its final place.
  if (cursor_visible_ != true) {
    out += codes_.cursor_normal;
    cursor_visible_ = true;
  }
}

void FrameEncoder::Encode(const Frame& given, std::string& out) {
  // Eight colours draw some cells with others (dark grey blocks as shades).
  if (depth_ == ColorDepth::kEight) {
    eight_colour_ = given;
    for (uint16_t& cell : eight_colour_.cells) cell = EightColourCell(cell);
  }
  const Frame& frame = depth_ == ColorDepth::kEight ? eight_colour_ : given;
  // Cost and Print read the frame through this pointer while motions are planned; it is cleared at
  // the end because the caller's frame may not outlive the call.
  frame_ = &frame;
  // Hidden before any drawing, so the cursor is not seen running over the screen.
  if (!frame.cursor_visible && cursor_visible_ != false) {
    out += codes_.cursor_invisible;
    cursor_visible_ = false;
  }
  if (whole_ || frame.glyphs != shown_glyphs_) {
    // Must precede Clear and DrawCells: Look decides by shown_glyphs_ which characters are blank.
    shown_glyphs_ = frame.glyphs;
    Clear(frame, out);
    whole_ = false;
  }
  DrawCells(frame, out);
  PlaceCursor(frame, out);
  frame_ = nullptr;
}

}  // namespace molvek
