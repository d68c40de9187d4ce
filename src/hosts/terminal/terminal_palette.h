// The terminal's sixteen colours while the game runs: the colour adapter's, where the
// terminal can set them, and the terminal's own given back at every end and stop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/terminfo_codes.h"

namespace molvek {

struct PaletteCodes {
  std::string set;        // the terminal's colours 0-15 as the adapter's
  std::string give_back;  // the terminal's own colours again
};

// From the terminal's description: initc sets the colours; oc gives them back, followed,
// where the colours are set by operating system command 4 (xterm's way), by a reset of each
// colour that was set (OSC 104;N). Some terminals ignore oc's bare OSC 104 (st), and one
// (mlterm) reads it as the start of something that swallows what follows up to and with
// the next escape sequence: an ST after it gives that swallow nothing to lose. Nothing
// when the description cannot set colours or has no way back.
std::optional<PaletteCodes> DescribedPalette(const TerminalCodes& codes);

// OSC 4 and OSC 104;N, each ended by `terminator`, for a terminal that reported a colour
// though its description does not say it can set one.
PaletteCodes ReportedPalette(std::string_view terminator);

// The question for a terminal whose description cannot set colours: the report of colour 15,
// then the device attributes, which every terminal answers, so that the answer (or its
// absence) is known after one round trip.
inline constexpr std::string_view kPaletteQuery = "\x1B]4;15;?\x1B\\\x1B[c";

// Reads the answers to kPaletteQuery as they come.
class PaletteQueryAnswers {
 public:
  void Feed(std::string_view bytes);
  // The device attributes came: nothing more will.
  bool Finished() const { return finished_; }
  // The terminal reported colour 15 before it finished.
  bool ReportsColours() const { return reports_colours_; }

 private:
  std::string pending_;  // bytes that may begin an answer not yet complete
  bool finished_ = false;
  bool reports_colours_ = false;
};

// Asks the terminal on `input` and `output`, which must be in raw mode without echo, and
// waits up to `timeout_ms` for the device attributes. Returns whether the terminal reported
// colour 15. What the terminal sent meanwhile is read and dropped; answers later than the
// wait are left to the input decoder, which drops them too.
bool QueryPalette(int input, int output, int timeout_ms);

}  // namespace molvek
