/*
 * Reads one terminal type's description through ncurses and turns it into strings and functions
 * that own their text. LoadTerminalCodes makes the type current with setupterm; each lookup by
 * name then reads that current terminal, so all of them come before del_curterm. Plain strings
 * lose their padding on the way. Parameterised ones become a SimpleForm where their pattern allows
 * it and go through tiparm otherwise. ReadyCodes is a separate cache that can be laid over any
 * function of one parameter.
 */
#include "hosts/terminal/terminfo_codes.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

// ncurses' terminfo library is seen by this file only: its names (and macros) stay out of
// the rest.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// Capability macros that share a name with our fields.
#undef carriage_return
#undef clear
#undef back_color_erase
#undef cursor_invisible
#undef cursor_normal
#undef bell

namespace molvek {
namespace {

std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr returns null for a capability the terminal lacks and -1 for a name that is no string
  // capability; both become an empty string.
  if (value == nullptr || reinterpret_cast<intptr_t>(value) == -1) return {};
  return value;
}

// tigetflag gives -1 for a name that is no flag, so a plain test for non-zero would take that as
// present.
bool FlagCapability(const char* name) { return tigetflag(name) > 0; }

// A parameterised string of the common simple form: text, with parameters 1 and 2 printed
// as decimals (terminfo's %p1%d and %p2%d), incremented by one after %i. Such strings are
// filled here, without terminfo's interpreter and its formatted printing.
class SimpleForm {
 public:
  // Nothing when `pattern` uses more of terminfo's parameter language.
  static std::optional<SimpleForm> Of(std::string_view pattern) {
    SimpleForm form;
    int increment = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
      if (pattern[at] != '%') {
        form.AddText(pattern[at]);
        continue;
      }
      const std::string_view rest = pattern.substr(at + 1);
      if (rest.starts_with('%')) {
        form.AddText('%');
        at += 1;
      } else if (rest.starts_with('i')) {
        // Only noted here and applied in Fill, to both parameters, wherever in the pattern the %i
        // stands.
        increment = 1;
        at += 1;
      } else if (rest.starts_with("p1%d") || rest.starts_with("p2%d")) {
        form.pieces_.push_back({{}, rest[1] - '1'});
        // Four here and one from the loop pass the five characters of "%p1%d".
        at += 4;
      } else {
        // Conditionals, arithmetic and a lone % at the end come here, and Parameterised then falls
        // back to tiparm.
        return std::nullopt;
      }
    }
    form.increment_ = increment;
    return form;
  }

  // For "\x1B[%i%p1%d;%p2%dH", Fill(4, 9) gives "\x1B[5;10H": 0-based positions become the
  // terminal's 1-based ones.
  std::string Fill(int first, int second) const {
    std::string out;
    for (const Piece& piece : pieces_) {
      if (piece.parameter < 0) {
        out += piece.text;
        continue;
      }
      const int value = (piece.parameter == 0 ? first : second) + increment_;
      // Enough for any int: "-2147483648" has 11 characters.
      char digits[12];
      const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
      out.append(digits, end);
    }
    return out;
  }

 private:
  struct Piece {
    std::string text;
    int parameter = -1;  // 0 or 1 for a parameter, -1 for text
  };
  void AddText(char ch) {
    // Neighbouring characters share one piece; a new one starts only at the beginning or after a
    // parameter.
    if (pieces_.empty() || pieces_.back().parameter >= 0) pieces_.push_back({});
    pieces_.back().text += ch;
  }
  std::vector<Piece> pieces_;
  int increment_ = 0;
};

// A parameterised string as a function of its parameters; empty when the terminal lacks it.
template <typename... Args>
std::function<std::string(Args...)> Parameterised(const char* name) {
  std::string pattern = StringCapability(name);
  if (pattern.empty()) return {};
  // SimpleForm knows two parameters, so a capability with more, such as initc with its four, is
  // left to tiparm.
  if constexpr (sizeof...(Args) <= 2) {
    if (std::optional<SimpleForm> form = SimpleForm::Of(StripPadding(pattern))) {
      return [form = std::move(*form)](Args... args) {
        // The zeros give values[1] something to read when the capability has a single parameter.
        const int values[] = {static_cast<int>(args)..., 0, 0};
        return form.Fill(values[0], values[1]);
      };
    }
  }
  // The pattern is captured by value, and the result is copied into a string at once because
  // tiparm returns storage that belongs to the library.
  return [pattern](Args... args) {
    const char* filled = tiparm(pattern.c_str(), static_cast<int>(args)...);
    return filled == nullptr ? std::string() : StripPadding(filled);
  };
}

}  // namespace

// The members are initialised in the order of their declaration: strings_ tests make_ after the
// move, and made_ takes its size from strings_. Without a function the table has no entries, so a
// lookup never calls an empty make_.
ReadyCodes::ReadyCodes(std::function<std::string(int)> make, int count)
    : make_(std::move(make)),
      strings_(make_ ? static_cast<size_t>(count) : 0),
      made_(strings_.size(), false) {}

// The view points into strings_, whose size stays fixed during lookups, so later ones leave
// earlier views valid.
std::string_view ReadyCodes::operator[](int parameter) {
  if (parameter < 0 || static_cast<size_t>(parameter) >= strings_.size()) return {};
  const auto at = static_cast<size_t>(parameter);
  // A flag of its own is needed because an empty string may be the finished result.
  if (!made_[at]) {
    strings_[at] = make_(parameter);
    made_[at] = true;
  }
  return strings_[at];
}

std::string StripPadding(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '$' && at + 1 < text.size() && text[at + 1] == '<') {
      const size_t close = text.find('>', at + 2);
      // Something must stand between the brackets, and all of it must be digits or one of . * /:
      // "a$<5>b" becomes "ab", while "$<>" and "$<x>" stay as text.
      bool padding = close != std::string_view::npos && close > at + 2;
      for (size_t i = at + 2; padding && i < close; ++i) {
        const char ch = text[i];
        padding = (ch >= '0' && ch <= '9') || ch == '.' || ch == '*' || ch == '/';
      }
      if (padding) {
        at = close;
        continue;
      }
    }
    result += text[at];
  }
  return result;
}

std::string TermAdvice() {
  const char* tmux = std::getenv("TMUX");
  const char* screen = std::getenv("STY");
  // tmux is asked about first, so its advice wins when both variables are set. An empty variable
  // counts as unset.
  if (tmux != nullptr && *tmux != '\0') return "inside tmux, molvek plays with TERM=tmux-256color";
  if (screen != nullptr && *screen != '\0') {
    return "inside screen, molvek plays with TERM=screen-256color";
  }
  return "molvek plays in an xterm-compatible terminal with TERM=xterm-256color";
}

std::optional<TerminalCodes> LoadTerminalCodes(const char* term, std::string& error) {
  const char* name = term != nullptr ? term : std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    error = std::string(name == nullptr ? "TERM is not set" : "TERM is empty") +
            ", so the type of this terminal is unknown; " + TermAdvice();
    return std::nullopt;
  }
  const std::string shown = name;
  int status = 0;
  // With a place for the status, setupterm returns an error; given null it would print a message
  // and end the program.
  if (setupterm(name, STDOUT_FILENO, &status) != OK) {
    error = "cannot drive a terminal of type \"" + shown + "\"; " + TermAdvice();
    return std::nullopt;
  }
  TerminalCodes codes;
  codes.term = shown;
  auto text = [](const char* capability) { return StripPadding(StringCapability(capability)); };
  codes.move_to = Parameterised<int, int>("cup");
  // Cursor addressing is the one capability that must be there; others that are missing leave
  // their fields empty or zero.
  if (!codes.move_to) {
    error = "a terminal of type \"" + shown + "\" cannot place the cursor";
    return std::nullopt;
  }
  codes.column_to = Parameterised<int>("hpa");
  codes.row_to = Parameterised<int>("vpa");
  codes.right = Parameterised<int>("cuf");
  codes.left = Parameterised<int>("cub");
  codes.down = Parameterised<int>("cud");
  codes.up = Parameterised<int>("cuu");
  codes.right1 = text("cuf1");
  codes.left1 = text("cub1");
  codes.down1 = text("cud1");  // a line feed on most: the screen turns output processing off
  codes.up1 = text("cuu1");
  codes.carriage_return = text("cr");
  codes.clear = text("clear");

  // Only a repeat that prints the character as it is and then a plain sequence is used:
  // then any character, a multi-byte one too, can go first.
  if (const std::string rep = StringCapability("rep"); !rep.empty()) {
    // A trial with 'x' and 5 shows the form: "x\x1B[4b" is accepted, while a result that starts
    // otherwise or holds a second 'x' leaves `repeat` empty.
    const char* sample = tiparm(rep.c_str(), 'x', 5);
    if (sample != nullptr && sample[0] == 'x' &&
        std::string_view(sample + 1).find('x') == std::string_view::npos) {
      codes.repeat = [rep](int count) {
        const char* filled = tiparm(rep.c_str(), 'x', count);
        // Skipping the first byte drops the 'x', so the caller prints its own character and then,
        // for a count of 5, "\x1B[4b".
        return filled == nullptr ? std::string() : StripPadding(filled + 1);
      };
    }
  }

  // tigetnum reports a missing number as negative, which becomes 0 colours.
  codes.colors = std::max(tigetnum("colors"), 0);
  codes.foreground = Parameterised<int>("setaf");
  codes.background = Parameterised<int>("setab");
  codes.attributes_off = text("sgr0");
  codes.bold = text("bold");
  codes.blink = text("blink");
  codes.reverse = text("rev");
  codes.alt_charset_on = text("smacs");
  codes.alt_charset_off = text("rmacs");
  // Taken without StripPadding, as these are pairs of characters and not a control sequence.
  codes.alt_charset_map = StringCapability("acsc");
  codes.back_color_erase = FlagCapability("bce");
  codes.auto_margins = FlagCapability("am");
  codes.late_wrap = FlagCapability("xenl");

  codes.enter_screen = text("smcup");
  codes.exit_screen = text("rmcup");
  codes.cursor_invisible = text("civis");
  codes.cursor_normal = text("cnorm");
  codes.bell = text("bel");

  // Without ccc both fields stay empty, and DescribedPalette then returns nothing.
  if (FlagCapability("ccc")) {
    codes.set_color = Parameterised<int, int, int, int>("initc");
    codes.original_colors = text("oc");
  }
  codes.mouse = !StringCapability("kmous").empty();

  // Nothing in `codes` points into the description freed here: the strings are copies and the
  // functions hold their own patterns.
  del_curterm(cur_term);
  return codes;
}

}  // namespace molvek
