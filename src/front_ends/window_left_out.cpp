// Stands in for the window front end in a build without it.
#include <cstdio>

#include "front_ends/front_ends.h"

namespace molvek {

int RunWindowGame(int /*argc*/, char** /*argv*/) {
  std::fprintf(stderr, "molvek: this build has no window front end (--window)\n");
  return 1;
}

}  // namespace molvek
