// The front ends main() chooses from. Each starts the whole program on its own kind of screen
// and returns the exit code. A front end left out of the build says so and returns 1.
#pragma once

namespace molvek {

// The game in the terminal it was started from.
int RunTerminalGame(int argc, char** argv);

// `molvek --window`: the game in a window of its own.
int RunWindowGame(int argc, char** argv);

}  // namespace molvek
