#include "platform/terminal/terminal_screen.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

// ncurses is seen by this file only: its names (and macros) stay out of the rest.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <cerrno>
#include <cstring>

#include "platform/terminal/signal_pipe.h"

namespace molvek {
namespace {

// Any-event mouse tracking with SGR coordinates. The modes are written one by one, the
// later winning where a terminal knows them all, so that a terminal without any-event
// tracking still reports presses and drags. ncurses' own mouse support is not used: it
// reports no motion and decodes SGR reports only under some terminal types.
constexpr std::string_view kMouseOn = "\x1B[?1000h\x1B[?1002h\x1B[?1003h\x1B[?1006h";
constexpr std::string_view kMouseOff = "\x1B[?1006l\x1B[?1003l\x1B[?1002l\x1B[?1000l";

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

SCREEN* AsScreen(void* screen) { return static_cast<SCREEN*>(screen); }

chtype LineArtCharacter(LineArt art) {
  switch (art) {
    case LineArt::kHorizontal:
      return ACS_HLINE;
    case LineArt::kVertical:
      return ACS_VLINE;
    case LineArt::kTopLeft:
      return ACS_ULCORNER;
    case LineArt::kTopRight:
      return ACS_URCORNER;
    case LineArt::kBottomLeft:
      return ACS_LLCORNER;
    case LineArt::kBottomRight:
      return ACS_LRCORNER;
    case LineArt::kTeeLeft:
      return ACS_LTEE;
    case LineArt::kTeeRight:
      return ACS_RTEE;
    case LineArt::kTeeTop:
      return ACS_TTEE;
    case LineArt::kTeeBottom:
      return ACS_BTEE;
    case LineArt::kCross:
      return ACS_PLUS;
    case LineArt::kLightShade:
    case LineArt::kMediumShade:
    case LineArt::kDarkShade:
      return ACS_CKBOARD;
    case LineArt::kFullBlock:
      return ACS_BLOCK;
    case LineArt::kNone:
      break;
  }
  return 0;
}

attr_t AttributeFlags(uint8_t attribute, ColorDepth depth) {
  attr_t flags = A_NORMAL;
  if (attribute & 0x80) flags |= A_BLINK;
  const bool bright = (attribute & 0x08) != 0;
  const bool background = (attribute & 0x70) != 0;
  if (depth == ColorDepth::kEight && bright) flags |= A_BOLD;
  if (depth == ColorDepth::kNone) {
    if (bright) flags |= A_BOLD;
    if (background) flags |= A_REVERSE;
  }
  return flags;
}

}  // namespace

std::unique_ptr<TerminalScreen> TerminalScreen::Open(std::string& error) {
  std::unique_ptr<TerminalScreen> screen(new TerminalScreen);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
      tcgetattr(STDIN_FILENO, &screen->original_modes_) != 0) {
    error = "standard input and output must be a terminal";
    screen->closed_ = true;
    return nullptr;
  }
  // The character set of the user's locale decides how the cells are drawn; the rest of the
  // locale stays "C" so that nothing else of the program changes with it.
  setlocale(LC_CTYPE, "");
  SCREEN* curses = newterm(nullptr, stdout, stdin);
  if (curses == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("cannot drive a terminal of type \"") + (term ? term : "") + "\"";
    screen->closed_ = true;
    return nullptr;
  }
  screen->screen_ = curses;
  set_term(curses);
  raw();
  noecho();
  nonl();
  typeahead(-1);  // ncurses reads no input of ours: refreshes never wait for typeahead
  intrflush(stdscr, FALSE);

  const char* codeset = nl_langinfo(CODESET);
  screen->encoding_ =
      std::strcmp(codeset, "UTF-8") == 0 ? TextEncoding::kUtf8 : TextEncoding::kAscii;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      screen->depth_ = ColorDepth::kSixteen;
      for (int attribute = 0; attribute < 128; ++attribute) {
        const int foreground = attribute & 0x0F;
        const int background = attribute >> 4;
        init_pair(
            static_cast<short>(ColorPair(static_cast<uint8_t>(attribute), ColorDepth::kSixteen)),
            static_cast<short>(TerminalColor(foreground) + (foreground & 8)),
            static_cast<short>(TerminalColor(background)));
      }
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      screen->depth_ = ColorDepth::kEight;
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 8; ++foreground) {
          const auto attribute = static_cast<uint8_t>(background << 4 | foreground);
          const int pair = ColorPair(attribute, ColorDepth::kEight);
          if (pair != 0) {
            init_pair(static_cast<short>(pair), static_cast<short>(TerminalColor(foreground)),
                      static_cast<short>(TerminalColor(background)));
          }
        }
      }
    }
  }
  screen->has_mouse_ = !Capability("kmous").empty();
  screen->cursor_normal_ = Capability("cnorm");
  screen->attributes_off_ = Capability("sgr0");

  // What a crash leaves behind: mouse reporting off, the normal screen, the cursor shown and
  // the terminal modes as they were found.
  const std::string crash_restore = std::string(kMouseOff) + screen->attributes_off_ +
                                    Capability("rmcup") + screen->cursor_normal_;
  SignalPipe::SetCrashRestore(STDOUT_FILENO, crash_restore, screen->original_modes_);
  return screen;
}

TerminalScreen::~TerminalScreen() { Close(nullptr); }

void TerminalScreen::WriteDirect(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a terminal that is gone takes nothing more
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void TerminalScreen::MouseReporting(bool on) {
  WriteDirect(on ? kMouseOn : kMouseOff);
  mouse_on_ = on;
}

void TerminalScreen::DrawCell(int index, uint16_t cell, GlyphSet glyphs) {
  const int row = index / kScreenColumns;
  const int column = index % kScreenColumns;
  const auto character = static_cast<uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  const attr_t flags = AttributeFlags(attribute, depth_);
  const auto pair = static_cast<short>(ColorPair(attribute, depth_));
  if (encoding_ == TextEncoding::kUtf8) {
    const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(character, glyphs)), 0};
    cchar_t wide{};
    setcchar(&wide, text, flags, pair, nullptr);
    // The bottom right cell reports an error (the cursor cannot move past it) but is drawn.
    mvadd_wch(row, column, &wide);
    return;
  }
  chtype shape = LineArtCharacter(Cp437LineArt(character));
  if (shape == 0) shape = static_cast<unsigned char>(Cp437ToAscii(character, glyphs));
  mvaddch(row, column, shape | flags | static_cast<chtype>(COLOR_PAIR(pair)));
}

void TerminalScreen::ShowNotice() {
  if (notice_shown_) return;
  erase();
  const std::string size = std::to_string(COLS) + " x " + std::to_string(LINES);
  const std::string lines[] = {
      "molvek needs a terminal of at least 80 x 25;",
      "this one is " + size + ".",
      "Please make it larger: the game waits.",
  };
  for (int row = 0; row < 3 && row < LINES; ++row) {
    mvaddnstr(row, 0, lines[row].c_str(), COLS);
  }
  curs_set(0);
  cursor_state_ = 0;
  refresh();
  notice_shown_ = true;
  shown_valid_ = false;
}

void TerminalScreen::Present(const Frame& frame) {
  if (closed_ || suspended_) return;
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    ShowNotice();
    return;
  }
  if (notice_shown_) {
    erase();
    notice_shown_ = false;
    shown_valid_ = false;
  }
  const bool whole = !shown_valid_ || frame.glyphs != shown_.glyphs;
  bool changed = false;
  for (int index = 0; index < kScreenCells; ++index) {
    const auto at = static_cast<size_t>(index);
    if (whole || frame.cells[at] != shown_.cells[at]) {
      DrawCell(index, frame.cells[at], frame.glyphs);
      changed = true;
    }
  }
  const int visibility = frame.cursor_visible ? 1 : 0;
  if (visibility != cursor_state_) {
    curs_set(visibility);
    cursor_state_ = visibility;
    changed = true;
  }
  if (frame.cursor_visible) {
    leaveok(stdscr, FALSE);
    move(frame.cursor_row - 1, frame.cursor_column - 1);
    changed = changed || whole || frame.cursor_column != shown_.cursor_column ||
              frame.cursor_row != shown_.cursor_row;
  } else {
    leaveok(stdscr, TRUE);  // a hidden cursor need not be moved back after drawing
  }
  if (changed) refresh();
  shown_ = frame;
  shown_valid_ = true;
  if (has_mouse_ && !mouse_on_) MouseReporting(true);
}

void TerminalScreen::Resize() {
  if (closed_) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  shown_valid_ = false;
  notice_shown_ = false;
}

void TerminalScreen::Suspend() {
  if (closed_ || suspended_) return;
  if (has_mouse_) MouseReporting(false);
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_modes_);
  WriteDirect(cursor_normal_);
  suspended_ = true;
}

void TerminalScreen::Resume() {
  if (closed_) return;
  // Also after a stop this program did not see coming: whoever ran meanwhile may have
  // changed the terminal, so the modes are set again and everything is drawn again.
  suspended_ = false;
  reset_prog_mode();
  clearok(curscr, TRUE);
  shown_valid_ = false;
  notice_shown_ = false;
  cursor_state_ = -1;
  mouse_on_ = false;
}

void TerminalScreen::Bell() {
  if (!closed_ && !suspended_) beep();
}

void TerminalScreen::Close(const Frame* last_frame) {
  if (closed_) return;
  closed_ = true;
  SignalPipe::ClearCrashRestore();
  const int columns = COLS;
  if (has_mouse_) MouseReporting(false);
  if (!suspended_) endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_modes_);
  WriteDirect(attributes_off_ + cursor_normal_);
  if (last_frame != nullptr) {
    WriteDirect(FrameText(last_frame->cells, depth_, encoding_, last_frame->glyphs, columns));
  }
  delscreen(AsScreen(screen_));
  screen_ = nullptr;
}

}  // namespace molvek
