#include "scores/score_files.h"

#include "run/program.h"

namespace molvek {

// Placeholder bodies; the files arrive with the scores work.
void LoadScores(Program&) {}
void SaveScores(Program&) {}

}  // namespace molvek
