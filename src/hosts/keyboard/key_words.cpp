/*
 * Turns a cursor-block or function key and its shift flags into a key word with character 0, the
 * first by table search, the second by arithmetic on runs of consecutive scan codes.
 */
#include "hosts/keyboard/key_words.h"

#include <array>

namespace molvek {

namespace {

struct CursorBlockEntry {
  uint8_t scan;
  uint8_t ctrl_scan;
  uint8_t alt_scan;
};

constexpr std::array<CursorBlockEntry, 10> kCursorBlock = {{
    {scan::kHome, 0x77, 0x97},
    {scan::kUp, 0x8D, 0x98},
    {scan::kPageUp, 0x84, 0x99},
    {scan::kLeft, 0x73, 0x9B},
    {scan::kRight, 0x74, 0x9D},
    {scan::kEnd, 0x75, 0x9F},
    {scan::kDown, 0x91, 0xA0},
    {scan::kPageDown, 0x76, 0xA1},
    {scan::kInsert, 0x92, 0xA2},
    {scan::kDelete, 0x93, 0xA3},
}};

}  // namespace

KeyWord CursorBlockKeyWord(uint8_t base_scan, uint8_t shift_flags) {
  // This stays the result for a scan code the table lacks, even with Alt or Ctrl held.
  uint8_t key_scan = base_scan;
  for (const CursorBlockEntry& entry : kCursorBlock) {
    if (entry.scan != base_scan) continue;
    if (shift_flags & kAltFlag) {
      key_scan = entry.alt_scan;
    } else if (shift_flags & kCtrlFlag) {
      key_scan = entry.ctrl_scan;
    }
  }
  return {0, key_scan};
}

KeyWord FunctionKeyWord(int number, uint8_t shift_flags) {
  const bool low = number <= 10;
  // F11 and F12 lie apart from F1 to F10, so each range has its own bases: Ctrl with F1 gives 5Dh
  // + 1 = 5Eh, with F12 89h + 1 = 8Ah.
  const int index = low ? number : number - 11;
  int key_scan = low ? 0x3A + index : 0x85 + index;
  if (shift_flags & kAltFlag) {
    key_scan = low ? 0x67 + index : 0x8B + index;
  } else if (shift_flags & kCtrlFlag) {
    key_scan = low ? 0x5D + index : 0x89 + index;
  } else if (shift_flags & (kLeftShiftFlag | kRightShiftFlag)) {
    key_scan = low ? 0x53 + index : 0x87 + index;
  }
  return {0, static_cast<uint8_t>(key_scan)};
}

}  // namespace molvek
