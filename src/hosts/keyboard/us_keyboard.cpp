#include "hosts/keyboard/us_keyboard.h"

#include <array>
#include <string_view>

namespace molvek {

namespace {

// Characters by key, unshifted and shifted, for the keys from scan code 02h up to 39h.
struct KeyRow {
  uint8_t first_scan;
  std::string_view plain;
  std::string_view shifted;
};

constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

constexpr std::array<uint8_t, 128> BuildTable() {
  std::array<uint8_t, 128> table{};
  for (const KeyRow& row : kRows) {
    for (size_t i = 0; i < row.plain.size(); ++i) {
      table[static_cast<uint8_t>(row.plain[i])] = static_cast<uint8_t>(row.first_scan + i);
      table[static_cast<uint8_t>(row.shifted[i])] = static_cast<uint8_t>(row.first_scan + i);
    }
  }
  table[' '] = scan::kSpace;
  // Ctrl with a letter gives the control character and the letter's key.
  for (int letter = 'a'; letter <= 'z'; ++letter) table[letter - 'a' + 1] = table[letter];
  table[8] = scan::kBackspace;
  table[9] = scan::kTab;
  table[13] = scan::kEnter;
  table[27] = scan::kEsc;
  table[127] = scan::kBackspace;
  return table;
}

constexpr std::array<uint8_t, 128> kScanOf = BuildTable();

}  // namespace

uint8_t ScanCodeForAscii(uint8_t c) { return c < kScanOf.size() ? kScanOf[c] : 0; }

}  // namespace molvek
