// The frame encoder's output, fed to a terminal emulator (libvterm), must leave the screen
// the frames show, frame after frame (so that the colours and the cursor it carries over
// are right), in every colour depth and both character sets; and it must cost little.
#include <gtest/gtest.h>
#include <vterm.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "hosts/terminal/cursor_motion.h"
#include "hosts/terminal/frame_encoder.h"

namespace molvek {
namespace {

// A terminal emulator of a given size, fed the encoder's bytes.
class Emulator {
 public:
  Emulator(int columns, int rows) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = &Emulator::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vterm_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

  VTermScreenCell Cell(int row, int column) const {  // 0-based
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position;
  }
  bool CursorVisible() const { return cursor_visible_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<Emulator*>(user)->cursor_visible_ = value->boolean;
    }
    return 1;
  }

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

int Index(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -2;
}

// What a cell shows in the emulator, as far as the player can see it: a blank shows only
// its background.
std::string Appearance(const VTermScreenCell& cell) {
  const char32_t ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  std::string text;
  AppendUtf8(text, ch);
  text += " bg " + std::to_string(Index(cell.bg, false));
  text += cell.attrs.reverse ? " reverse" : "";
  text += cell.attrs.blink ? " blink" : "";
  if (ch != U' ') {
    text += " fg " + std::to_string(Index(cell.fg, true));
    text += cell.attrs.bold ? " bold" : "";
  }
  return text;
}

// What the cell of video memory should look like at `depth` (UTF-8 characters).
std::string Expected(uint16_t word, GlyphSet glyphs, ColorDepth depth) {
  if (depth == ColorDepth::kEight) word = EightColourCell(word);  // dark grey blocks as shades
  VTermScreenCell cell{};
  const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(word & 0xFF), glyphs);
  cell.chars[0] = ch == U' ' ? 0 : static_cast<uint32_t>(ch);
  const int foreground = (word >> 8) & 0x0F;
  const int background = (word >> 12) & 0x07;
  cell.attrs.blink = (word & 0x8000) != 0;
  switch (depth) {
    case ColorDepth::kSixteen:
      vterm_color_indexed(&cell.fg,
                          static_cast<uint8_t>(TerminalColor(foreground) + (foreground & 8)));
      vterm_color_indexed(&cell.bg, static_cast<uint8_t>(TerminalColor(background)));
      break;
    case ColorDepth::kEight:
      vterm_color_indexed(&cell.fg, static_cast<uint8_t>(TerminalColor(foreground)));
      vterm_color_indexed(&cell.bg, static_cast<uint8_t>(TerminalColor(background)));
      cell.attrs.bold = (foreground & 8) != 0;
      break;
    case ColorDepth::kNone:
      cell.fg.type = VTERM_COLOR_DEFAULT_FG;
      cell.bg.type = VTERM_COLOR_DEFAULT_BG;
      cell.attrs.bold = (foreground & 8) != 0;
      cell.attrs.reverse = background != 0;
      break;
  }
  return Appearance(cell);
}

TerminalCodes Codes(const char* term) {
  std::string error;
  std::optional<TerminalCodes> codes = LoadTerminalCodes(term, error);
  EXPECT_TRUE(codes.has_value()) << error;
  return codes.value_or(TerminalCodes{});
}

void Put(Frame& frame, int column, int row, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    frame.cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1) + i] =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
  }
}

// A game-like sequence: a board, then small changes, the loaded glyphs, the cursor shown and
// moved, changes at the right edge, and finally many random cells.
std::vector<Frame> Frames() {
  std::vector<Frame> frames;
  Frame frame;
  frame.cells.fill(0x0720);
  frame.cursor_visible = false;
  for (int row = 2; row <= 22; ++row) Put(frame, 3, row, std::string(60, '\xFA'), 0x70);
  Put(frame, 1, 1, "\xC9\xCD\xCD\xB5 GOMOKU \xC6\xCD\xCD\xBB", 0x1E);
  Put(frame, 1, 24, "Score 000  Moves 000", 0x08);
  Put(frame, 70, 25, "blinking!", 0xCE);
  Put(frame, 75, 10, "\xB0\xB1\xB2\xDB\xDC\xDD", 0x4A);
  frames.push_back(frame);
  Put(frame, 10, 5, "\x87", 0x71);  // a marker
  Put(frame, 7, 24, "001", 0x08);
  Put(frame, 20, 7, "\x88", 0x74);
  frames.push_back(frame);
  frame.glyphs = GlyphSet::kLoaded;
  frames.push_back(frame);
  Put(frame, 10, 5, "\x8C", 0x70);  // the pointer over the marker
  Put(frame, 11, 5, "\xFA\xFA\x87", 0x70);
  frame.cursor_visible = true;
  frame.cursor_column = 12;
  frame.cursor_row = 24;
  frames.push_back(frame);
  Put(frame, 78, 1, "ab!", 0x2F);  // up to the last column
  Put(frame, 1, 2, "x", 0x07);
  frame.cursor_column = 1;
  frame.cursor_row = 1;
  frames.push_back(frame);
  frame.cursor_column = 80;
  frame.cursor_row = 25;
  frames.push_back(frame);
  std::mt19937 random(15);
  for (int round = 0; round < 4; ++round) {
    for (int change = 0; change < 120; ++change) {
      const auto at = static_cast<size_t>(random() % kScreenCells);
      // Runs of one cell now and then, for the repeat code.
      const auto word = static_cast<uint16_t>(random() & 0xFFFF);
      const size_t length = random() % 4 == 0 ? random() % 12 : 1;
      for (size_t i = 0; i < length && at + i < frame.cells.size(); ++i) frame.cells[at + i] = word;
    }
    frame.cursor_visible = round % 2 == 0;
    frame.cursor_column = static_cast<int>(random() % 80) + 1;
    frame.cursor_row = static_cast<int>(random() % 25) + 1;
    frames.push_back(frame);
  }
  return frames;
}

struct TerminalCase {
  const char* term;
  ColorDepth depth;
  int columns;
  int rows;
};

class FrameEncoderTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(FrameEncoderTest, EveryFrameLeavesItsScreenInTheEmulator) {
  const TerminalCase& test = GetParam();
  const TerminalCodes codes = Codes(test.term);
  ASSERT_EQ(DepthOf(codes), test.depth);
  FrameEncoder encoder(codes, test.depth, TextEncoding::kUtf8);
  encoder.SetTerminalSize(test.columns, test.rows);
  Emulator emulator(test.columns, test.rows);
  int number = 0;
  for (const Frame& frame : Frames()) {
    std::string bytes;
    encoder.Encode(frame, bytes);
    emulator.Feed(bytes);
    int wrong = 0;
    for (int row = 0; row < kScreenRows && wrong < 5; ++row) {
      for (int column = 0; column < kScreenColumns && wrong < 5; ++column) {
        const uint16_t word = frame.cells[static_cast<size_t>(row * kScreenColumns + column)];
        const std::string want = Expected(word, frame.glyphs, test.depth);
        const std::string got = Appearance(emulator.Cell(row, column));
        if (want != got) ++wrong;
        EXPECT_EQ(got, want) << "frame " << number << ", row " << row + 1 << ", column "
                             << column + 1 << ", cell " << std::hex << word;
      }
    }
    if (!codes.cursor_invisible.empty()) {  // a vt100 cannot hide its cursor
      EXPECT_EQ(emulator.CursorVisible(), frame.cursor_visible) << "frame " << number;
    }
    if (frame.cursor_visible) {
      EXPECT_EQ(emulator.Cursor().row, frame.cursor_row - 1) << "frame " << number;
      EXPECT_EQ(emulator.Cursor().col, frame.cursor_column - 1) << "frame " << number;
    }
    std::string again;
    encoder.Encode(frame, again);
    EXPECT_EQ(again, "") << "frame " << number << " sent again";
    ++number;
  }
}

// Without UTF-8 the characters are ASCII stand-ins and line drawing: the screen after the
// changes must be the screen the last frame draws on its own.
TEST_P(FrameEncoderTest, PlainCharactersAfterChangesAsWhenDrawnWhole) {
  const TerminalCase& test = GetParam();
  const TerminalCodes codes = Codes(test.term);
  FrameEncoder encoder(codes, test.depth, TextEncoding::kAscii);
  encoder.SetTerminalSize(test.columns, test.rows);
  Emulator changed(test.columns, test.rows);
  const std::vector<Frame> frames = Frames();
  for (const Frame& frame : frames) {
    std::string bytes;
    encoder.Encode(frame, bytes);
    for (const unsigned char byte : bytes) ASSERT_LT(byte, 0x80);
    changed.Feed(bytes);
  }
  FrameEncoder whole_encoder(codes, test.depth, TextEncoding::kAscii);
  whole_encoder.SetTerminalSize(test.columns, test.rows);
  Emulator whole(test.columns, test.rows);
  std::string bytes;
  whole_encoder.Encode(frames.back(), bytes);
  whole.Feed(bytes);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      EXPECT_EQ(Appearance(changed.Cell(row, column)), Appearance(whole.Cell(row, column)))
          << "row " << row + 1 << ", column " << column + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FrameEncoderTest,
    ::testing::Values(TerminalCase{"xterm-256color", ColorDepth::kSixteen, 80, 25},
                      TerminalCase{"xterm-256color", ColorDepth::kSixteen, 100, 30},
                      TerminalCase{"xterm", ColorDepth::kEight, 80, 25},
                      TerminalCase{"vt100", ColorDepth::kNone, 80, 25}),
    [](const ::testing::TestParamInfo<TerminalCase>& param_info) {
      std::string name = param_info.param.term;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name + "_" + std::to_string(param_info.param.columns);
    });

// A one-cell change in the middle of a line of the same colours: a move, one colour at
// most, the character; no reset of the attributes.
TEST(FrameEncoderCostTest, SmallChangesCostFewBytes) {
  const TerminalCodes codes = Codes("xterm-256color");
  FrameEncoder encoder(codes, ColorDepth::kSixteen, TextEncoding::kUtf8);
  Frame frame;
  frame.cells.fill(0x7020);
  frame.cursor_visible = false;
  std::string bytes;
  encoder.Encode(frame, bytes);
  EXPECT_LT(bytes.size(), 200u) << "a blank screen is a clear and little else";
  Put(frame, 40, 12, "\x87", 0x71);
  bytes.clear();
  encoder.Encode(frame, bytes);
  EXPECT_EQ(bytes, "\x1B[12;40H\x1B[34m\u00E7");
  Put(frame, 40, 12, "\x88", 0x71);  // the same place and colours: back one column
  bytes.clear();
  encoder.Encode(frame, bytes);
  EXPECT_EQ(bytes, "\b\u00EA");
}

// A run of plain characters is sent as one and a repeat; a run of pictures is sent whole,
// since some terminals (tmux) repeat only plain characters.
TEST(FrameEncoderCostTest, RepeatsOnlyPlainCharacters) {
  const TerminalCodes codes = Codes("xterm-256color");
  FrameEncoder encoder(codes, ColorDepth::kSixteen, TextEncoding::kUtf8);
  Frame frame;
  frame.cells.fill(0x0720);
  frame.cursor_visible = false;
  std::string bytes;
  encoder.Encode(frame, bytes);
  Put(frame, 10, 5, "XXXXXXXXXX", 0x07);
  Put(frame, 10, 6, "\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2", 0x07);
  bytes.clear();
  encoder.Encode(frame, bytes);
  EXPECT_NE(bytes.find("X\x1B[9b"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593\u2593"),
            std::string::npos)
      << bytes;
}

// A frame of changes in two colours (a move on the board and the clock) starts with the
// change the pen in force draws: the pen changes once, not twice.
TEST(FrameEncoderCostTest, ChangesInThePenInForceGoFirst) {
  const TerminalCodes codes = Codes("xterm-256color");
  FrameEncoder encoder(codes, ColorDepth::kSixteen, TextEncoding::kUtf8);
  Frame frame;
  frame.cells.fill(0x7020);
  frame.cursor_visible = false;
  Put(frame, 76, 24, "359", 0x08);
  std::string bytes;
  encoder.Encode(frame, bytes);
  Put(frame, 76, 24, "358", 0x08);
  bytes.clear();
  encoder.Encode(frame, bytes);
  EXPECT_EQ(bytes, "\b8");
  Put(frame, 25, 13, "\x88", 0x71);
  Put(frame, 76, 24, "357", 0x08);
  bytes.clear();
  encoder.Encode(frame, bytes);
  EXPECT_EQ(bytes, "\b7\x1B[13;25H\x1B[34;47m\u00EA");
}

// Frames encoded one after the other give the screen the last frame gives drawn whole,
// whatever rows changed back and forth between them.
TEST(FrameEncoderCostTest, RowsChangedAndChangedBackAreDrawnRight) {
  const TerminalCodes codes = Codes("xterm-256color");
  FrameEncoder encoder(codes, ColorDepth::kSixteen, TextEncoding::kUtf8);
  Emulator emulator(kScreenColumns, kScreenRows);
  Frame first;
  first.cells.fill(0x1F2E);
  first.cursor_visible = false;
  Frame second = first;
  Put(second, 1, 1, "A", 0x07);
  Put(second, 80, 25, "B", 0x07);
  Put(second, 40, 13, "CC", 0x4E);
  for (const Frame* frame : {&first, &second, &first, &first, &second}) {
    std::string bytes;
    encoder.Encode(*frame, bytes);
    emulator.Feed(bytes);
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const uint16_t word = frame->cells[static_cast<size_t>(row * kScreenColumns + column)];
        ASSERT_EQ(Appearance(emulator.Cell(row, column)),
                  Expected(word, frame->glyphs, ColorDepth::kSixteen))
            << "row " << row + 1 << ", column " << column + 1;
      }
    }
  }
}

// Cells that a motion may print again: each prints as one letter, and they show already
// what they would print when `same`.
class LetterCells final : public CellsAgain {
 public:
  explicit LetterCells(bool same) : same_(same) {}
  std::optional<size_t> Cost(int /*row*/, int from, int to) const override {
    if (!same_) return std::nullopt;
    return static_cast<size_t>(to - from);
  }
  void Print(int /*row*/, int from, int to, std::string& out) const override {
    for (int column = from; column < to; ++column) out += static_cast<char>('a' + column % 26);
  }

 private:
  bool same_;
};

// The cursor's way in xterm's codes: the fewest bytes of an address, counted and single
// steps, a carriage return first and cells printed again; of equal lengths the address.
TEST(CursorMotionTest, TheFewestBytesWinAndAnAddressWinsATie) {
  struct Case {
    const char* name;
    int from_row;  // -1: the cursor's place is unknown
    int from_column;
    int to_row;
    int to_column;
    bool cells_same;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"from nowhere: an address", -1, -1, 11, 39, false, "\x1B[12;40H"},
      {"one left: a backspace", 11, 39, 11, 38, false, "\b"},
      {"far right: counted, before the column of as many bytes", 11, 10, 11, 30, false, "\x1B[20C"},
      {"over cells that show what they print: printed again", 2, 10, 2, 13, true, "klm"},
      {"over cells that would change: counted", 2, 10, 2, 13, false, "\x1B[3C"},
      {"down and far left: steps down and a column", 5, 50, 6, 2, false, "\n\x1B[3G"},
      {"as long as the address: the address", 5, 50, 7, 2, false, "\x1B[8;3H"},
  };
  const TerminalCodes codes = Codes("xterm-256color");
  CursorMotion motion(codes);
  for (const Case& c : cases) {
    TerminalCursor cursor;
    if (c.from_row >= 0) cursor = {c.from_row, c.from_column, false};
    std::string bytes;
    motion.Move(cursor, c.to_row, c.to_column, LetterCells(c.cells_same), bytes);
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(cursor.row, c.to_row) << c.name;
    EXPECT_EQ(cursor.column, c.to_column) << c.name;
  }
  // Past the last column, waiting to wrap, only a carriage return or an address brings the
  // cursor back.
  struct Wrapped {
    int to_row;
    int to_column;
    std::string_view bytes;
  };
  for (const Wrapped& c : {Wrapped{4, 0, "\r\n"}, Wrapped{3, 78, "\r\x1B[78C"}}) {
    TerminalCursor cursor{3, 79, true};
    std::string bytes;
    motion.Move(cursor, c.to_row, c.to_column, LetterCells(false), bytes);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_FALSE(cursor.pending_wrap);
  }
}

// The motions are filled in without terminfo's interpreter where their form is simple:
// the same strings as terminfo gives.
TEST(TerminalCodesTest, SimpleMotionsAreFilledAsTerminfoFillsThem) {
  for (const char* term : {"xterm-256color", "screen", "linux", "tmux-256color"}) {
    const TerminalCodes codes = Codes(term);
    EXPECT_EQ(codes.move_to(0, 0), "\x1B[1;1H") << term;
    EXPECT_EQ(codes.move_to(23, 77), "\x1B[24;78H") << term;
    EXPECT_EQ(codes.right(12), "\x1B[12C") << term;
    EXPECT_EQ(codes.down(3), "\x1B[3B") << term;
    if (codes.column_to) {
      EXPECT_EQ(codes.column_to(79), "\x1B[80G") << term;
    }
    if (codes.row_to) {
      EXPECT_EQ(codes.row_to(24), "\x1B[25d") << term;
    }
  }
}

// Terminfo padding is a delay for slow lines, never text for the screen.
TEST(TerminalCodesTest, PaddingIsDroppedAndOtherTextKept) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\x1B[m\x0F$<2>", "\x1B[m\x0F"},
      {"\x1B[%i%p1%d;%p2%dH$<5>", "\x1B[%i%p1%d;%p2%dH"},
      {"$<1.5*/>\x1B[K", "\x1B[K"},
      {"cost $<many>", "cost $<many>"},
      {"$<", "$<"},
      {"$", "$"},
  };
  for (const auto& [text, stripped] : cases) EXPECT_EQ(StripPadding(text), stripped) << text;
  // vt100's codes come without their padding.
  const TerminalCodes vt100 = Codes("vt100");
  EXPECT_EQ(vt100.attributes_off, "\x1B[m\x0F");
  EXPECT_EQ(vt100.move_to(4, 9), "\x1B[5;10H");
}

}  // namespace
}  // namespace molvek
