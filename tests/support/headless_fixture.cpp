/*
 * Makes and removes a scratch folder for tests, and builds strings of one repeated character.
 */
#include "support/headless_fixture.h"

#include <stdlib.h>

#include <stdexcept>

namespace molvek::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "molvek-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Owner rights come back first, as a folder without them cannot be emptied; the error code keeps
  // this destructor from throwing.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string Repeat(char c, int count) { return std::string(static_cast<size_t>(count), c); }

}  // namespace molvek::testing
