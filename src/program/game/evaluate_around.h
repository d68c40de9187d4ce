// The computer's judgement: the incremental re-scoring of the points around one marker.
#pragma once

#include "program/game/game_state.h"

namespace molvek {

// Re-scores the free points up to four steps from the marker at (EvalRow, EvalCol) on the
// eight rays, reading each line as base-3 pattern codes looked up in PatternWeight. The
// marker must already be stored in Board. Afterwards:
// - CellValue of the points met has been raised to the weight found (the maximum is kept;
//   the far end of a player's three closed by the computer drops from 51 to 41);
// - MinRow/MaxRow have widened to take in EvalRow (rows 5 and 23 never move them);
// - PlayerFive is 0 when the marker is one of five or more player markers in a line.
// The same walk serves both sides; no side flag is read. Nothing is allocated, and a
// position outside the play area scores nothing.
void EvaluateAround(GameState& game);

}  // namespace molvek
