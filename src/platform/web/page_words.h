// The page's words and keys around the picture (announce.js, touch_keys.js), as the web host
// calls them. Only the web host includes this.
#pragma once

#include <string>

#include "platform/web/screen_words.h"

namespace molvek::web {

// Says `text` in the page's live region, for a screen reader.
void Say(const std::string& text);

// Offers the keys the screen waits for as buttons, where the player touches the page.
void OfferKeys(ScreenKeys keys);

// While `ended`, the page says in words that the run is over and how to start the next.
void ShowEnded(bool ended);

}  // namespace molvek::web
