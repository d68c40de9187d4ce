// Runs the page's key and pointer translation on arbitrary browser events. Beyond "no
// fault", it checks what the PC relies on: a key word carries the shift flags of its
// modifiers, only Ctrl with Pause breaks, a modifier key alone gives nothing, and the
// pointer's actions stay on the screen, press or release one button each and end with the
// buttons the page reported; a finger anywhere aims at a point of the board.
//
// The input is a run of events: a byte whose low bit picks a key (0) or the pointer (1),
// then for a key its modifier bits, the length and bytes of its `code`, the length and bytes
// of its `key`; for the pointer x and y (16 bits each, signed, little-endian) and the buttons.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/web/page_input.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Empty() const { return at_ >= bytes_.size(); }
  uint8_t Byte() { return Empty() ? 0 : bytes_[at_++]; }
  std::string_view Text(size_t length) {
    const size_t taken = std::min(length, bytes_.size() - std::min(at_, bytes_.size()));
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data()) + at_, taken);
    at_ += taken;
    return text;
  }
  int Int16() {
    const auto low = Byte();
    return static_cast<int16_t>(low | Byte() << 8);
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

bool IsModifierCode(std::string_view code) {
  for (std::string_view name : {"ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
                                "AltRight", "CapsLock", "NumLock"}) {
    if (code == name) return true;
  }
  return false;
}

void CheckKey(const molvek::DomKey& key) {
  const std::optional<molvek::HostEvent> event = molvek::TranslateDomKey(key);
  if (IsModifierCode(key.code)) Check(!event);
  if (!event) return;
  if (std::holds_alternative<molvek::HostBreak>(*event)) {
    Check(key.code == "Pause" &&
          (molvek::ShiftFlagsForDom(key.modifiers) & molvek::kCtrlFlag) != 0);
    return;
  }
  const auto& host_key = std::get<molvek::HostKey>(*event);
  Check(host_key.shift_flags == molvek::ShiftFlagsForDom(key.modifiers));
  Check(host_key.key.character != 0 || host_key.key.scan != 0);
}

uint16_t CheckPointer(uint16_t held, int x, int y, uint16_t buttons) {
  std::vector<molvek::HostEvent> events;
  const uint16_t now = molvek::TranslatePointer(held, x, y, buttons, events);
  const uint16_t wanted =
      buttons & (molvek::kLeftButton | molvek::kRightButton | molvek::kMiddleButton);
  Check(now == wanted);
  const int changed = std::popcount(static_cast<unsigned>(held ^ wanted));
  Check(events.size() == static_cast<size_t>(changed == 0 ? 1 : changed));
  uint16_t before = held;
  for (const molvek::HostEvent& event : events) {
    const auto& mouse = std::get<molvek::HostMouse>(event);
    Check(mouse.column >= 0 && mouse.column < molvek::kScreenColumns);
    Check(mouse.row >= 0 && mouse.row < molvek::kScreenRows);
    // One button changed at a time, or none for a motion alone.
    const auto flipped = static_cast<unsigned>(before ^ mouse.buttons);
    Check(std::popcount(flipped) == (changed == 0 ? 0 : 1));
    before = mouse.buttons;
  }
  Check(before == now);
  return now;
}

// The point a finger at (x, y) aims at: a cell of the board's points, every other column
// from 4 to 40 (counted from 0) on rows 2 to 20.
void CheckAim(int x, int y) {
  const molvek::ScreenCell cell = molvek::NearestPointCell(x, y);
  Check(cell.column >= 4 && cell.column <= 40 && cell.column % 2 == 0);
  Check(cell.row >= 2 && cell.row <= 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader reader(std::span<const uint8_t>(data, size));
  uint16_t held = 0;
  while (!reader.Empty()) {
    if ((reader.Byte() & 1) == 0) {
      molvek::DomKey key;
      key.modifiers = reader.Byte();
      key.code = reader.Text(reader.Byte() % 24);
      key.key = reader.Text(reader.Byte() % 16);
      CheckKey(key);
    } else {
      const int x = reader.Int16();
      const int y = reader.Int16();
      held = CheckPointer(held, x, y, reader.Byte());
      CheckAim(x, y);
    }
  }
  return 0;
}
