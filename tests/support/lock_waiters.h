// Whether the code under test waits for a lock the test holds, as the system shows it (Linux
// /proc): a test gives its lock back once the other side waits, not after a guessed time.
// The program tries the lock without blocking and sleeps between tries, so its waiting shows
// as its thread asleep with the locked file open a second time.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace molvek::testing {

// How many descriptors of this process stand for the file or folder at `path`.
inline int DescriptorsOf(const std::filesystem::path& path) {
  struct stat wanted {};
  if (::stat(path.c_str(), &wanted) != 0) return 0;
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && info.st_dev == wanted.st_dev &&
        info.st_ino == wanted.st_ino) {
      ++count;
    }
  }
  return count;
}

// The scheduler's state letter of this process's main thread ('S': asleep).
inline char MainThreadState() {
  std::ifstream stat("/proc/self/task/" + std::to_string(::getpid()) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// Waits, on another thread, until the main thread has `path` open beyond the test's own
// `held` descriptors and sleeps: it waits for the lock. False when it did not within
// `timeout`.
inline bool WaitForLockWaiter(const std::filesystem::path& path, int held = 1,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (DescriptorsOf(path) <= held || MainThreadState() != 'S') {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace molvek::testing
