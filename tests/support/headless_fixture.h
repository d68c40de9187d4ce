// Helpers shared by the tests that run program code on a headless machine.
#pragma once

#include <filesystem>
#include <string>

#include "hosts/headless/headless_machine.h"

namespace molvek::testing {

// A fresh folder under the system's temporary folder, removed again with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `count` copies of `c`.
std::string Repeat(char c, int count);

}  // namespace molvek::testing
