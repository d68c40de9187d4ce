// Writes the program's icon as a PNG file: molvek_icon OUTPUT.png [SIZE]
// SIZE, a multiple of the icon's 64 pixels, scales every pixel up (the web page's icons).
#include <cstdio>
#include <cstdlib>

#include "platform/window/image_files.h"
#include "window_icon.h"

int main(int argc, char** argv) {
  constexpr int kIconSize = 64;
  const int size = argc == 3 ? std::atoi(argv[2]) : kIconSize;
  if (argc < 2 || argc > 3 || size < kIconSize || size % kIconSize != 0) {
    std::fputs("usage: molvek_icon OUTPUT.png [SIZE, a multiple of 64]\n", stderr);
    return 2;
  }
  const molvek::Image icon = molvek::ScaleUp(molvek::WindowIconImage(), size / kIconSize);
  if (!molvek::WriteFileBytes(argv[1], molvek::EncodePng(icon))) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
