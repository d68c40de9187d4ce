#include "hosts/signal/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace molvek {
namespace {

constexpr std::array kPipeSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

// A signal handler can reach nothing but process-wide state; this is the machine's only such
// state, and it exists once because a process has one terminal and one set of handlers.
struct HandlerState {
  volatile sig_atomic_t pipe_fd = -1;
  volatile sig_atomic_t restore_armed = 0;
  int tty_fd = -1;
  std::array<char, 512> restore_bytes{};
  size_t restore_length = 0;
  termios modes{};
  std::array<struct sigaction, NSIG> previous{};
};

HandlerState& State() {
  static HandlerState state;
  return state;
}

void PipeHandler(int signal) {
  const int saved_errno = errno;
  const int fd = State().pipe_fd;
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void CrashHandler(int signal, siginfo_t* info, void*) {
  HandlerState& state = State();
  if (state.restore_armed) {
    state.restore_armed = 0;
    [[maybe_unused]] const ssize_t written =
        write(state.tty_fd, state.restore_bytes.data(), state.restore_length);
    tcsetattr(state.tty_fd, TCSANOW, &state.modes);
  }
  sigaction(signal, &state.previous[signal], nullptr);
  // A fault happens again when the handler returns, now under the previous handler (the
  // default, or a sanitizer's report); a signal that was sent is sent again.
  if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, &State().previous[signal]);
}

void InstallCrash(int signal) {
  struct sigaction action {};
  action.sa_sigaction = CrashHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, &State().previous[signal]);
}

}  // namespace

SignalPipe::SignalPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  State().pipe_fd = write_fd_;
  for (int signal : kPipeSignals) Install(signal, PipeHandler);
  for (int signal : kCrashSignals) InstallCrash(signal);
}

SignalPipe::~SignalPipe() {
  HandlerState& state = State();
  for (int signal : kPipeSignals) sigaction(signal, &state.previous[signal], nullptr);
  for (int signal : kCrashSignals) sigaction(signal, &state.previous[signal], nullptr);
  state.pipe_fd = -1;
  ClearCrashRestore();
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

std::vector<int> SignalPipe::Drain() {
  std::vector<int> signals;
  std::array<unsigned char, 64> bytes;
  for (;;) {
    const ssize_t count = read(read_fd_, bytes.data(), bytes.size());
    if (count <= 0) break;
    signals.insert(signals.end(), bytes.begin(), bytes.begin() + count);
  }
  return signals;
}

void SignalPipe::SetCrashRestore(int tty_fd, std::string_view bytes, const termios& modes) {
  HandlerState& state = State();
  state.restore_armed = 0;
  state.tty_fd = tty_fd;
  state.restore_length = std::min(bytes.size(), state.restore_bytes.size());
  std::memcpy(state.restore_bytes.data(), bytes.data(), state.restore_length);
  state.modes = modes;
  state.restore_armed = 1;
}

void SignalPipe::ClearCrashRestore() { State().restore_armed = 0; }

void SignalPipe::StopProcess() {
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigset_t previous_mask;
  sigprocmask(SIG_UNBLOCK, &set, &previous_mask);
  raise(SIGTSTP);
  // Continued (or never stopped): SIGTSTP is ours again.
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

void SignalPipe::DieBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Signals whose default action does not end the process (none of ours) end it here.
  std::_Exit(128 + signal);
}

}  // namespace molvek
