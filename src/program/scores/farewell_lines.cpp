/*
 * Writes a run's two parting lines at the console's current position and color, from the run
 * record and the player's name.
 */
#include "program/scores/farewell_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "program/scores/score_run.h"

namespace molvek {

namespace {

// The number on the farewell line: no decimals, rounded half away from zero, in 5 columns.
std::string CountText(double count) {
  // Rounded before formatting, since %5.0f alone may take an exact half to the even neighbour: 2.5
  // gives 3 here, not 2.
  double rounded = std::round(count);
  if (rounded == 0) rounded = 0;  // no "-0"
  char text[64];
  std::snprintf(text, sizeof text, "%5.0f", rounded);
  return text;
}

}  // namespace

void WriteFarewellLines(const ScoreRun& run) {
  Console& console = run.console;
  console.Write(" O.K.  To date this copy of MOLVEK was used ");
  // The stored count is one above the number shown: 8 in the record prints as 7.
  console.Write(CountText(run.player.run_counter.record.RunCounter.ToDouble() - 1.0));
  console.Write("  times.");
  console.WriteLn();
  // A negative length would turn into a huge size_t, so it counts as 0; substr cuts one that is
  // too long.
  const size_t typed = static_cast<size_t>(std::max(run.player.PlayerNameLength, 0));
  console.Write(" So long, ");
  console.Write(std::string_view(run.player.PlayerName).substr(0, typed));
  console.Write(".");
  console.Write("  Take it easy,  ...  dlr");
  console.WriteLn();
}

}  // namespace molvek
