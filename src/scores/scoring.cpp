#include "scores/scoring.h"

#include "run/program.h"

namespace molvek {

// Placeholder bodies; scoring arrives with the scores work.
void ScoreGame(Program&) {}
void ShowClosingScreens(Program&) {}

}  // namespace molvek
