// A real X display for tests of the window: Xvfb on a display number of its own choosing,
// its screen read straight from the framebuffer file it keeps (-fbdir), input sent with
// xdotool, and the program started as a child process on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/window/image_files.h"

namespace molvek::testing {

// A child process, ended (SIGKILL) and reaped with the object if it still runs.
class ChildProcess {
 public:
  // Starts argv[0] (searched on PATH) with `environment` added to this process's own, in
  // `directory`; its standard output and error go to `output_file` (or /dev/null).
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::filesystem::path& directory,
               const std::filesystem::path& output_file = "/dev/null");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Sends the signal to the process while it runs.
  void Signal(int signal_number);
  // The exit code once the process has ended within `timeout`; nullopt if it still runs.
  // A process ended by a signal gives 128 + the signal's number.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

class VirtualDisplay {
 public:
  // True when Xvfb and xdotool are installed.
  static bool Available();

  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"
  // The whole screen as it is now.
  std::optional<Image> Screenshot() const;
  // Runs xdotool with `arguments` on this display; its standard output, or nullopt when it
  // failed.
  std::optional<std::string> Xdotool(const std::string& arguments) const;

 private:
  std::filesystem::path framebuffer_dir_;
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

// Where a window is on the screen.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The place of the first window whose name matches `name_pattern`, waiting for it up to
// `timeout`.
std::optional<WindowPlace> FindWindow(const VirtualDisplay& display,
                                      const std::string& name_pattern,
                                      std::chrono::milliseconds timeout);

}  // namespace molvek::testing
