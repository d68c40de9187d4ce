// Signals for the terminal and the window hosts. Ending and resize signals become bytes on a pipe
// that the machine's waits watch, so no program code runs inside a handler and a sleeping wait
// wakes at once. Crash signals cannot wait for that: their handler gives the terminal back on the
// spot (mouse reporting off, normal screen, cursor shown, terminal modes as found) and lets
// the crash take its course.
#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace molvek {

class SignalPipe {
 public:
  // Installs the handlers. A host installs them before it takes its display, so a signal
  // that comes meanwhile waits on the pipe instead of ending the process with the display
  // still taken.
  SignalPipe();
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // The descriptor to poll: readable when a signal has arrived.
  int ReadFd() const { return read_fd_; }

  // The signals that arrived since the last call, oldest first.
  std::vector<int> Drain();

  // What the crash handler writes to `tty_fd` and the terminal modes it sets on `tty_fd`;
  // `bytes` is cut to a fixed room. Without a call, a crash restores nothing.
  static void SetCrashRestore(int tty_fd, std::string_view bytes, const termios& modes);
  static void ClearCrashRestore();

  // Ends the process with `signal`'s default action (the status a shell reports).
  [[noreturn]] static void DieBy(int signal);

  // Stops the process as the terminal's suspend key does (SIGTSTP, its default action) and
  // returns once it is continued. Where no job control could continue it (a process group
  // left without its shell), the system drops the stop and this returns at once.
  static void StopProcess();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace molvek
