#include "scores/run_counter.h"

#include "run/program.h"

namespace molvek {

// Placeholder bodies; the counter arrives with the scores work.
void UpdateRunCounter(Program&) {}
void WriteFarewellLines(Program&) {}

}  // namespace molvek
