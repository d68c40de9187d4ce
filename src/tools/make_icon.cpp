// Writes the program's icon as a PNG file: molvek_icon OUTPUT.png
#include <cstdio>

#include "platform/window/image_files.h"
#include "window_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: molvek_icon OUTPUT.png\n", stderr);
    return 2;
  }
  if (!molvek::WriteFileBytes(argv[1], molvek::EncodePng(molvek::WindowIconImage()))) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
