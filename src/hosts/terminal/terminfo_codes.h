// The control strings of one terminal type, read from its terminfo description, with their
// parameters filled in and their padding dropped: the vocabulary the frame encoder and the
// terminal screen write in. Nothing of ncurses shows through this header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molvek {

struct TerminalCodes {
  std::string term;  // the terminal type the strings belong to

  // Cursor motion; 0-based rows and columns. A missing capability leaves the string or the
  // function empty.
  std::function<std::string(int row, int column)> move_to;  // cup
  std::function<std::string(int column)> column_to;         // hpa
  std::function<std::string(int row)> row_to;               // vpa
  std::function<std::string(int count)> right;              // cuf
  std::function<std::string(int count)> left;               // cub
  std::function<std::string(int count)> down;               // cud
  std::function<std::string(int count)> up;                 // cuu
  std::string right1;                                       // cuf1
  std::string left1;                                        // cub1
  std::string down1;                                        // cud1
  std::string up1;                                          // cuu1
  std::string carriage_return;                              // cr
  std::string clear;                                        // clear: blank screen, cursor home

  // What follows a printed character to show it `count` times in all (from terminfo rep,
  // when the character is simply printed first).
  std::function<std::string(int count)> repeat;

  // Rendition.
  std::function<std::string(int color)> foreground;  // setaf
  std::function<std::string(int color)> background;  // setab
  int colors = 0;
  std::string attributes_off;  // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string alt_charset_on;     // smacs
  std::string alt_charset_off;    // rmacs
  std::string alt_charset_map;    // acsc: pairs of (line-drawing name, character to print)
  bool back_color_erase = false;  // bce: clearing paints the current background
  bool auto_margins = false;      // am
  bool late_wrap = false;         // xenl: the last column does not wrap at once

  // The screen and the cursor.
  std::string enter_screen;  // smcup
  std::string exit_screen;   // rmcup
  std::string cursor_invisible;
  std::string cursor_normal;
  std::string bell;

  // The palette: set colour `color` to red, green, blue in 0-1000 (initc, when the
  // terminal can change colours at all), and give the terminal its own colours back (oc).
  std::function<std::string(int color, int red, int green, int blue)> set_color;
  std::string original_colors;

  bool mouse = false;  // kmous: the terminal reports mouse events
};

// The codes of terminal type `term` (the environment's TERM when null). Nothing when the
// terminal type is unknown or cannot address the cursor; `error` then says why.
std::optional<TerminalCodes> LoadTerminalCodes(const char* term, std::string& error);

// Advice on the TERM that suits where the game runs: tmux-256color inside tmux (TMUX set),
// screen-256color inside GNU screen (STY set), xterm-256color elsewhere.
std::string TermAdvice();

// Strings of one parameterised capability by its parameter, each made the first time it is
// needed and kept: a motion or a colour costs no formatting after its first use.
class ReadyCodes {
 public:
  ReadyCodes() = default;
  ReadyCodes(std::function<std::string(int)> make, int count);
  bool Exists() const { return static_cast<bool>(make_); }
  // The string for `parameter`; empty when the terminal lacks the capability or the
  // parameter is beyond the table.
  std::string_view operator[](int parameter);

 private:
  std::function<std::string(int)> make_;
  std::vector<std::string> strings_;
  std::vector<bool> made_;
};

// `text` without terminfo padding (`$<5>`, `$<2*/>`): terminals on today's lines need none.
std::string StripPadding(std::string_view text);

}  // namespace molvek
