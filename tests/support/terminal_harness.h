// A terminal for tests and benchmarks: runs a program on a pseudo-terminal and reads what it
// shows through libvterm, a terminal emulator that needs no display. Keys and mouse reports
// are written as the raw bytes a terminal would send.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/frame_text.h"

namespace molvek::terminal_test {

// A cell as the emulator shows it: the character, colour indices (-1: the default colour)
// and boldness.
struct TerminalCell {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
  bool bold = false;
};

// Terminal modes a shell would typically have set: what the program must leave behind.
inline termios CookedModes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | HUPCL;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VQUIT] = 0x1C;
  modes.c_cc[VERASE] = 0x7F;
  modes.c_cc[VKILL] = 0x15;
  modes.c_cc[VEOF] = 0x04;
  modes.c_cc[VSUSP] = 0x1A;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The scheduler's state letter of a process ('S': asleep, 'T': stopped), 0 when it is gone.
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// The first child of `pid`, or 0.
inline pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// The bytes an xterm sends for a mouse event in SGR form; column and row count from 1.
inline std::string SgrMouse(int button_code, int column, int row, bool release = false) {
  return "\x1B[<" + std::to_string(button_code) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (release ? "m" : "M");
}

struct PtyOptions {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path directory;  // the program's current directory
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";  // empty: TERM unset
  std::string lang = "C.UTF-8";
  // Writes past this many bytes of a file fail as on a full disk (RLIMIT_FSIZE).
  rlim_t file_size_limit = RLIM_INFINITY;
  std::vector<std::pair<std::string, std::string>> environment;  // more variables to set
  // The terminal answers queries as libvterm does (device attributes); off, it is silent.
  bool answers_queries = true;
  // The terminal also reports its colour 15 when asked (OSC 4 ; 15 ; ?), as xterm does.
  bool reports_colours = false;
  // When set, the child runs this (a part of the test program on the terminal) instead of
  // `program`, and ends with what it returns.
  std::function<int()> body;
};

// A terminal's report of its colour 15, as xterm sends it.
inline constexpr std::string_view kColourReport = "\x1B]4;15;rgb:ffff/ffff/ffff\x1B\\";

class PtyTerminal {
 public:
  explicit PtyTerminal(const PtyOptions& options)
      : modes_(CookedModes()), reports_colours_(options.reports_colours) {
    vterm_ = vterm_new(options.rows, options.columns);
    vterm_set_utf8(vterm_, 1);
    if (options.answers_queries) vterm_output_set_callback(vterm_, &PtyTerminal::OnOutput, this);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = &PtyTerminal::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    pid_ = forkpty(&master_, nullptr, &modes_, &size);
    if (pid_ == 0) {
      if (chdir(options.directory.c_str()) != 0) _exit(126);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (options.file_size_limit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the program
        const rlimit file_size{options.file_size_limit, options.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &file_size);
      }
      if (options.term.empty()) {
        unsetenv("TERM");
      } else {
        setenv("TERM", options.term.c_str(), 1);
      }
      setenv("LANG", options.lang.c_str(), 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      unsetenv("TMUX");  // the tests' own terminal is none of the program's business
      unsetenv("STY");
      for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
      if (options.body) _exit(options.body());
      std::vector<char*> argv;
      std::string program = options.program.string();
      argv.push_back(program.data());
      std::vector<std::string> args = options.args;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~PtyTerminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vterm_);
  }

  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  pid_t Pid() const { return pid_; }
  const termios& StartModes() const { return modes_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }

  // Reads what the program writes, for at most `timeout_ms`, until `done` holds. Returns
  // whether it did.
  bool WaitFor(const std::function<bool()>& done, int timeout_ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      Pump(static_cast<int>(std::min<long long>(left, 50)));
    }
  }

  bool WaitForText(std::string_view text, int timeout_ms = 10000) {
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeout_ms);
  }

  // Takes the program's output for `ms` milliseconds: for benchmarks, which time the program.
  // A test waits for a state instead (WaitFor, WaitIdle).
  void Drain(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) Pump(10);
  }

  // Bytes sent to the program that it has not read yet, -1 when that cannot be told. Polling
  // the terminal first makes the system move what was just sent to where the program reads.
  int InputPending() const {
    const char* name = ptsname(master_);
    if (name == nullptr) return -1;
    const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) return -1;
    pollfd fd{slave, POLLIN, 0};
    int count = -1;
    if (poll(&fd, 1, 0) >= 0 && ioctl(slave, FIONREAD, &count) != 0) count = -1;
    close(slave);
    return count;
  }

  // Waits until process `pid` (the program, by default) has read all that was sent to it
  // and sleeps, then takes what it wrote: what it did with the input is on the screen.
  // Returns whether it came to rest within `timeout_ms`.
  bool WaitIdle(pid_t pid = 0, int timeout_ms = 10000) {
    const pid_t whom = pid > 0 ? pid : pid_;
    const bool idle =
        WaitFor([&] { return InputPending() == 0 && ProcessState(whom) == 'S'; }, timeout_ms);
    Pump(0);
    return idle;
  }

  // Waits for the program to end and returns its wait status, or nothing on a timeout.
  std::optional<int> WaitExit(int timeout_ms = 10000) {
    int status = 0;
    const bool done = WaitFor(
        [&] {
          if (exited_) return true;
          if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
          }
          return exited_;
        },
        timeout_ms);
    Pump(20);  // what the program wrote last
    if (!done) return std::nullopt;
    return status_;
  }

  // Processor time the program has used so far, in seconds, from the scheduler's own
  // nanosecond count (Linux /proc). Valid only while it runs.
  double CpuSeconds() const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/schedstat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    unsigned long long run_ns = 0;
    const int fields = std::fscanf(file, "%llu", &run_ns);
    std::fclose(file);
    return fields == 1 ? static_cast<double>(run_ns) / 1e9 : -1;
  }

  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the program's terminal sends it SIGWINCH
    vterm_set_size(vterm_, rows, columns);
  }

  // The terminal modes now in force on the program's terminal.
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }

  TerminalCell Cell(int column, int row) const {  // 1-based
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    TerminalCell result;
    result.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    result.fg = ColorIndex(cell.fg, true);
    result.bg = ColorIndex(cell.bg, false);
    result.bold = cell.attrs.bold != 0;
    return result;
  }

  std::u32string Row(int row) const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    std::u32string text;
    for (int column = 1; column <= columns; ++column) text += Cell(column, row).ch;
    return text;
  }

  // The whole screen as UTF-8 text, rows separated by line breaks.
  std::string ScreenText() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    std::string text;
    for (int row = 1; row <= rows; ++row) {
      for (char32_t ch : Row(row)) AppendUtf8(text, ch);
      text += '\n';
    }
    return text;
  }

  int Count(char32_t ch) const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    int count = 0;
    for (int row = 1; row <= rows; ++row) {
      for (char32_t cell : Row(row)) count += cell == ch ? 1 : 0;
    }
    return count;
  }

  bool AltScreen() const { return alt_screen_; }
  const std::string& Output() const { return output_; }

  // Reads for at most `timeout_ms` and feeds what came to the emulator.
  void Pump(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return;
      output_.append(buffer, static_cast<size_t>(count));
      // A colour report goes out before libvterm answers what was asked after it.
      if (reports_colours_) {
        constexpr std::string_view kQuery = "\x1B]4;15;?";
        // Queries that end in what just came (one may have begun in the read before).
        const size_t came_at = output_.size() - static_cast<size_t>(count);
        const size_t from = came_at - std::min(came_at, kQuery.size() - 1);
        for (size_t at = output_.find(kQuery, from); at != std::string::npos;
             at = output_.find(kQuery, at + 1)) {
          Send(kColourReport);
        }
      }
      vterm_input_write(vterm_, buffer, static_cast<size_t>(count));
    }
  }

 private:
  static void OnOutput(const char* bytes, size_t length, void* user) {
    static_cast<PtyTerminal*>(user)->Send(std::string_view(bytes, length));
  }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_ALTSCREEN) static_cast<PtyTerminal*>(user)->alt_screen_ = value->boolean;
    return 1;
  }

  static int ColorIndex(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
      return -1;
    }
    return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -1;
  }

  termios modes_;
  bool reports_colours_ = false;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool alt_screen_ = false;
  std::string output_;
};

}  // namespace molvek::terminal_test
