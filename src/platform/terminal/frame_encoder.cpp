/*
 * Turns successive frames into terminal output by keeping a model of the terminal: a key for each
 * cell in shown_, the current pen, and the cursor's place and visibility. Encode clears the screen
 * when that model is void or the glyph set changes, then DrawCells compares the Look of each cell
 * with shown_ and sends the differences through MoveTo and SetPen; PlaceCursor comes last. What is
 * sent must also be recorded in the model, because later moves and pens are worked out from it.
 * Output that reaches the terminal by another way therefore calls for Forget before the next
 * frame.
 */
#include "platform/terminal/frame_encoder.h"

#include <algorithm>
#include <vector>

namespace molvek {
namespace {

// The name a line-drawing shape has in a terminfo acsc map.
char AcsName(LineArt art) {
  // The three shades share one name, so they look alike in line-drawing mode. Zero means no name,
  // and the constructor then falls back to ASCII.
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
    case LineArt::kLightShade:
    case LineArt::kMediumShade:
    case LineArt::kDarkShade:
      return 'a';
    case LineArt::kFullBlock:
      return '0';
    case LineArt::kNone:
      break;
  }
  return 0;
}

// Several rendition strings as few bytes: every select-graphic-rendition sequence
// (ESC [ ... m) among them joins one, after the other bytes in their order.
std::string JoinRendition(const std::vector<std::string>& parts) {
  // For the parts ESC ( B ESC [ m and ESC [ 1 m, the first three bytes go to other and the
  // parameters become 0;1, which gives ESC ( B ESC [ 0;1 m. Parameters keep the order of the
  // parts, so a reset has to come first or it would undo those before it.
  std::string other;
  std::string parameters;
  bool any = false;
  for (const std::string& part : parts) {
    size_t at = 0;
    while (at < part.size()) {
      if (part[at] == '\x1B' && at + 1 < part.size() && part[at + 1] == '[') {
        size_t end = at + 2;
        while (end < part.size() && ((part[end] >= '0' && part[end] <= '9') || part[end] == ';')) {
          ++end;
        }
        // Only digits and semicolons closed by m are merged; another sequence, such as ESC [ ? 7
        // h, is copied byte by byte below.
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

// Decided by the bytes drawn, not by the character code, so each code whose glyph is a single
// space counts as blank.
bool IsBlankGlyph(const std::string& bytes) { return bytes == " "; }

}  // namespace

ColorDepth DepthOf(const TerminalCodes& codes) {
  // A colour count alone is not enough: SetPen calls both functions as soon as a pen has colours.
  if (!codes.foreground || !codes.background) return ColorDepth::kNone;
  if (codes.colors >= 16) return ColorDepth::kSixteen;
  if (codes.colors >= 8) return ColorDepth::kEight;
  return ColorDepth::kNone;
}

// codes_ is a reference, so the caller's object must outlive the encoder.
FrameEncoder::FrameEncoder(const TerminalCodes& codes, ColorDepth depth, TextEncoding encoding)
    : codes_(codes), depth_(depth), encoding_(encoding) {
  // Both switches are required: with no way out of line drawing, the text after a shape would come
  // out as shapes too.
  const bool line_drawing = !codes_.alt_charset_on.empty() && !codes_.alt_charset_off.empty();
  for (const GlyphSet set : {GlyphSet::kCodePage, GlyphSet::kLoaded}) {
    auto& table = glyphs_[static_cast<size_t>(set)];
    for (int code = 0; code < 256; ++code) {
      Glyph& glyph = table[static_cast<size_t>(code)];
      const auto character = static_cast<uint8_t>(code);
      if (encoding_ == TextEncoding::kUtf8) {
        AppendUtf8(glyph.bytes, Cp437ToUnicode(character, set));
        continue;
      }
      // In the loaded set these codes show pictures, so the line art they stand for in the code
      // page must not be used.
      const bool loaded =
          set == GlyphSet::kLoaded && code >= kFirstLoadedGlyph && code <= kLastLoadedGlyph;
      if (const char name = AcsName(Cp437LineArt(character)); line_drawing && !loaded && name) {
        const std::string& map = codes_.alt_charset_map;
        // The map is a string of pairs, a shape's name and then the byte that draws it; an odd
        // last byte is ignored.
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
  }
  Forget();
}

void FrameEncoder::SetTerminalSize(int columns, int rows) {
  // At least one column and one row, so that columns_ - 1 and rows_ - 1 are real positions.
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  Forget();
}

void FrameEncoder::Forget() {
  whole_ = true;
  // kUnknown matches no cell, since Look stays below 0x20000. The emptied optionals work the same
  // way: they compare unequal to any value, so pen, position and visibility are sent again.
  shown_.fill(kUnknown);
  pen_.reset();
  cursor_row_.reset();
  cursor_column_.reset();
  cursor_visible_.reset();
  pending_wrap_ = false;
}

const FrameEncoder::Glyph& FrameEncoder::GlyphOf(uint8_t character, GlyphSet glyphs) const {
  return glyphs_[static_cast<size_t>(glyphs)][character];
}

FrameEncoder::Pen FrameEncoder::PenFor(uint8_t attribute, bool line_drawing) const {
  Pen pen;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  pen.blink = (attribute & 0x80) != 0 && !codes_.blink.empty();
  pen.line_drawing = line_drawing;
  switch (depth_) {
    case ColorDepth::kSixteen:
      // Adapter colour 12 is 4 plus the bright bit: TerminalColor gives 1, and the added 8 makes
      // it terminal colour 9.
      pen.foreground = TerminalColor(foreground) + (foreground & 8);
      pen.background = TerminalColor(background);
      break;
    case ColorDepth::kEight:
      pen.foreground = TerminalColor(foreground);
      pen.background = TerminalColor(background);
      // The eight colours have no bright half, so bold stands for the bright bit.
      pen.bold = (foreground & 8) != 0 && !codes_.bold.empty();
      break;
    case ColorDepth::kNone:
      pen.bold = (foreground & 8) != 0 && !codes_.bold.empty();
      // Without colours, a background other than black becomes reverse. Both colours stay -1,
      // which SetPen takes as nothing to send.
      pen.reverse = background != 0 && !codes_.reverse.empty();
      break;
  }
  return pen;
}

uint32_t FrameEncoder::Look(uint16_t cell) const {
  const auto character = static_cast<uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  // Glyphs come from shown_glyphs_, so Encode must set that before anything calls Look.
  if (!IsBlankGlyph(GlyphOf(character, shown_glyphs_).bytes)) return cell;
  // A blank shows its background and nothing else.
  const Pen pen = PenFor(attribute, false);
  // Bit 16 keeps blanks apart from plain cell words. At sixteen colours 0x1720 and 0x1E20 both
  // give 0x10050: adapter blue is terminal colour 4, plus one so that "none" becomes 0.
  return 0x10000u | static_cast<uint32_t>(pen.background + 1) << 4 | (pen.reverse ? 2u : 0u) |
         (pen.blink ? 1u : 0u);
}

void FrameEncoder::SetPen(const Pen& pen, std::string& out) {
  if (pen_ && *pen_ == pen) return;
  std::vector<std::string> parts;
  // Bold, blink, reverse and a set colour are only taken away by attributes_off, which drops the
  // rest as well; from is then emptied so that what is still wanted is sent again.
  const bool reset = !pen_ || (pen_->bold && !pen.bold) || (pen_->blink && !pen.blink) ||
                     (pen_->reverse && !pen.reverse) ||
                     (pen_->foreground >= 0 && pen.foreground < 0) ||
                     (pen_->background >= 0 && pen.background < 0);
  Pen from = pen_.value_or(Pen{});
  if (reset) {
    parts.push_back(codes_.attributes_off);
    // The reset may leave line drawing on. An unknown pen is taken as drawing lines, so that the
    // switch back to text is sent unless attributes_off already contains it.
    const bool was_drawing_lines = !pen_ || pen_->line_drawing;
    const bool resets_charset =
        !codes_.alt_charset_off.empty() &&
        codes_.attributes_off.find(codes_.alt_charset_off) != std::string::npos;
    from = Pen{};
    from.line_drawing = was_drawing_lines && !resets_charset;
  }
  if (pen.bold && !from.bold) parts.push_back(codes_.bold);
  if (pen.blink && !from.blink) parts.push_back(codes_.blink);
  if (pen.reverse && !from.reverse) parts.push_back(codes_.reverse);
  if (pen.foreground >= 0 && pen.foreground != from.foreground) {
    parts.push_back(codes_.foreground(pen.foreground));
  }
  if (pen.background >= 0 && pen.background != from.background) {
    parts.push_back(codes_.background(pen.background));
  }
  if (pen.line_drawing != from.line_drawing) {
    parts.push_back(pen.line_drawing ? codes_.alt_charset_on : codes_.alt_charset_off);
  }
  out += JoinRendition(parts);
  pen_ = pen;
}

std::string FrameEncoder::Vertical(int from, int to) const {
  // Empty means no move is needed, which is why a missing way has to have a mark of its own.
  if (from == to) return {};
  const int count = std::abs(to - from);
  const std::string& one = to > from ? codes_.down1 : codes_.up1;
  const auto& many = to > from ? codes_.down : codes_.up;
  std::string best;
  bool found = false;
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && (!found || candidate.size() < best.size())) {
      best = std::move(candidate);
      found = true;
    }
  };
  if (many) consider(many(count));
  // With a one-byte down1, three rows cost three bytes, against four for ESC [ 3 B.
  if (!one.empty() && count <= 4) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += one;
    consider(repeated);
  }
  if (codes_.row_to) consider(codes_.row_to(to));
  return found ? best : std::string(1, '\0');  // a NUL marks "no way"
}

std::string FrameEncoder::Horizontal(int row, int from, int to, const Frame& frame) const {
  if (from == to) return {};
  std::string best;
  bool found = false;
  auto consider = [&](std::string candidate) {
    if (!candidate.empty() && (!found || candidate.size() < best.size())) {
      best = std::move(candidate);
      found = true;
    }
  };
  const int count = std::abs(to - from);
  if (to > from) {
    if (codes_.right) consider(codes_.right(count));
    if (!codes_.right1.empty() && count <= 4) {
      std::string repeated;
      for (int i = 0; i < count; ++i) repeated += codes_.right1;
      consider(repeated);
    }
    // Printing again what the cells between already show.
    if (count <= 8 && pen_) {
      std::string again;
      bool same = true;
      for (int column = from; column < to && same; ++column) {
        const auto at = static_cast<size_t>(row * kScreenColumns + column);
        const uint16_t cell = frame.cells[at];
        const Glyph& glyph = GlyphOf(static_cast<uint8_t>(cell & 0xFF), frame.glyphs);
        const Pen pen = PenFor(static_cast<uint8_t>(cell >> 8), glyph.line_drawing);
        // A blank shows no foreground, so the current pen need only agree in background, reverse
        // and blink.
        const bool blank_fits = IsBlankGlyph(glyph.bytes) && pen.background == pen_->background &&
                                pen.reverse == pen_->reverse && pen.blink == pen_->blink;
        // Reprinting is allowed only where the terminal already holds what the frame wants and the
        // current pen draws it the same; one cell that fails drops the candidate. Crossing two
        // ASCII cells this way costs two bytes, against four for ESC [ 2 C.
        same = shown_[at] == Look(cell) && (pen == *pen_ || blank_fits);
        again += glyph.bytes;
      }
      if (same) consider(again);
    }
  } else {
    if (codes_.left) consider(codes_.left(count));
    if (!codes_.left1.empty() && count <= 4) {
      std::string repeated;
      for (int i = 0; i < count; ++i) repeated += codes_.left1;
      consider(repeated);
    }
    // The inner call starts at column 0 and moves right, so it never comes back to this branch.
    if (!codes_.carriage_return.empty()) {
      consider(codes_.carriage_return + (to == 0 ? std::string() : Horizontal(row, 0, to, frame)));
    }
  }
  if (codes_.column_to) consider(codes_.column_to(to));
  return found ? best : std::string(1, '\0');
}

void FrameEncoder::MoveTo(int row, int column, const Frame& frame, std::string& out) {
  // With a wrap pending the recorded place is not enough, as the next character would land on the
  // following row.
  if (cursor_row_ == row && cursor_column_ == column && !pending_wrap_) return;
  // The absolute address is the fallback that works from an unknown position; the relative ways
  // must be strictly shorter to replace it.
  std::string best = codes_.move_to(row, column);
  auto consider = [&](const std::string& candidate) {
    if (candidate.find('\0') == std::string::npos && candidate.size() < best.size()) {
      best = candidate;
    }
  };
  if (cursor_row_ && cursor_column_) {
    // The row changes first, because Horizontal may reprint cells of the target row on its way.
    const std::string vertical = Vertical(*cursor_row_, row);
    // Past the last column only a carriage return or an address puts the cursor back.
    if (!pending_wrap_) consider(vertical + Horizontal(row, *cursor_column_, column, frame));
    if (!codes_.carriage_return.empty() && (column < *cursor_column_ || pending_wrap_)) {
      consider(codes_.carriage_return + vertical + Horizontal(row, 0, column, frame));
    }
  }
  out += best;
  cursor_row_ = row;
  cursor_column_ = column;
  pending_wrap_ = false;
}

void FrameEncoder::Clear(const Frame& frame, std::string& out) {
  // An unknown pen makes SetPen start from attributes_off, whatever was set before.
  pen_.reset();
  if (codes_.clear.empty()) {
    SetPen(Pen{}, out);
    return;
  }
  uint32_t fill = kUnknown;
  if (depth_ == ColorDepth::kNone) {
    SetPen(Pen{}, out);
    fill = Look(0x0720);
  } else if (codes_.back_color_erase) {
    // The clear paints the background most blanks have.
    std::array<int, 16> blanks{};
    for (const uint16_t cell : frame.cells) {
      if (Look(cell) & 0x10000u) ++blanks[(cell >> 12) & 0x0F];
    }
    // If most blanks are 0x1F20, the attribute becomes 0x17; Look ignores a blank's foreground, so
    // those cells match fill and are not drawn. With no blanks at all the first entry wins, which
    // is black.
    const auto most = std::max_element(blanks.begin(), blanks.end()) - blanks.begin();
    const auto attribute = static_cast<uint8_t>(most << 4 | 0x07);
    SetPen(PenFor(attribute, false), out);
    fill = Look(static_cast<uint16_t>(attribute << 8 | ' '));
  } else {
    // The colour the clear leaves is not relied on here: fill stays kUnknown, and DrawCells sends
    // blanks too.
    SetPen(Pen{}, out);
  }
  out += codes_.clear;
  pending_wrap_ = false;
  shown_.fill(fill);
  // Clearing also homes the cursor, so its place is known again.
  cursor_row_ = 0;
  cursor_column_ = 0;
}

void FrameEncoder::DrawCells(const Frame& frame, std::string& out) {
  const int rows = std::min(rows_, kScreenRows);
  const int columns = std::min(columns_, kScreenColumns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const auto at = static_cast<size_t>(row * kScreenColumns + column);
      const uint16_t cell = frame.cells[at];
      const uint32_t look = Look(cell);
      if (shown_[at] == look) continue;
      // Measured against the terminal's own width, not the clipped one: on a terminal wider than
      // the frame, the frame's last column has no margin to mind.
      const bool last_column = column == columns_ - 1;
      // The terminal's bottom right cell would scroll a terminal that wraps at once.
      if (last_column && row == rows_ - 1 && codes_.auto_margins && !codes_.late_wrap) continue;

      const Glyph& glyph = GlyphOf(static_cast<uint8_t>(cell & 0xFF), frame.glyphs);
      Pen pen = PenFor(static_cast<uint8_t>(cell >> 8), glyph.line_drawing);
      if (IsBlankGlyph(glyph.bytes) && pen_) {
        // Any pen with the blank's background draws it.
        const Pen blank = pen;
        // Foreground, bold and line drawing are kept as they are, since a blank does not show them
        // and changing them would cost bytes.
        pen = *pen_;
        pen.background = blank.background;
        pen.reverse = blank.reverse;
        pen.blink = blank.blink;
      }
      // The run may pass over cells that are already right, but does not end on them. If columns
      // 10 to 19 look alike and 14, 18 and 19 are already shown, the run is 8 and ends at column
      // 17.
      int run = 1;
      while (column + run < columns && Look(frame.cells[at + static_cast<size_t>(run)]) == look)
        ++run;
      while (run > 1 && shown_[at + static_cast<size_t>(run) - 1] == look) --run;

      MoveTo(row, column, frame, out);
      SetPen(pen, out);
      out += glyph.bytes;
      int drawn = 1;
      // Some terminals (libvterm) wrap the next character after a repeat that ends next to
      // the last column: no repeat ends there.
      if (column + run - 1 == columns_ - 2) --run;
      // Terminals that repeat only plain characters (tmux) would drop the rest of a run of
      // pictures: only a one-byte character is repeated.
      const bool repeatable =
          glyph.bytes.size() == 1 && static_cast<uint8_t>(glyph.bytes[0]) < 0x80;
      if (run > 2 && repeatable && codes_.repeat) {
        const std::string repeat = codes_.repeat(run);
        // The first glyph is already out, so the repeat competes with the remaining ones: for a
        // run of 40 it must be shorter than 39 bytes. Otherwise one cell is drawn and the loop
        // carries on with the next, where cursor and pen already fit.
        if (repeat.size() < glyph.bytes.size() * static_cast<size_t>(run - 1)) {
          out += repeat;
          drawn = run;
        }
      }
      for (int i = 0; i < drawn; ++i) shown_[at + static_cast<size_t>(i)] = look;
      // The loop's own step adds the last one: from column 10 with 40 drawn, column becomes 49
      // here and the next cell looked at is 50.
      column += drawn - 1;
      if (column >= columns_ - 1) {
        // At the terminal's last column the cursor stays there (without automatic margins)
        // or waits there for the next character to wrap; elsewhere its place is unsure.
        if (!codes_.auto_margins || codes_.late_wrap) {
          *cursor_column_ = columns_ - 1;
          pending_wrap_ = codes_.auto_margins;
        } else {
          // With no known place, the next MoveTo has to send an absolute address.
          cursor_row_.reset();
          cursor_column_.reset();
        }
      } else {
        *cursor_column_ = column + 1;
      }
    }
  }
}

void FrameEncoder::PlaceCursor(const Frame& frame, std::string& out) {
  if (!frame.cursor_visible) return;
  // The frame counts from 1 and MoveTo from 0. The move goes out before the cursor is shown, so a
  // hidden cursor appears in its final place.
  MoveTo(std::clamp(frame.cursor_row, 1, kScreenRows) - 1,
         std::clamp(frame.cursor_column, 1, kScreenColumns) - 1, frame, out);
  if (cursor_visible_ != true) {
    out += codes_.cursor_normal;
    cursor_visible_ = true;
  }
}

void FrameEncoder::Encode(const Frame& given, std::string& out) {
  // Eight colours draw some cells with others (dark grey blocks as shades).
  if (depth_ == ColorDepth::kEight) {
    // Converted before any comparison, so that shown_ holds keys of the cells as drawn and later
    // frames compare like with like.
    eight_colour_ = given;
    for (uint16_t& cell : eight_colour_.cells) cell = EightColourCell(cell);
  }
  const Frame& frame = depth_ == ColorDepth::kEight ? eight_colour_ : given;
  // An empty optional differs from false, so after Forget the code is sent even if the cursor was
  // already hidden.
  if (!frame.cursor_visible && cursor_visible_ != false) {
    out += codes_.cursor_invisible;
    cursor_visible_ = false;
  }
  if (whole_ || frame.glyphs != shown_glyphs_) {
    // Set before Clear, whose Look calls read it. Keys made under the other glyph set say nothing
    // about the new pictures, hence the full redraw.
    shown_glyphs_ = frame.glyphs;
    Clear(frame, out);
    whole_ = false;
  }
  DrawCells(frame, out);
  PlaceCursor(frame, out);
}

}  // namespace molvek
