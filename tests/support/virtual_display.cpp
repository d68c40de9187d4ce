/*
 * Runs an X server that keeps its screen in a file, decodes that file into an image, and drives
 * the display through xdotool commands. The display's constructor makes a folder, starts the
 * server as a child process and reads the display number from a pipe; until the number is complete
 * the name stays empty and the display counts as not ready. Window searches poll through the same
 * xdotool call. On destruction the server ends before its folder is removed, so it no longer
 * writes there.
 */
#include "support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

namespace molvek::testing {

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry is skipped, so the current folder does not count through one.
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         uint32_t{bytes[at + 3]};
}

// Counts the zero bits below the mask's lowest set bit: 0x00FF0000 gives 16. A mask of 0 gives 0;
// without that test the loop would not end.
int MaskShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The screen of an XWD file as Xvfb keeps it: a header of big-endian 32-bit fields, the
// window name, the colour map, then the pixels (32 bits each on a 24-bit screen).
std::optional<Image> DecodeXwd(const std::vector<uint8_t>& bytes) {
  // The last field read below ends at byte 80, so this bound covers the header reads.
  if (bytes.size() < 100) return std::nullopt;
  const uint32_t header_size = BigEndian32(bytes, 0);
  const uint32_t width = BigEndian32(bytes, 16);
  const uint32_t height = BigEndian32(bytes, 20);
  const uint32_t byte_order = BigEndian32(bytes, 28);
  const uint32_t bits_per_pixel = BigEndian32(bytes, 44);
  const uint32_t bytes_per_line = BigEndian32(bytes, 48);
  const uint32_t red_mask = BigEndian32(bytes, 56);
  const uint32_t green_mask = BigEndian32(bytes, 60);
  const uint32_t blue_mask = BigEndian32(bytes, 64);
  const uint32_t colours = BigEndian32(bytes, 76);
  // The size limits also keep the 32-bit products below from overflowing: 8192 * 4 is 32768.
  if (bits_per_pixel != 32 || width == 0 || height == 0 || width > 8192 || height > 8192) {
    return std::nullopt;
  }
  // The header size already includes the window name, and a colour map entry takes 12 bytes: a
  // header of 160 with 256 colours puts the pixels at 160 + 3072 = 3232.
  const size_t start = size_t{header_size} + size_t{colours} * 12;
  if (start > bytes.size() || (bytes.size() - start) / bytes_per_line < height ||
      bytes_per_line < width * 4) {
    return std::nullopt;
  }
  Image image{static_cast<int>(width), static_cast<int>(height), {}};
  image.pixels.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = bytes.data() + start + size_t{y} * bytes_per_line + size_t{x} * 4;
      // Byte order 0 means least significant byte first: the bytes 33 22 11 00 (hex) become
      // 0x00112233, from which a red mask of 0x00FF0000 takes 0x11.
      const uint32_t value =
          byte_order == 0
              ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24
              : uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
      const uint32_t red = (value & red_mask) >> MaskShift(red_mask);
      const uint32_t green = (value & green_mask) >> MaskShift(green_mask);
      const uint32_t blue = (value & blue_mask) >> MaskShift(blue_mask);
      image.pixels[size_t{y} * width + x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
  return image;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::filesystem::path& directory,
                           const std::filesystem::path& output_file) {
  // Everything the child needs is made before fork: after it, the child only calls what is
  // safe there until exec.
  std::vector<std::string> settings = environment;
  // An inherited setting is dropped when the caller gives the same name, so the child sees one
  // value for it: DISPLAY=:5 replaces DISPLAY=:0. Comparing with the "=" included keeps a name
  // from matching a longer one that starts with it.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string setting = *entry;
    const std::string name = setting.substr(0, setting.find('='));
    bool replaced = false;
    for (const std::string& added : environment) replaced |= added.rfind(name + "=", 0) == 0;
    if (!replaced) settings.push_back(setting);
  }
  // These pointers refer into the strings of `settings` and `arguments`, which must not grow or
  // change before exec. Exec finds the end of both arrays by the null pointer.
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& arg : arguments) args.push_back(arg.data());
  args.push_back(nullptr);
  const std::string output_path = output_file.string();
  const std::string directory_path = directory.string();

  pid_ = fork();
  // The parent leaves here, and so does a failed fork, whose pid of -1 makes Started() false.
  if (pid_ != 0) return;
  // Opened before chdir, so a relative output path counts from the parent's current folder, not
  // from the child's.
  const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int input = open("/dev/null", O_RDONLY);
  if (output >= 0) {
    dup2(output, 1);
    dup2(output, 2);
  }
  if (input >= 0) dup2(input, 0);
  if (chdir(directory_path.c_str()) != 0) _exit(126);
  execvpe(args[0], args.data(), envp.data());
  // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent, which exit would run and flush a second time.
  _exit(127);
}

ChildProcess::~ChildProcess() {
  // A stored exit code means the child has been reaped and its pid may now belong to another
  // process, so it must not be signalled. The waitpid after the kill keeps a zombie from staying
  // behind.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Signal(int signal_number) {
  if (pid_ > 0 && !exit_code_) kill(pid_, signal_number);
}

// Polls every 20 ms without blocking, and at least once even with a timeout of 0. The code is
// kept, so later calls return it without another waitpid. A child ended by SIGKILL (9) gives 137.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool VirtualDisplay::Available() { return OnPath("Xvfb") && OnPath("xdotool"); }

VirtualDisplay::VirtualDisplay(int width, int height) {
  char pattern[] = "/tmp/molvek-xvfb-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  framebuffer_dir_ = pattern;
  // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
  int pipe_fds[2];
  // The pipe's ends stay open across exec, which the server relies on: it gets the write end by
  // its number.
  if (pipe(pipe_fds) != 0) return;
  const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                               geometry, "-fbdir", framebuffer_dir_.string(), "-nolisten", "tcp",
                               "-noreset"},
      std::vector<std::string>{}, framebuffer_dir_);
  // With the parent's copy closed, a server that dies early ends the pipe and read returns 0, so
  // the loop stops before its deadline.
  close(pipe_fds[1]);
  std::string number;
  pollfd poll_fd{pipe_fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&poll_fd, 1, 100) <= 0) continue;
    char c = 0;
    if (read(pipe_fds[0], &c, 1) != 1) break;
    // The name is set at the newline, not before, so a number cut short is not used: "7" and a
    // newline give ":7".
    if (c == '\n') {
      name_ = ":" + number;
      break;
    }
    number.push_back(c);
  }
  close(pipe_fds[0]);
}

VirtualDisplay::~VirtualDisplay() {
  server_.reset();
  std::error_code error;
  if (!framebuffer_dir_.empty()) std::filesystem::remove_all(framebuffer_dir_, error);
}

std::optional<Image> VirtualDisplay::Screenshot() const {
  const auto bytes = ReadFileBytes(framebuffer_dir_ / "Xvfb_screen0");
  if (!bytes) return std::nullopt;
  return DecodeXwd(*bytes);
}

std::optional<std::string> VirtualDisplay::Xdotool(const std::string& arguments) const {
  // A shell parses this line, so callers must quote arguments that hold spaces or shell
  // characters.
  const std::string command = "DISPLAY=" + name_ + " xdotool " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  std::array<char, 256> buffer;
  size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  // A failing exit status discards output that was already read.
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

// A failed search or geometry query, such as for a window closed between the two, leads to another
// try after 50 ms. A timeout of 0 returns nullopt without searching.
std::optional<WindowPlace> FindWindow(const VirtualDisplay& display,
                                      const std::string& name_pattern,
                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto ids = display.Xdotool("search --onlyvisible --name '" + name_pattern + "'");
    if (ids && !ids->empty()) {
      const std::string id = ids->substr(0, ids->find('\n'));
      if (const auto shell = display.Xdotool("getwindowgeometry --shell " + id)) {
        WindowPlace place;
        std::stringstream lines(*shell);
        std::string line;
        while (std::getline(lines, line)) {
          const size_t equals = line.find('=');
          if (equals == std::string::npos) continue;
          const std::string key = line.substr(0, equals);
          const int value = std::atoi(line.c_str() + equals + 1);
          if (key == "X") place.x = value;
          if (key == "Y") place.y = value;
          if (key == "WIDTH") place.width = value;
          if (key == "HEIGHT") place.height = value;
        }
        // A width still 0 means no usable WIDTH line came, so the search goes on.
        if (place.width > 0) return place;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

}  // namespace molvek::testing
