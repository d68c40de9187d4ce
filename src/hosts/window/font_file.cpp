#include "hosts/window/font_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace molvek {

namespace {

// No console font comes near this; a larger file is not a font.
constexpr size_t kMaxFileBytes = 1 << 20;

}  // namespace

FontResult LoadPsfFont(const std::filesystem::path& path) {
  // gzopen reads plain files as they are, so one path serves both.
  struct GzCloser {
    void operator()(gzFile file) const { gzclose(file); }
  };
  errno = 0;
  std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) {
    return FontError{errno != 0 ? std::strerror(errno) : "cannot be opened"};
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  for (;;) {
    const int got = gzread(file.get(), buffer, sizeof buffer);
    if (got < 0) return FontError{"the file is damaged (cannot be unpacked)"};
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > kMaxFileBytes) return FontError{"the file is too large for a font"};
  }
  return ParsePsfFont(bytes);
}

}  // namespace molvek
