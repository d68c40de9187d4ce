#include "hosts/terminal/terminal_screen.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "hosts/signal/signal_pipe.h"

namespace molvek {
namespace {

// Any-event mouse tracking with SGR coordinates. The modes are written one by one, the
// later winning where a terminal knows them all, so that a terminal without any-event
// tracking still reports presses and drags.
constexpr std::string_view kMouseOn = "\x1B[?1000h\x1B[?1002h\x1B[?1003h\x1B[?1006h";
constexpr std::string_view kMouseOff = "\x1B[?1006l\x1B[?1003l\x1B[?1002l\x1B[?1000l";

// How long the terminal may take to say whether it reports its colours: a terminal that
// answers the device attributes ends the wait at once.
constexpr int kPaletteQueryTimeoutMs = 500;

}  // namespace

std::unique_ptr<TerminalScreen> TerminalScreen::Open(std::string& error) {
  std::unique_ptr<TerminalScreen> screen(new TerminalScreen);
  screen->closed_ = true;  // nothing to give back until the terminal is taken
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
      tcgetattr(STDIN_FILENO, &screen->original_modes_) != 0) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  std::optional<TerminalCodes> codes = LoadTerminalCodes(nullptr, error);
  if (!codes) return nullptr;
  screen->codes_ = std::move(*codes);
  const TerminalCodes& loaded = screen->codes_;

  // The character set of the user's locale decides how the cells are drawn; the rest of the
  // locale stays "C" so that nothing else of the program changes with it.
  setlocale(LC_CTYPE, "");
  screen->encoding_ =
      std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? TextEncoding::kUtf8 : TextEncoding::kAscii;
  screen->depth_ = DepthOf(loaded);
  screen->encoder_ = std::make_unique<FrameEncoder>(loaded, screen->depth_, screen->encoding_);
  screen->closed_ = false;
  screen->Resize();

  // What a crash leaves behind: the terminal given back as at every other end.
  SignalPipe::SetCrashRestore(STDOUT_FILENO, screen->LeaveCodes(), screen->original_modes_);
  screen->SetModes();
  if (screen->depth_ != ColorDepth::kNone) {
    // The adapter's colours where the description can set them, or else where the terminal
    // says it can by reporting one (xterm under TERM=xterm, whose description cannot).
    screen->palette_ = DescribedPalette(loaded);
    if (!screen->palette_ && !loaded.set_color &&
        QueryPalette(STDIN_FILENO, STDOUT_FILENO, kPaletteQueryTimeoutMs)) {
      screen->palette_ = ReportedPalette("\x1B\\");
    }
    SignalPipe::SetCrashRestore(STDOUT_FILENO, screen->LeaveCodes(), screen->original_modes_);
  }
  screen->TakeTerminal();
  return screen;
}

TerminalScreen::~TerminalScreen() { Close(nullptr); }

std::string TerminalScreen::RefusalNote() const {
  // Only colours are needed: without mouse reporting the game is played by keys.
  if (depth_ != ColorDepth::kNone) return {};
  const std::string lacks = codes_.mouse ? "colours" : "colours and mouse reporting";
  return "this terminal (TERM=" + codes_.term + ") has no " + lacks + "; " + TermAdvice();
}

void TerminalScreen::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a terminal that is gone takes nothing more
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void TerminalScreen::SetModes() {
  termios modes = original_modes_;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // a line feed only moves down
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
}

void TerminalScreen::TakeTerminal() {
  SetModes();
  std::string out = codes_.enter_screen;
  if (palette_) out += palette_->set;
  Write(out);
  encoder_->Forget();
  notice_shown_ = false;
  mouse_on_ = false;
}

std::string TerminalScreen::LeaveCodes() const {
  std::string out;
  if (codes_.mouse) out += kMouseOff;
  out += codes_.attributes_off;
  out += codes_.cursor_normal;
  // Without a screen of its own the game's picture would stay behind the closing text.
  out += codes_.exit_screen.empty() ? codes_.clear : codes_.exit_screen;
  if (palette_) out += palette_->give_back;
  return out;
}

void TerminalScreen::ShowNotice() {
  if (notice_shown_) return;
  const std::string size = std::to_string(columns_) + " x " + std::to_string(rows_);
  const std::string lines[] = {
      "molvek needs a terminal of at least 80 x 25;",
      "this one is " + size + ".",
      "Please make it larger: the game waits.",
  };
  std::string out = codes_.attributes_off + codes_.clear + codes_.cursor_invisible;
  for (int row = 0; row < 3 && row < rows_; ++row) {
    out += codes_.move_to(row, 0);
    out += lines[row].substr(0, static_cast<size_t>(std::max(columns_ - 1, 0)));
  }
  Write(out);
  encoder_->Forget();
  notice_shown_ = true;
}

void TerminalScreen::Present(const Frame& frame) {
  if (closed_ || suspended_) return;
  if (rows_ < kScreenRows || columns_ < kScreenColumns) {
    ShowNotice();
    return;
  }
  notice_shown_ = false;
  output_.clear();
  encoder_->Encode(frame, output_);
  if (codes_.mouse && !mouse_on_) {
    output_ += kMouseOn;
    mouse_on_ = true;
  }
  Write(output_);
}

void TerminalScreen::Resize() {
  if (closed_) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  encoder_->SetTerminalSize(columns_, rows_);
  notice_shown_ = false;
}

void TerminalScreen::Suspend() {
  if (closed_ || suspended_) return;
  Write(LeaveCodes());
  mouse_on_ = false;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_modes_);
  suspended_ = true;
}

void TerminalScreen::Resume() {
  if (closed_) return;
  // Also after a stop this program did not see coming: whoever ran meanwhile may have
  // changed the terminal, so the modes are set again and everything is drawn again.
  suspended_ = false;
  TakeTerminal();
}

void TerminalScreen::Bell() {
  if (!closed_ && !suspended_) Write(codes_.bell);
}

void TerminalScreen::Close(const Frame* last_frame) {
  if (closed_) return;
  closed_ = true;
  SignalPipe::ClearCrashRestore();
  if (!suspended_) Write(LeaveCodes());
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_modes_);
  if (last_frame != nullptr) {
    Write(FrameText(last_frame->cells, depth_, encoding_, last_frame->glyphs, columns_));
  }
}

}  // namespace molvek
