/*
 * Builds the byte strings that give a terminal the adapter's sixteen colours and take them away
 * again, and finds out whether a terminal reports its colours. DescribedPalette takes both strings
 * from the terminal's description, while ReportedPalette writes the OSC sequences itself. Neither
 * sends anything: the caller writes the strings. QueryPalette does its own reading and writing,
 * and hands what it reads to a PaletteQueryAnswers until that has finished or the time is up.
 */
#include "hosts/terminal/terminal_palette.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "hosts/terminal/frame_text.h"

namespace molvek {
namespace {

constexpr std::string_view kStringTerminator = "\x1B\\";
constexpr std::string_view kBell = "\x07";
constexpr std::string_view kSetColourCommand = "\x1B]4;";
constexpr std::string_view kColourReport = "\x1B]4;15;";
// An answer to the query is never longer; what is older cannot begin one.
constexpr size_t kLongestAnswer = 128;

// 0-255 as terminfo's 0-1000, rounded up so that the terminal's scaling back gives the
// same value.
int Permille(int value) { return (value * 1000 + 254) / 255; }

// The terminal's colour number of adapter colour `adapter` (0-15).
int TerminalNumber(int adapter) { return TerminalColor(adapter & 7) + (adapter & 8); }

// The size is compared first: with a shorter `text` the subtraction would wrap round and substr
// would throw.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// OSC 104;N for each colour the game sets.
std::string ColourResets(std::string_view terminator) {
  std::string out;
  for (int number = 0; number < 16; ++number) {
    out += "\x1B]104;";
    out += std::to_string(number);
    out += terminator;
  }
  return out;
}

}  // namespace

std::optional<PaletteCodes> DescribedPalette(const TerminalCodes& codes) {
  if (!codes.set_color || codes.original_colors.empty()) return std::nullopt;
  PaletteCodes palette;
  for (int adapter = 0; adapter < 16; ++adapter) {
    const std::array<int, 3> rgb = AdapterRgb(adapter);
    // With 170, Permille gives 667, and 667 * 255 / 1000 is 170 again; rounded down, 666 would
    // come back as 169.
    palette.set += codes.set_color(TerminalNumber(adapter), Permille(rgb[0]), Permille(rgb[1]),
                                   Permille(rgb[2]));
  }
  palette.give_back = codes.original_colors;
  // This setting is only looked at, never sent: its first bytes tell whether initc is OSC 4.
  const std::string sample = codes.set_color(1, 0, 0, 0);
  if (sample.starts_with(kSetColourCommand)) {
    // Ended as this terminal's own reset is, or else as its colour setting.
    const std::string_view ending = codes.original_colors;
    // The later tests win: an `oc` that ends in BEL or ST decides, and one that ends in neither
    // leaves the choice made from the sample.
    std::string_view terminator = EndsWith(sample, kBell) ? kBell : kStringTerminator;
    if (EndsWith(ending, kBell)) terminator = kBell;
    if (EndsWith(ending, kStringTerminator)) terminator = kStringTerminator;
    palette.give_back += kStringTerminator;
    palette.give_back += ColourResets(terminator);
  }
  return palette;
}

PaletteCodes ReportedPalette(std::string_view terminator) {
  PaletteCodes palette;
  for (int adapter = 0; adapter < 16; ++adapter) {
    const std::array<int, 3> rgb = AdapterRgb(adapter);
    char colour[32];
    // The longest text, "15;rgb:FF/FF/FF", takes 15 characters and the terminating null, well
    // within the buffer.
    std::snprintf(colour, sizeof colour, "%d;rgb:%02X/%02X/%02X", TerminalNumber(adapter), rgb[0],
                  rgb[1], rgb[2]);
    palette.set += kSetColourCommand;
    palette.set += colour;
    palette.set += terminator;
  }
  palette.give_back = ColourResets(terminator);
  return palette;
}

// Bytes are gathered because one read may end inside an answer: "\x1B[?6" followed by "4;1c" is
// recognised only at the second call.
void PaletteQueryAnswers::Feed(std::string_view bytes) {
  if (finished_) return;
  pending_ += bytes;
  // The device attributes: CSI ? numbers c.
  size_t attributes = std::string::npos;
  size_t end = 0;
  for (size_t at = pending_.find("\x1B[?"); at != std::string::npos;
       at = pending_.find("\x1B[?", at + 1)) {
    end = at + 3;
    while (end < pending_.size() &&
           ((pending_[end] >= '0' && pending_[end] <= '9') || pending_[end] == ';')) {
      ++end;
    }
    if (end < pending_.size() && pending_[end] == 'c') {
      attributes = at;
      break;
    }
  }
  const size_t report = pending_.find(kColourReport);
  // While no attributes are found, `attributes` is npos, the largest size_t, so any report passes.
  // Once they are found, only a report before them counts.
  if (report != std::string::npos && report < attributes) reports_colours_ = true;
  if (attributes != std::string::npos) {
    finished_ = true;
    pending_.clear();
  } else if (pending_.size() > 2 * kLongestAnswer) {
    // Trimming waits for more than 256 bytes and keeps the last 128, so 300 bytes lose the first
    // 172. A report already seen is kept in its flag.
    pending_.erase(0, pending_.size() - kLongestAnswer);
  }
}

bool QueryPalette(int input, int output, int timeout_ms) {
  std::string_view query = kPaletteQuery;
  while (!query.empty()) {
    const ssize_t written = write(output, query.data(), query.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    query.remove_prefix(static_cast<size_t>(written));
  }
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so interrupted calls and answers that come in small parts do not
  // lengthen the wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  PaletteQueryAnswers answers;
  while (!answers.Finished()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // This also keeps a negative time from poll, which would take it as no limit. Less than a
    // millisecond counts as none.
    if (left <= 0) break;
    pollfd fd{input, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::array<char, 256> bytes;
    const ssize_t count = read(input, bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    answers.Feed(std::string_view(bytes.data(), static_cast<size_t>(count)));
  }
  // After a timeout this is still true if the colour report came but the attributes did not.
  return answers.ReportsColours();
}

}  // namespace molvek
