// molvek: five in a row against the computer, in the terminal.
#include <cstdio>

int main() {
  std::fputs("molvek: the terminal front end is not built yet.\n", stderr);
  return 1;
}
