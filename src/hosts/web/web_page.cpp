/*
 * Carries the web host's calls into JavaScript and turns the answers back into C++ types. Pointers
 * cross as addresses in the program's memory, so the page reads pixels and samples there and
 * writes an event's fields and texts straight into the caller's buffers.
 */
#include "hosts/web/web_page.h"

#include <emscripten.h>

#include <cstddef>

namespace molvek::web {

namespace {

// The page's functions live in Module.molvekPage (molvek_page.js).

EM_JS(int, molvek_take_event, (int32_t * fields, char* code, char* key, int text_bytes),
      { return Module.molvekPage.takeEvent(fields, code, key, text_bytes); });

EM_JS(int, molvek_page_hidden, (), { return Module.molvekPage.hidden(); });

// The only wrapper here that awaits: the program is suspended until the page's promise settles,
// while the plain EM_JS calls return without letting the browser run.
EM_ASYNC_JS(void, molvek_wait_for_event, (int timeout_ms),
            { await Module.molvekPage.waitForEvent(timeout_ms); });

EM_JS(void, molvek_present,
      (const uint32_t* pixels, int stride, int x, int y, int width, int height),
      { Module.molvekPage.present(pixels, stride, x, y, width, height); });

EM_JS(double, molvek_play_samples, (const int16_t* samples, int count, int rate),
      { return Module.molvekPage.playSamples(samples, count, rate); });

EM_JS(void, molvek_set_title, (const char* title),
      { Module.molvekPage.setTitle(UTF8ToString(title)); });

}  // namespace

double NowMs() { return emscripten_get_now(); }

bool PageHidden() { return molvek_page_hidden() != 0; }

bool TakeEvent(PageEvent& event) {
  int32_t fields[5] = {};
  // Cleared first, so an empty queue leaves kNone and empty texts, not the previous event.
  event = PageEvent{};
  // One size serves both texts, so `code` and `key` must stay equally long.
  if (molvek_take_event(fields, event.code, event.key, sizeof event.code) == 0) return false;
  event.kind = static_cast<PageEventKind>(fields[0]);
  event.x = fields[1];
  event.y = fields[2];
  event.buttons = fields[3];
  event.modifiers = fields[4];
  return true;
}

void WaitForEvent(int timeout_ms) { molvek_wait_for_event(timeout_ms); }

void PresentPixels(const uint32_t* pixels, int stride, int x, int y, int width, int height) {
  molvek_present(pixels, stride, x, y, width, height);
}

double PlaySamples(std::span<const int16_t> samples, int rate) {
  return molvek_play_samples(samples.data(), static_cast<int>(samples.size()), rate);
}

void SetTitle(const std::string& title) { molvek_set_title(title.c_str()); }

}  // namespace molvek::web
