// The page's words and keys around the picture (announce.js, touch_keys.js), as the web host
// calls them. Only the web host includes this.
#pragma once

#include <string>

#include "hosts/web/screen_words.h"

namespace molvek::web {

// Says `text` in the page's live region, for a screen reader.
void Say(const std::string& text);

// Says `text` once the player's typing pauses; a newer text replaces one still waiting, and
// anything said meanwhile drops it.
void SayTyped(const std::string& text);

// The pointer's point on the board for the page's aim: its cell (0..1999; -1 while the
// screen shows no board) and its words ("K11, free."; empty between points). While
// `magnify`, a finger is aiming: the page shows the board around the point, magnified,
// where the finger does not cover it.
void ShowAim(int cell, const std::string& words, bool magnify);

// Offers the keys the screen waits for as buttons, where the player touches the page.
void OfferKeys(ScreenKeys keys);

// While `in_games` (the game screen is up), the browser's Back stays on the page and comes to
// the program as a kBack event (web_page.h), so it leaves the games as Esc does; otherwise
// Back leaves the page as usual.
void CatchBack(bool in_games);

// While `ended`, the page says in words that the run is over and how to start the next.
void ShowEnded(bool ended);

}  // namespace molvek::web
