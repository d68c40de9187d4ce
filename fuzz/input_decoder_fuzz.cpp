// Runs the terminal input decoder on arbitrary bytes. Beyond "no fault", it checks that
// cutting the input into pieces never changes what comes out, that every event is sane, and
// that no button is pressed but by a press report.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "hosts/terminal/input_decoder.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using molvek::InputDecoder;
  using molvek::InputEvent;
  if (size == 0) return 0;
  // The first byte picks the piece size; the rest is terminal input.
  const size_t piece = data[0] % 16 + 1;
  const std::span<const uint8_t> input(data + 1, size - 1);

  InputDecoder whole;
  std::vector<InputEvent> whole_events;
  whole.Feed(input, 0, whole_events);
  whole.Expire(molvek::kEscapeTimeoutMs, whole_events);

  InputDecoder pieces;
  std::vector<InputEvent> piece_events;
  for (size_t at = 0; at < input.size(); at += piece) {
    pieces.Feed(input.subspan(at, std::min(piece, input.size() - at)), 0, piece_events);
  }
  pieces.Expire(molvek::kEscapeTimeoutMs, piece_events);

  Check(whole_events == piece_events);
  Check(!whole.Deadline() && !pieces.Deadline());
  // A report presses at most one button, and every cell is on the screen.
  uint16_t held = 0;
  for (const InputEvent& event : whole_events) {
    if (const auto* mouse = std::get_if<molvek::HostMouse>(&event)) {
      Check(mouse->column >= 0 && mouse->row >= 0 && mouse->buttons <= 7);
      Check(mouse->column < molvek::kScreenColumns && mouse->row < molvek::kScreenRows);
      Check(std::popcount(static_cast<unsigned>(mouse->buttons & ~held)) <= 1);
      held = mouse->buttons;
    }
  }
  return 0;
}
