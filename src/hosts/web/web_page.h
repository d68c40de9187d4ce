// The page around the program (molvek_page.js), as the web host calls it: the clock, the
// queue of keyboard and pointer events, waits that give control back to the browser, the
// canvas, Web Audio and the page's title. Only the web host includes this.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace molvek::web {

// A pointer is a mouse or a pen; a touch is a finger on the picture; kBack: the browser's
// Back (or an installed app's back gesture) while a game is on.
enum class PageEventKind : int32_t { kNone = 0, kKey = 1, kPointer = 2, kTouch = 3, kBack = 4 };

// One event as the page queued it. Strings are cut to fit and always end in a 0 byte.
struct PageEvent {
  PageEventKind kind = PageEventKind::kNone;
  int32_t x = 0;  // pointer and touch: a point of the 720 x 400 canvas
  int32_t y = 0;
  int32_t buttons = 0;    // pointer: the buttons held, as the mouse driver numbers them;
                          // touch: 1 while the finger touches, 0 once it is lifted
  int32_t modifiers = 0;  // key: kDom* bits of page_input.h
  char code[32] = {};     // key: the key's place, "KeyA", "ArrowUp"...
  char key[32] = {};      // key: what it types or does, "a", "Enter"...
};

// Milliseconds on the page's monotonic clock (performance.now()).
double NowMs();

// True while the browser hides the page (another tab in front, the phone's screen off or on
// another app): no one sees the game.
bool PageHidden();

// Takes the oldest queued event; false when there is none.
bool TakeEvent(PageEvent& event);

// Sleeps until an event is queued, the page is hidden or shown, or `timeout_ms` has passed, giving
// control back to the browser meanwhile (the program is suspended and resumed by Asyncify). The
// score files are put into the browser's storage here when they have changed.
void WaitForEvent(int timeout_ms);

// Copies a rectangle of 0xAARRGGBB pixels (`stride` pixels to a row) onto the canvas.
void PresentPixels(const uint32_t* pixels, int stride, int x, int y, int width, int height);

// Hands 16-bit samples at `rate` Hz to Web Audio, to play after what was handed before.
// Returns the seconds until they will have been heard, 0 when the browser gives no sound.
double PlaySamples(std::span<const int16_t> samples, int rate);

void SetTitle(const std::string& title);

}  // namespace molvek::web
