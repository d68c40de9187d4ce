/*
 * Passes the web host's calls on to JavaScript functions of the page through Emscripten. Text
 * crosses as a pointer that UTF8ToString copies into a JavaScript string during the call, and
 * flags cross as 0 or 1 and become real booleans.
 */
#include "hosts/web/page_words.h"

#include <emscripten.h>

namespace molvek::web {

namespace {

// The page's functions live in Module.molvekPage (announce.js, touch_keys.js, back.js).

EM_JS(void, molvek_say, (const char* text), { Module.molvekPage.say(UTF8ToString(text)); });

EM_JS(void, molvek_say_typed, (const char* text),
      { Module.molvekPage.sayTyped(UTF8ToString(text)); });

EM_JS(void, molvek_show_aim, (int cell, const char* words, int magnify),
      { Module.molvekPage.showAim(cell, UTF8ToString(words), Boolean(magnify)); });

EM_JS(void, molvek_offer_keys, (int keys), { Module.molvekPage.offerKeys(keys); });

EM_JS(void, molvek_catch_back, (int in_games), { Module.molvekPage.catchBack(Boolean(in_games)); });

EM_JS(void, molvek_show_ended, (int ended), { Module.molvekPage.showEnded(Boolean(ended)); });

}  // namespace

void Say(const std::string& text) { molvek_say(text.c_str()); }

void SayTyped(const std::string& text) { molvek_say_typed(text.c_str()); }

void ShowAim(int cell, const std::string& words, bool magnify) {
  molvek_show_aim(cell, words.c_str(), magnify ? 1 : 0);
}

// The page receives the enumerator's bare number, so reordering ScreenKeys changes what
// `offerKeys` is told.
void OfferKeys(ScreenKeys keys) { molvek_offer_keys(static_cast<int>(keys)); }

void CatchBack(bool in_games) { molvek_catch_back(in_games ? 1 : 0); }

void ShowEnded(bool ended) { molvek_show_ended(ended ? 1 : 0); }

}  // namespace molvek::web
