// The page's keyboard and pointer events as the PC takes them: key words with their shift
// flags, and mouse actions on text cells. Pure functions of the browser's event fields, so
// they are tested without a browser.
//
// A key that types a character is taken by the character the browser reports (its `key`,
// which follows the player's keyboard layout), with the scan code of the US key that types
// it, so the Y and N questions go by the letter seen on the key. Keys without a character
// (arrows, function keys, Esc, Enter...) and combinations with Ctrl or Alt are taken by the
// key's place on the keyboard (its `code`).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/vga/screen_cell.h"
#include "pc/host.h"

namespace molvek {

// The modifier bits the page sends with a key (molvek_page.js).
inline constexpr uint8_t kDomShift = 0x01;
inline constexpr uint8_t kDomCtrl = 0x02;
inline constexpr uint8_t kDomAlt = 0x04;
inline constexpr uint8_t kDomAltGraph = 0x08;
inline constexpr uint8_t kDomNumLock = 0x10;
inline constexpr uint8_t kDomCapsLock = 0x20;
inline constexpr uint8_t kDomMeta = 0x40;
inline constexpr uint8_t kDomRightShift = 0x80;

// A `keydown` event: the key's place (`code`, e.g. "KeyA", "ArrowUp", "Numpad7"), what it
// means with the layout and modifiers (`key`, e.g. "a", "A", "ArrowUp", "Dead") and the
// modifier bits above.
struct DomKey {
  std::string_view code;
  std::string_view key;
  uint8_t modifiers = 0;
};

// The BIOS shift flags for the page's modifier bits.
uint8_t ShiftFlagsForDom(uint8_t modifiers);

// What the PC is given for a key: a key word, Ctrl-Break, or nothing (a modifier alone, a
// dead key, a character the program cannot take).
std::optional<HostEvent> TranslateDomKey(const DomKey& key);

// The canvas's pixel size per text cell: the VGA's 9 x 16 dots.
inline constexpr int kWebCellWidth = 9;
inline constexpr int kWebCellHeight = 16;

// The pointer's state as the page reports it: a point of the 720 x 400 canvas and the
// buttons held (kLeftButton, kRightButton, kMiddleButton). Appends the mouse events that
// lead from `held` (the buttons held before) to it, one button changed in each: a motion
// when no button changed, otherwise a release for each button let go, then a press for each
// new one. Returns the buttons held now.
uint16_t TranslatePointer(uint16_t held, int x, int y, uint16_t buttons,
                          std::vector<HostEvent>& events);

// The cell (counted from 0) of the board point nearest to the point (x, y) of the 720 x 400
// canvas: where a finger aims. Every point of the canvas has one, off the board too (the
// nearest point of the board's edge), so a finger never aims between two points.
ScreenCell NearestPointCell(int x, int y);

}  // namespace molvek
