// Stands in for the terminal front end in a build without it.
#include <cstdio>

#include "front_ends/front_ends.h"

namespace molvek {

int RunTerminalGame(int /*argc*/, char** /*argv*/) {
  std::fprintf(stderr, "molvek: this build has no terminal front end; start it with --window\n");
  return 1;
}

}  // namespace molvek
