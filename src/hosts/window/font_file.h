// The console font file the window draws with, read at run time.
#pragma once

#include <filesystem>

#include "hosts/vga/psf_font.h"

namespace molvek {

// Reads and, when it is gzip-compressed, unpacks a PSF file, then parses it.
FontResult LoadPsfFont(const std::filesystem::path& path);

}  // namespace molvek
