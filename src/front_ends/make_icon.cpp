// Writes the program's icon as a PNG file: molvek_icon OUTPUT.png [SIZE [maskable]]
// SIZE, a multiple of the icon's 64 pixels, scales every pixel up (the web page's icons);
// "maskable" draws the icon for launchers that cut their own shape out of it, the picture
// inside the part every shape keeps.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front_ends/window_icon.h"
#include "hosts/window/image_files.h"

int main(int argc, char** argv) {
  constexpr int kIconSize = 64;
  const int size = argc >= 3 ? std::atoi(argv[2]) : kIconSize;
  const bool maskable = argc == 4 && std::strcmp(argv[3], "maskable") == 0;
  if (argc < 2 || argc > 4 || (argc == 4 && !maskable) || size < kIconSize ||
      size % kIconSize != 0) {
    std::fputs("usage: molvek_icon OUTPUT.png [SIZE, a multiple of 64 [maskable]]\n", stderr);
    return 2;
  }
  const molvek::Image icon = maskable
                                 ? molvek::MaskableIconImage(size)
                                 : molvek::ScaleUp(molvek::WindowIconImage(), size / kIconSize);
  if (!molvek::WriteFileBytes(argv[1], molvek::EncodePng(icon))) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
